// The field-bound edit and label over real datasets: length limits, typing
// into the current row or into an empty dataset, following the current row.
#include "DBEdit.h"
#include "DBText.h"
#include "KolvaturTestMain.h"
#include "ShopDatabase.h"
#include "TypeText.h"

// Checks a field-bound edit against both the dataset it writes to and the tables behind it. The
// database, dataset, data source and edit are built afresh before every test run and joined in a
// chain, with the dataset still closed and the edit unbound. Each test therefore binds a field and
// opens a dataset itself, before or after binding. Typed text goes through the edit into the
// current row, and the saving tests post before they read the stored value back with a direct
// query.
class DBEditTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ShopDatabase> m_db;
    std::unique_ptr<Dataset> m_customers;
    std::unique_ptr<DataSource> m_source;
    std::unique_ptr<DBEdit> m_edit;

    void bind(const QString& field)
    {
        m_edit->setDataSource(m_source.get());
        m_edit->setDataField(field);
    }

private slots:
    void init()
    {
        m_db = std::make_unique<ShopDatabase>();
        m_db->addCustomers(2);
        m_customers = m_db->table(QStringLiteral("customer"));
        m_source = std::make_unique<DataSource>(QStringLiteral("DataSource1"));
        m_source->setDataSet(m_customers.get());
        m_edit = std::make_unique<DBEdit>();
        m_edit->show();
    }

    void cleanup()
    {
        // The reverse of init(): the edit was given a raw pointer to the source and the source one
        // to the dataset, so each user goes before what it points at.
        m_edit.reset();
        m_source.reset();
        m_customers.reset();
        m_db.reset();
    }

    void lengthLimitComesFromTheField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("name") << "Name" << 15 << false;
        // The field is found whatever the case of the name, so "PHONE" must pick up the 11
        // characters of Phone.
        QTest::newRow("phone, any letter case") << "PHONE" << 11 << false;
        // 32767 is the default maximum of a QLineEdit: the key gives no limit of its own and stays
        // read-only even when the dataset is open.
        QTest::newRow("key") << "Idcust" << 32767 << true;
        QTest::newRow("no such field") << "Nothing" << 32767 << true;
    }

    void lengthLimitComesFromTheField()
    {
        QFETCH(QString, field);
        QFETCH(int, maxLength);
        QFETCH(bool, readOnly);
        bind(field);
        // Holds for every row, even for "Name", which becomes editable once the dataset opens.
        QVERIFY(m_edit->isReadOnly()); // closed dataset
        m_customers->open();
        QCOMPARE(m_edit->maxLength(), maxLength);
        QCOMPARE(m_edit->isReadOnly(), readOnly);
    }

    void longerTypingIsCutAtTheFieldSize()
    {
        bind(QStringLiteral("Phone"));
        m_customers->open();
        // Typing must replace the stored phone; otherwise the old digits would take up part of the
        // 11 characters and the expected text would differ.
        m_edit->selectAll();
        typeText(m_edit.get(), QStringLiteral("123456789012345"));
        m_customers->post();
        QCOMPARE(m_db->scalar("select Phone from customer where Idcust = 1").toString(), QStringLiteral("12345678901"));
    }

    void editShowsTheCurrentRowAndFollowsMoves()
    {
        // The label shares the edit's source, so one move of the dataset has to update both, and
        // closing it has to blank both.
        DBText label;
        label.setDataSource(m_source.get());
        label.setDataField(QStringLiteral("Lmane"));
        bind(QStringLiteral("Name"));
        m_customers->open();
        QCOMPARE(m_edit->text(), QStringLiteral("Name1"));
        QCOMPARE(label.text(), QStringLiteral("Surname1"));
        m_customers->next();
        QCOMPARE(m_edit->text(), QStringLiteral("Name2"));
        QCOMPARE(label.text(), QStringLiteral("Surname2"));
        m_customers->close();
        QCOMPARE(m_edit->text(), QString());
        QCOMPARE(label.text(), QString());
    }

    void typingStartsAnEditThatPostingSaves()
    {
        bind(QStringLiteral("Name"));
        m_customers->open();
        m_customers->next();
        m_edit->setFocus();
        m_edit->selectAll();
        typeText(m_edit.get(), QStringLiteral("Ольга"));
        // Nothing here asks for an edit: the first keystroke has to put the browsing dataset into
        // Edit.
        QCOMPARE(m_customers->state(), Dataset::State::Edit);
        QCOMPARE(m_edit->text(), QStringLiteral("Ольга"));
        // The row already holds the typed text before it is posted.
        QCOMPARE(m_customers->value(QStringLiteral("Name")).toString(), QStringLiteral("Ольга"));
        m_customers->post();
        QCOMPARE(m_db->scalar("select Name from customer where Idcust = 2").toString(), QStringLiteral("Ольга"));
    }

    void typingIntoAnEmptyDatasetStartsANewRecord()
    {
        // Must come before open(), so that the dataset starts with no rows.
        m_db->connection()->exec({}, QStringLiteral("delete from customer"));
        bind(QStringLiteral("Lmane"));
        m_customers->open();
        QCOMPARE(m_customers->recordCount(), 0);
        typeText(m_edit.get(), QStringLiteral("Петров"));
        // With no current row to edit, typing has to begin an insert instead.
        QCOMPARE(m_customers->state(), Dataset::State::Insert);
        QCOMPARE(m_edit->text(), QStringLiteral("Петров"));
        m_customers->post();
        QCOMPARE(m_db->scalar("select Lmane from customer").toString(), QStringLiteral("Петров"));
    }

    void numericFieldTakesOnlyNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("number") << "12.5" << QVariant(12.5);
        QTest::newRow("letters refused") << "7x" << QVariant(7.0);
        // An emptied numeric field is stored as null, not as zero.
        QTest::newRow("emptied") << "" << QVariant();
    }

    void numericFieldTakesOnlyNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        // Kol starts at 3, which differs from all three expected results, so an edit that never
        // arrived cannot pass.
        m_db->connection()->exec({}, QStringLiteral("insert into orderNow (idcust, Kol) values (1, 3)"));
        auto lines = m_db->table(QStringLiteral("orderNow"));
        lines->open();
        m_source->setDataSet(lines.get());
        bind(QStringLiteral("Kol"));
        m_edit->selectAll();
        // Clears the old value by key; the "emptied" row types nothing afterwards, so this
        // keystroke is its whole edit.
        QTest::keyClick(m_edit.get(), Qt::Key_Backspace);
        typeText(m_edit.get(), typed);
        lines->post();
        const QVariant inDb = m_db->scalar("select Kol from orderNow");
        QCOMPARE(inDb.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(inDb.toDouble(), stored.toDouble());
    }

    void readOnlyStatementCannotBeTypedInto()
    {
        auto query = m_db->readOnlyQuery(QStringLiteral("select Name from customer"));
        query->open();
        m_source->setDataSet(query.get());
        bind(QStringLiteral("Name"));
        // The dataset is already open, so the refusal comes from the statement and not from a
        // closed dataset.
        QVERIFY(m_edit->isReadOnly());
        typeText(m_edit.get(), QStringLiteral("x"));
        QCOMPARE(query->state(), Dataset::State::Browse);
        QCOMPARE(m_edit->text(), QStringLiteral("Name1"));
    }
};

KOLVATUR_TEST_MAIN(DBEditTest)
#include "tst_dbedit.moc"
