/*
 * Writes a made-up shop through two open connections. One seeded generator is drawn from in a
 * fixed sequence: clients, then the parts catalogue and archive lines, then cars. An extra draw
 * anywhere therefore changes the rows that come after it. Rows go through a statement prepared
 * once, inside a transaction that rolls back when a row fails, and the audit log is switched off
 * on both connections before the first row. Clients are referred to by number from 1 up, so the
 * customer table has to be empty when filling starts.
 */
#include "ShopGenerator.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "SqlText.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace {
// splitmix64: tiny, fast and the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        // The state moves on by an odd constant and wraps at 64 bits, which is defined for
        // unsigned numbers, so it visits 2^64 values before repeating. The shifts and
        // multiplications only mix the copy in z; the state itself stays a plain counter.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // n must be positive, as zero would divide by zero. The remainder favours low values slightly,
    // by an amount that does not matter for an n this far below 2^64.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    template <std::size_t N>
    const char* pick(const std::array<const char*, N>& list) { return list[std::size_t(below(int(N)))]; }
    QString digits(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + below(10));
        return s;
    }
    QString code(int n)
    {
        // 33 characters, without I, O and Q, which a VIN may not contain either. sizeof also
        // counts the closing NUL, hence the minus one: below(33) yields the indexes 0 to 32.
        static const char alphabet[] = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
        QString s;
        for (int i = 0; i < n; ++i)
            s += QLatin1Char(alphabet[below(int(sizeof alphabet) - 1)]);
        return s;
    }

private:
    std::uint64_t m_state;
};

// The length of each list is the n its draws are reduced by. Adding, removing or moving an entry
// gives a different shop for the same sizes, and figures no longer compare with earlier ones.
constexpr std::array firstNames = {"Иван", "Сергей", "Ольга", "Андрей", "Мария", "Дмитрий", "Алексей", "Елена",
                                   "Николай", "Татьяна", "Михаил", "Наталья", "Павел", "Анна", "Юрий", "Ирина",
                                   "Владимир", "Светлана", "Константин", "Галина", "Виктор", "Людмила", "Олег", "Вера"};
constexpr std::array surnames = {"Петров", "Смирнов", "Кузнецова", "Волков", "Соколова", "Попов", "Лебедев",
                                 "Козлов", "Новикова", "Морозов", "Павлов", "Семенова", "Голубев", "Виноградов",
                                 "Богданова", "Воробьев", "Федоров", "Михайлова", "Беляев", "Тарасов", "Белов",
                                 "Комаров", "Орлова", "Киселев", "Макаров", "Андреева", "Ковалев", "Ильин"};
constexpr std::array models = {"Лада Веста", "Лада Гранта", "Лада Нива", "Kia Rio", "Kia Ceed", "Hyundai Solaris",
                               "Hyundai Creta", "Toyota Camry", "Toyota Corolla", "Toyota RAV4", "Renault Logan",
                               "Renault Duster", "Volkswagen Polo", "Volkswagen Tiguan", "Skoda Octavia",
                               "Skoda Rapid", "Ford Focus", "Nissan Qashqai", "Mazda 6", "Chevrolet Niva", "УАЗ Патриот",
                               "ГАЗель Next", "Mitsubishi Outlander", "Honda CR-V", "BMW X5", "Mercedes E200"};
constexpr std::array engines = {"21129", "11186", "G4FC", "G4FG", "2AR-FE", "1ZR-FE", "K7M", "H4M", "CWVA", "CFNA",
                                "4G63", "MR20DE", "L5-VE", "ZMZ-409", "N52B30", "M271"};
constexpr std::array gearboxes = {"МКПП", "АКПП", "CVT", "DSG"};
constexpr std::array firms = {"Bosch", "Mann", "Mahle", "Castrol", "Brembo", "TRW", "Sachs", "Valeo", "NGK", "Denso",
                              "Febi", "Lemforder", "SKF", "Gates", "Dayco", "Knecht", "Hella", "Philips", "Osram",
                              "Monroe", "Kayaba", "Textar", "Ferodo", "Mobil", "Shell", "Liqui Moly", "Total",
                              "Лада", "Тольятти", "Автоваз", "ЗМЗ", "Трек", "Белмаг", "Маслов", "Стартвольт"};
constexpr std::array parts = {"Фильтр масляный", "Фильтр воздушный", "Фильтр салона", "Фильтр топливный",
                              "Масло 5W-30, 4 л", "Масло 5W-40, 4 л", "Масло трансмиссионное 1 л",
                              "Колодки тормозные передние", "Колодки тормозные задние", "Диск тормозной",
                              "Свеча зажигания", "Катушка зажигания", "Ремень ГРМ", "Ролик натяжной",
                              "Помпа водяная", "Термостат", "Амортизатор передний", "Амортизатор задний",
                              "Стойка стабилизатора", "Шаровая опора", "Наконечник рулевой", "Подшипник ступицы",
                              "Сцепление, комплект", "Стартер", "Генератор", "Аккумулятор 60 А·ч",
                              "Лампа H7", "Лампа H4", "Щетка стеклоочистителя", "Антифриз 5 л",
                              "Тормозная жидкость DOT4", "Прокладка ГБЦ", "Ремень приводной", "Датчик кислорода"};

struct Part {
    QString firm;
    QString number;
    QString description;
    double price;
};

// Part numbers are 6 to 10 characters long and prices run from 50 to 9040 in steps of 10. The
// braces evaluate from left to right, which fixes the order of the draws; in a plain function call
// that order would be left to the compiler.
std::vector<Part> catalogue(Random& rng, int size)
{
    std::vector<Part> out;
    out.reserve(std::size_t(size));
    for (int i = 0; i < size; ++i)
        out.push_back({QString::fromUtf8(rng.pick(firms)), rng.code(6 + rng.below(5)),
                       QString::fromUtf8(rng.pick(parts)), double(50 + 10 * rng.below(900))});
    return out;
}

// A statement prepared once and run for many rows. It keeps a reference to the connection, which
// must outlive it, and reports a failure as an exception so that inTransaction can roll back.
class Insert {
public:
    Insert(const Connection& connection, const QString& sql) : m_connection(connection), m_query(connection.database())
    {
        // The named placeholders become positional ones here, so the names :a, :b and so on serve
        // only the reader.
        if (!m_query.prepare(SqlText::positional(sql).sql))
            fail();
    }
    void run(const QVariantList& values)
    {
        // Values are matched by place: the list must follow the order of the placeholders in the
        // SQL and hold one value for each.
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values[i]);
        if (!m_query.exec())
            fail();
    }

private:
    [[noreturn]] void fail() const { throw DatabaseError(m_connection.name(), SqlText::errorText(m_query.lastError())); }
    const Connection& m_connection;
    QSqlQuery m_query;
};

// Runs body between begin and commit. Whatever body throws undoes its rows and reaches the caller
// unchanged, as the bare throw passes on the original exception. One transaction for the whole
// fill also spares a commit per row.
template <typename Body>
void inTransaction(const Connection& connection, Body&& body)
{
    QSqlDatabase db = connection.database();
    if (!db.transaction())
        throw DatabaseError(connection.name(), SqlText::errorText(db.lastError()));
    try {
        body();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw DatabaseError(connection.name(), SqlText::errorText(db.lastError()));
}

void fillClients(const Connection& shop, Random& rng, int clients)
{
    Insert insert(shop, QStringLiteral("insert into customer (Name, Lmane, Phone, Phone2) values (:a, :b, :c, :d)"));
    for (int i = 0; i < clients; ++i) {
        // About one client in three gets a second phone, and the others get NULL rather than empty
        // text. The eight digits are drawn only for those who have one, so the number of draws
        // differs from client to client.
        const QString phone2 = rng.below(3) == 0 ? QStringLiteral("849") + rng.digits(8) : QString();
        insert.run({QString::fromUtf8(rng.pick(firstNames)), QString::fromUtf8(rng.pick(surnames)),
                    QStringLiteral("89") + rng.digits(9), phone2.isEmpty() ? QVariant() : QVariant(phone2)});
    }
}

void fillArchive(const Connection& shop, Random& rng, int clients, int lines, bool distinct)
{
    const std::vector<Part> parts = catalogue(rng, 20000);
    Insert insert(shop, QStringLiteral("insert into orderAll (idcust, Firm, number, description, Kol, cena, Date) "
                                       "values (:a, :b, :c, :d, :e, :f, :g)"));
    // Five years of orders up to the end of last year, evenly spaced.
    const QDateTime start(QDate(QDate::currentDate().year() - 5, 1, 1), QTime(9, 0));
    // Five years less nine hours, in seconds. With 1,000,000 lines the moments lie about 158
    // seconds apart. The years are counted back from the current one, so periodRow's year, three
    // back, falls inside them.
    const qint64 span = start.secsTo(QDateTime(QDate(QDate::currentDate().year(), 1, 1), QTime(0, 0)));
    int line = 0;
    while (line < lines) {
        const int client = 1 + rng.below(clients);
        // span is 64 bits wide, so span * n is too: some 158 million seconds times a million lines
        // would not fit an int. Multiplying before dividing keeps the spacing even, and n below
        // lines keeps the moment before the end.
        const auto momentOf = [&](int n) { return start.addSecs(span * n / lines).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
        const QString moment = momentOf(line);
        // One pass is one order of 1 to 5 lines for the same client. The inner loop is what
        // advances line, and it also stops at the total, so the last order may be cut short.
        for (int n = 1 + rng.below(5); n > 0 && line < lines; --n, ++line) {
            const Part& p = parts[std::size_t(rng.below(int(parts.size())))];
            // The line number after a dash makes the number unique, since code() yields no dash.
            // No draw depends on distinct, so both kinds of shop have the same clients, firms,
            // prices and quantities.
            const QString number = distinct ? p.number + QLatin1Char('-') + QString::number(line) : p.number;
            // The inner draw picks the range: one line in eight has a quantity of 1 to 10, the
            // others 1 or 2, which averages 2.
            insert.run({client, p.firm, number, p.description, 1 + rng.below(rng.below(8) == 0 ? 10 : 2), p.price,
                        distinct ? momentOf(line) : moment});
        }
    }
}

// The owner is drawn for each car on its own, so some clients have several cars and some none.
void fillCars(const Connection& cars, Random& rng, int clients, int count)
{
    Insert insert(cars, QStringLiteral("insert into kolvaturParadox (Model, Vin, DVS, KPP, IdCust) values (:a, :b, :c, :d, :e)"));
    for (int i = 0; i < count; ++i)
        insert.run({QString::fromUtf8(rng.pick(models)), rng.code(17), QString::fromUtf8(rng.pick(engines)),
                    QString::fromUtf8(rng.pick(gearboxes)), double(1 + rng.below(clients))});
}


// The made-up history is loaded as an import would be, not typed by clerks:
// the audit log stays empty, so the files hold only what Kolvatur holds in
// memory. On SQLite the log is written by this session's own triggers; on a
// server by the store's, which a superuser's session may pass by (another
// login writes the log as well).
void withoutLog(const Connection& connection)
{
    if (connection.dialect().driver() != QLatin1String("QSQLITE")) {
        // The setting belongs to the session, so it must be made on the very connection that
        // inserts. The result is not looked at: a login without the right to it goes on and writes
        // the log.
        QSqlQuery(connection.database()).exec(QStringLiteral("set session_replication_role = replica"));
        return;
    }
    QSqlQuery names(connection.database());
    QStringList triggers;
    // The names are collected first, so that no trigger is dropped while the schema table is still
    // being read.
    if (names.exec(QStringLiteral("select name from sqlite_temp_master where type = 'trigger'")))
        while (names.next())
            triggers << names.value(0).toString();
    for (const QString& name : triggers)
        connection.exec(connection.name(), QStringLiteral("drop trigger temp.") + connection.dialect().quoteIdentifier(name));
}
}

void ShopGenerator::fill(const Connection& shop, const Connection& cars, const ShopSize& size)
{
    Random rng(20261216);
    // Done before the transactions begin; inside one, a rollback would bring the triggers or the
    // old setting back.
    withoutLog(shop);
    withoutLog(cars);
    inTransaction(shop, [&] {
        fillClients(shop, rng, size.clients);
        fillArchive(shop, rng, size.clients, size.archiveLines, size.distinctLines);
    });
    // The cars have a connection and a transaction of their own. If they fail, the clients and
    // archive lines are already committed.
    inTransaction(cars, [&] { fillCars(cars, rng, size.clients, size.cars); });
}

void ShopGenerator::addCurrentOrder(const Connection& shop, int lines, int clients)
{
    // The seed comes from the arguments, so equal calls add equal lines: 1000 lines for 50 clients
    // give the seed 7919050 each time. archiveMoveRow relies on this to give both sides of its
    // comparison the same work.
    Random rng(std::uint64_t(lines) * 7919 + std::uint64_t(clients));
    const std::vector<Part> parts = catalogue(rng, 200);
    Insert insert(shop, QStringLiteral("insert into orderNow (idcust, Firm, number, description, Kol, cena) "
                                       "values (:a, :b, :c, :d, :e, :f)"));
    inTransaction(shop, [&] {
        for (int i = 0; i < lines; ++i) {
            const Part& p = parts[std::size_t(rng.below(int(parts.size())))];
            insert.run({1 + rng.below(clients), p.firm, p.number, p.description, 1 + rng.below(3), p.price});
        }
    });
}
