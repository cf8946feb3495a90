// The rules of the quick find and of the offline VIN check, without a window:
// every spelling of a phone finds its client, name fragments ignore case and
// "ё", VIN fragments ignore case, short fragments find no phone or VIN, and
// a VIN's form, maker and check digit are judged as the clerk is told.
#include "QuickFind.h"
#include "VinCheck.h"

#include <QTest>

// Checks the search and the VIN rules on plain values, with no store behind them. The search tests
// build the same small index for each row and compare the positions of the clients found, while
// the VIN tests pass one string and compare the problems or the maker returned. Each test slot
// takes its rows from the _data function of the same name, so a new case is one more row there.
class QuickFindTest : public QObject {
    Q_OBJECT

    // Four clients; the last has no phone but a second one, and two cars.
    static QuickFind shop()
    {
        // Clients are numbered 1, 2, 3 and 7, but results count positions 0 to 3 in the order
        // added, so client 7 is expected as 3. The data is deliberately uneven: names padded with
        // blanks, a phone with separators, one without a trunk prefix and a VIN in lower case.
        QuickFind f;
        f.addClient(1, QStringLiteral("Иван           "), QStringLiteral("Петров         "), QStringLiteral("89161234567"),
                    QStringLiteral("84951234567"));
        f.addClient(2, QStringLiteral("Сергей"), QStringLiteral("Смирнов"), QStringLiteral("89261112233"), QString());
        f.addClient(3, QStringLiteral("Пётр"), QStringLiteral("Ёлкин"), QStringLiteral("+7 903 765"), QString());
        f.addClient(7, QStringLiteral("John"), QStringLiteral("Smith"), QString(), QStringLiteral("9175550011"));
        f.addCar(1, QStringLiteral("XTAGFK330JY123456"));
        f.addCar(7, QStringLiteral("jtnbf3hk003123458"));
        f.addCar(7, QStringLiteral("Z94CB41AAGR123457"));
        f.addCar(99, QStringLiteral("WVWZZZ1JZ3W000001")); // owner not in the list
        return f;
    }

    // find() gives one flag per client. The positions of the set flags are collected in rising
    // order, so a client that matches twice still appears once.
    static QList<int> found(const QuickFind& f, const QString& text)
    {
        const std::vector<char> hits = f.find(text);
        QList<int> out;
        for (std::size_t i = 0; i < hits.size(); ++i)
            if (hits[i])
                out << int(i);
        return out;
    }

private slots:
    void phoneKeyIgnoresSeparatorsAndTheTrunkPrefix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        // The digits are 79161234567, and dropping the leading 7 leaves the ten-digit key
        // 9161234567.
        QTest::newRow("international") << "+7 (916) 123-45-67" << "9161234567";
        QTest::newRow("trunk 8 with blanks") << "8916123 45 67" << "9161234567";
        QTest::newRow("stored form") << "89161234567" << "9161234567";
        QTest::newRow("seven without plus") << "79161234567" << "9161234567";
        QTest::newRow("ten digits") << "9161234567" << "9161234567";
        // A leading 8 is not always a prefix: the seven digits 8123456 keep theirs, while the
        // eleven of 89161234567 lose it.
        QTest::newRow("local number keeps its 8") << "8123456" << "8123456";
        QTest::newRow("nothing") << "" << "";
    }
    void phoneKeyIgnoresSeparatorsAndTheTrunkPrefix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QCOMPARE(QuickFind::phoneKey(typed), key);
    }

    void textFindsTheClientsItShould_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("clients");
        QTest::newRow("+7 (916) 123-45-67") << "+7 (916) 123-45-67" << QList<int>{0};
        QTest::newRow("8916123 45 67") << "8916123 45 67" << QList<int>{0};
        // Both phones of the first client end in these digits, yet the client is listed once.
        QTest::newRow("last seven digits") << "1234567" << QList<int>{0};
        QTest::newRow("digits with a blank") << "916 123" << QList<int>{0};
        QTest::newRow("fragment in the second phone") << "4951" << QList<int>{0};
        QTest::newRow("only a second phone") << "555 00" << QList<int>{3};
        QTest::newRow("the trunk 8 typed as a fragment") << "8926" << QList<int>{1};
        // The stored digits are 7903765, which do not contain 8903765. The match works only if the
        // typed 8 is taken as a prefix, leaving 903765 in common.
        QTest::newRow("a trunk 8 fragment finds a stored +7") << "8903765" << QList<int>{2};
        // The digits do stand in the first client's phone, but four are needed, as the 4951 row
        // shows.
        QTest::newRow("three digits find no phone") << "916" << QList<int>{};
        // Written one after the other, 89161234567 and 84951234567 would contain 45678495. The two
        // phones must be searched separately.
        QTest::newRow("digits across two numbers") << "45678495" << QList<int>{};
        QTest::newRow("surname lower case") << "петров" << QList<int>{0};
        QTest::newRow("name fragment upper case") << "ВАН" << QList<int>{0};
        QTest::newRow("ё typed as е") << "елкин" << QList<int>{2};
        QTest::newRow("е typed as ё") << "пётров" << QList<int>{0};
        // Three letters are enough for a name, and two are in the next row. The lower limit holds
        // for phones and VINs only.
        QTest::newRow("Latin case") << "smi" << QList<int>{3};
        QTest::newRow("several clients") << "ов" << QList<int>{0, 1};
        QTest::newRow("blanks around the text") << "  петров " << QList<int>{0};
        QTest::newRow("vin tail") << "jy123456" << QList<int>{0};
        QTest::newRow("vin fragment any case") << "f3hk0" << QList<int>{3};
        QTest::newRow("second car of a client") << "cb41" << QList<int>{3};
        QTest::newRow("three vin characters find no car") << "XTA" << QList<int>{};
        // Four characters are long enough to search, but the owner 99 was never added, so the car
        // has no position to report.
        QTest::newRow("car of a client not held") << "WVWZ" << QList<int>{};
        QTest::newRow("nothing matches") << "Сидоров" << QList<int>{};
        // An empty search must not match everyone, although an empty fragment is contained in
        // every text.
        QTest::newRow("blank finds nothing") << "   " << QList<int>{};
    }
    void textFindsTheClientsItShould()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, clients);
        QCOMPARE(found(shop(), text), clients);
    }

    void vinProblemsAreNamedOnce_data()
    {
        QTest::addColumn<QString>("vin");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("valid, no check digit") << "XTAGFK330JY123456" << QStringList{};
        QTest::newRow("valid lower case") << "xtagfk330jy123456" << QStringList{};
        QTest::newRow("valid check digit X") << "1M8GDM9AXKP042788" << QStringList{};
        QTest::newRow("16 characters") << "XTAGFK330JY12345" << QStringList{"В VIN 17 знаков, а введено 16."};
        // The forbidden letters are reported in one message, in the order they stand in the VIN:
        // O, then I, then Q.
        QTest::newRow("I, O and Q") << "XTAGFK33OJYI2Q456"
                                    << QStringList{"В VIN не бывает букв I, O и Q, а здесь есть OIQ."};
        // The first letter is a Cyrillic one that looks just like the Latin X. The length is still
        // 17, so only the alphabet is reported.
        QTest::newRow("Cyrillic letter") << QString::fromUtf8("ХTAGFK330JY123456")
                                         << QStringList{"В VIN бывают только латинские буквы и цифры."};
        // Two faults give two messages, the length first. No check digit is judged on so short a
        // text.
        QTest::newRow("short and forbidden") << "XTAQ"
                                             << QStringList{"В VIN 17 знаков, а введено 4.",
                                                            "В VIN не бывает букв I, O и Q, а здесь есть Q."};
        // This is the valid VIN above with 1 in place of its ninth character. The weighted sum of
        // the others is 351, which is 31 * 11 + 10, and a remainder of 10 is written as X.
        QTest::newRow("wrong check digit") << "1M8GDM9A1KP042788"
                                           << QStringList{"Контрольный знак (9-й) не сходится: по остальным знакам должен быть X."};
        // The ninth character here is Z, which can never be a check digit, and the VIN must still
        // pass.
        QTest::newRow("check digit not carried outside North America") << "WVWZZZ1JZ3W000001" << QStringList{};
    }
    void vinProblemsAreNamedOnce()
    {
        QFETCH(QString, vin);
        QFETCH(QStringList, problems);
        QCOMPARE(VinCheck::problems(vin), problems);
    }

    void makerComesFromTheFirstThreeCharacters_data()
    {
        QTest::addColumn<QString>("vin");
        QTest::addColumn<QString>("maker");
        QTest::newRow("Lada") << "XTAGFK330JY123456" << "Lada (АвтоВАЗ)";
        QTest::newRow("lower case") << "tmbjj7ne8j0123460" << "Škoda";
        // No full VIN is needed for the maker, so it can be named while the clerk is still typing.
        // An unknown code and fewer than three characters both give an empty text.
        QTest::newRow("three characters are enough") << "X96" << "ГАЗ";
        QTest::newRow("unknown maker") << "AAAGFK330JY123456" << "";
        QTest::newRow("too short") << "XT" << "";
    }
    void makerComesFromTheFirstThreeCharacters()
    {
        QFETCH(QString, vin);
        QFETCH(QString, maker);
        QCOMPARE(VinCheck::maker(vin), maker);
    }
};

// Only a core application is created, so these tests run without a display.
QTEST_GUILESS_MAIN(QuickFindTest)
#include "tst_quickfind.moc"
