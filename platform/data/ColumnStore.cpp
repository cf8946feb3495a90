/*
 * Holds rows as parallel columns behind shared pointers, so a copied store costs nothing until a
 * writer goes through writable(), which first takes a private copy. Loading runs reset(), then
 * appendRow() and the setters for each row, then finishLoading(), which drops the text lookup and
 * settles how texts are handed out. A text cell is one 32-bit code: a pool index or a moment's
 * seconds, as the column's form says, and the form is set by the first text stored. Readers
 * therefore decode through the form, and the typed ones leave null checks to the caller.
 */
#include "ColumnStore.h"

#include "CivilDays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {
// Marks a null text cell; it lies above every moment's code, since those stay below MomentLimit.
constexpr std::uint32_t NullCode = std::numeric_limits<std::uint32_t>::max();
// Below this many rows every text is looked up; past it, a column whose texts
// are mostly distinct (phone numbers, VINs) stops looking: it would not pay.
constexpr std::size_t LookupTrialRows = 65536;

bool fitsInt32(qint64 v)
{
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// A whole number that 4 bytes give back exactly (not -0.0, not NaN).
bool wholeInt32(double d)
{
    // The range is tested first, and NaN already fails there; setFloat() casts to 32 bits on the
    // strength of this answer. 2.0 passes, 2.5 does not.
    return d >= std::numeric_limits<std::int32_t>::min() && d <= std::numeric_limits<std::int32_t>::max()
        && d == std::trunc(d) && !(d == 0 && std::signbit(d));
}

// A text column whose first text is a moment as the stores write them
// ("yyyy-MM-dd HH:mm:ss") holds moments as their seconds from 1970-01-01
// (the digits' own calendar, no time zone): 4 bytes a row and no pool,
// however few moments repeat. Codes from MomentLimit on name pooled texts
// of any other form, which such a column holds too.
constexpr std::uint32_t MomentLimit = 0xF0000000u;
constexpr int MomentBytes = 19;

// Does no bounds check, so the caller must have checked the length. Signs and spaces are refused,
// which a library number parser might let through.
bool digitsAt(const char* t, int at, int count, int* value)
{
    *value = 0;
    for (int i = at; i < at + count; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        *value = *value * 10 + (t[i] - '0');
    }
    return true;
}

// The moment's code when the text is exactly one that formatMoment() gives back.
bool parseMoment(const char* t, int bytes, std::uint32_t* code)
{
    // The length is tested first, because the fixed positions after it are read without further
    // checks.
    if (bytes != MomentBytes || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return false;
    int y, mo, d, h, mi, sec;
    if (!digitsAt(t, 0, 4, &y) || !digitsAt(t, 5, 2, &mo) || !digitsAt(t, 8, 2, &d) || !digitsAt(t, 11, 2, &h)
        || !digitsAt(t, 14, 2, &mi) || !digitsAt(t, 17, 2, &sec))
        return false;
    if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || sec > 59)
        return false;
    // Day numbers run on past a month's end, so a date that does not exist comes back different:
    // 2023-02-31 returns as 2023-03-03 and is refused.
    const qint64 days = CivilDays::fromDate(y, mo, d);
    const CivilDays::Date back = CivilDays::toDate(days);
    if (back.year != y || back.month != mo || back.day != d) // the 31st of a shorter month
        return false;
    // 1970-01-02 00:00:01 gives 86401. Moments before 1970, or from MomentLimit on (in August
    // 2097), are refused here and end up pooled as plain text.
    const qint64 seconds = days * 86400 + h * 3600 + mi * 60 + sec;
    if (seconds < 0 || seconds >= qint64(MomentLimit))
        return false;
    *code = std::uint32_t(seconds);
    return true;
}

// Writes the moment's text into `out` (MomentBytes characters).
void formatMoment(std::uint32_t code, char* out)
{
    // Codes below MomentLimit keep the year between 1970 and 2097, so four digits are enough.
    // 86401 splits into day 1 and second 1.
    const CivilDays::Date date = CivilDays::toDate(code / 86400);
    const int y = int(date.year), m = date.month, d = date.day;
    const std::uint32_t s = code % 86400;
    const int parts[] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10};
    for (int i = 0; i < 4; ++i)
        out[i] = char('0' + parts[i]);
    const auto two = [out](int at, int v) {
        out[at] = char('0' + v / 10);
        out[at + 1] = char('0' + v % 10);
    };
    out[4] = '-';
    two(5, m);
    out[7] = '-';
    two(8, d);
    out[10] = ' ';
    two(11, int(s / 3600));
    out[13] = ':';
    two(14, int(s / 60 % 60));
    out[16] = ':';
    two(17, int(s % 60));
}

// 64-bit FNV-1a. The multiplication is meant to wrap, and the cast makes bytes above 127 hash
// alike whether char is signed or not.
std::uint64_t hashOf(const char* text, int bytes)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (int i = 0; i < bytes; ++i)
        h = (h ^ std::uint8_t(text[i])) * 1099511628211ULL;
    return h;
}
}

// The type decides which arrays are filled: text uses codes and the pool, numbers use nulls and
// just one of narrow, ints and reals. writable() duplicates a column by its copy constructor, so
// each member must copy as a value.
struct ColumnStore::Column {
    FieldType type = FieldType::Text;

    // Numbers: a null bit per row, and 4-byte values until one needs 8.
    std::vector<std::uint64_t> nulls;
    // Goes from false to true only; overwriting the large value later does not bring the column
    // back to 4 bytes.
    bool wide = false;
    ChunkedArray<std::int32_t> narrow;
    ChunkedArray<std::int64_t> ints;
    ChunkedArray<double> reals;

    // Text: a code per row into the pool of distinct texts (UTF-8).
    ChunkedArray<std::uint32_t> codes;
    std::string pool;
    std::vector<std::uint32_t> starts{0}; // text n is pool[starts[n], starts[n + 1])
    std::vector<std::uint32_t> lookup;    // open addressing over codes + 1; 0 = empty slot
    std::size_t lookupUsed = 0;
    // Once false, each new text is pooled under a new code, even if an equal one is there.
    bool looking = true;
    // Fixed by the first text that is not null. After that a Texts column pools moments as
    // ordinary texts too.
    enum class Form { Undecided, Moments, Texts } form = Form::Undecided;
    // A column of few distinct texts (a firm, a date) hands each out as one
    // shared QString, made on first use: a walk over a million rows then
    // neither allocates nor converts per row.
    bool sharing = false;
    // Indexed by pool code; a null QString means that text has not been asked for yet.
    mutable std::vector<QString> shared;

    // Text has no null bits, its code says it. For numbers, row 70 is bit 6 of word 1.
    bool isNull(std::size_t row) const
    {
        if (type == FieldType::Text)
            return codes[row] == NullCode;
        return (nulls[row >> 6] >> (row & 63)) & 1;
    }
    // For number columns only: nulls stays empty in a text column.
    void setNull(std::size_t row, bool null)
    {
        const std::uint64_t bit = std::uint64_t(1) << (row & 63);
        nulls[row >> 6] = null ? (nulls[row >> 6] | bit) : (nulls[row >> 6] & ~bit);
    }

    // Rows must be appended in order, as a new word of null bits is added only at every 64th row.
    // That word starts with all bits set, so the next 63 rows are null already.
    void appendNull(std::size_t row)
    {
        if (type == FieldType::Text) {
            codes.push_back(NullCode);
            return;
        }
        if ((row & 63) == 0)
            nulls.push_back(~std::uint64_t(0));
        // The 0 is a placeholder that keeps the array's index equal to the row number.
        if (!wide)
            narrow.push_back(0);
        else if (type == FieldType::Integer)
            ints.push_back(0);
        else
            reals.push_back(0);
    }

    // The first value that 4 bytes cannot hold moves the column to 8.
    void widen()
    {
        // Null rows carry their placeholder over and stay null, as the null bits are not touched.
        // Every 32-bit value converts exactly to either type.
        for (std::size_t i = 0; i < narrow.size(); ++i) {
            if (type == FieldType::Integer)
                ints.push_back(narrow[i]);
            else
                reals.push_back(narrow[i]);
        }
        narrow.clear();
        wide = true;
    }

    void setInteger(std::size_t row, qint64 v)
    {
        setNull(row, false);
        if (!wide && fitsInt32(v)) {
            narrow[row] = std::int32_t(v);
            return;
        }
        // 3000000000 in a narrow column first moves all rows to ints and is then stored there;
        // after that small values go to ints as well.
        if (!wide)
            widen();
        ints[row] = v;
    }

    void setFloat(std::size_t row, double d)
    {
        setNull(row, false);
        if (!wide && wholeInt32(d)) {
            narrow[row] = std::int32_t(d);
            return;
        }
        // Reached by 2.5, -0.0 or NaN, for example, and by every value once the column is wide.
        if (!wide)
            widen();
        reals[row] = d;
    }

    // A null row yields its placeholder or the value it held before, so the null test has to come
    // first.
    qint64 integerAt(std::size_t row) const { return wide ? ints[row] : narrow[row]; }
    double floatAt(std::size_t row) const { return wide ? reals[row] : narrow[row]; }

    int textLength(std::uint32_t code) const { return int(starts[code + 1] - starts[code]); }
    const char* textData(std::uint32_t code) const { return pool.data() + starts[code]; }

    // The text of a row's code: pooled, or a moment written into `buffer`.
    QByteArrayView textOf(std::uint32_t code, char (&buffer)[MomentBytes]) const
    {
        // The view points into the pool or the caller's buffer: it is good only until the pool
        // grows or the buffer goes. The code must not be NullCode.
        if (form != Form::Moments)
            return QByteArrayView(textData(code), textLength(code));
        if (code < MomentLimit) {
            formatMoment(code, buffer);
            return QByteArrayView(buffer, MomentBytes);
        }
        // Takes off the offset that encode() put on: MomentLimit + 2 is pooled text 2.
        return QByteArrayView(textData(code - MomentLimit), textLength(code - MomentLimit));
    }

    std::uint32_t encode(const char* text, int bytes, std::size_t rows)
    {
        std::uint32_t moment = 0;
        const bool isMoment = parseMoment(text, bytes, &moment);
        // The first text settles the form for good, since the codes already stored could not be
        // read under another one.
        if (form == Form::Undecided)
            form = isMoment ? Form::Moments : Form::Texts;
        if (form == Form::Texts)
            return intern(text, bytes, rows);
        // In a column of moments the first text of another form gets MomentLimit + 0, the next
        // distinct one MomentLimit + 1.
        return isMoment ? moment : MomentLimit + intern(text, bytes, rows);
    }

    std::uint32_t addText(const char* text, int bytes)
    {
        // starts holds one entry more than there are texts. From {0}, adding "abc" returns code 0
        // and leaves {0, 3}.
        const auto code = std::uint32_t(starts.size() - 1);
        pool.append(text, std::size_t(bytes));
        starts.push_back(std::uint32_t(pool.size()));
        return code;
    }

    // The capacity must be a power of two, because capacity - 1 serves as the mask; it starts at
    // 1024 and doubles. Texts are put in without comparing, as those pooled while looking are all
    // distinct.
    void rehash(std::size_t capacity)
    {
        lookup.assign(capacity, 0);
        for (std::uint32_t code = 0; code + 1 < starts.size(); ++code) {
            std::size_t i = hashOf(textData(code), textLength(code)) & (capacity - 1);
            while (lookup[i] != 0)
                i = (i + 1) & (capacity - 1);
            lookup[i] = code + 1;
        }
    }

    void stopLooking()
    {
        looking = false;
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity.
        std::vector<std::uint32_t>().swap(lookup);
    }

    // The code of this text: an equal one already pooled while loading, else a new one.
    std::uint32_t intern(const char* text, int bytes, std::size_t rows)
    {
        if (!looking)
            return addText(text, bytes);
        if (lookup.empty())
            rehash(1024);
        const std::size_t mask = lookup.size() - 1;
        std::size_t i = hashOf(text, bytes) & mask;
        // Linear probing ends at an empty slot, and there always is one, because the table is kept
        // at most half full.
        for (; lookup[i] != 0; i = (i + 1) & mask) {
            const std::uint32_t code = lookup[i] - 1;
            if (textLength(code) == bytes && std::memcmp(textData(code), text, std::size_t(bytes)) == 0)
                return code;
        }
        const std::uint32_t code = addText(text, bytes);
        lookup[i] = code + 1;
        // The 513th text in 1024 slots makes it 2048. The new text is in starts by now, so
        // rehash() places it again with the rest.
        if (++lookupUsed * 2 > lookup.size())
            rehash(lookup.size() * 2);
        // Stops when distinct texts outnumber three quarters of the rows: at 65536 rows, with the
        // 49153rd text. Codes given out so far stay valid.
        if (rows >= LookupTrialRows && lookupUsed * 4 > rows * 3)
            stopLooking();
        return code;
    }

    // A column of few distinct texts hands out shared QStrings (see `sharing`).
    void decideSharing(std::size_t rows)
    {
        // With 1000 rows up to 250 texts are shared, and from 262144 rows on the limit stays at
        // 65536. Only the Texts form qualifies, because sharedText() takes the code as a pool
        // index.
        const std::size_t texts = starts.size() - 1;
        sharing = form == Form::Texts && texts <= std::min<std::size_t>(65536, rows / 4);
    }

    QString sharedText(std::uint32_t code) const
    {
        // Also covers a text pooled after the last resize, whose code lies past the end.
        if (code >= shared.size())
            shared.resize(starts.size() - 1);
        QString& text = shared[code];
        if (text.isNull())
            text = QString::fromUtf8(textData(code), textLength(code));
        return text;
    }

    std::size_t bytes() const
    {
        // Shared texts are estimated as if all were made: a UTF-8 byte becomes at most one UTF-16
        // unit of two bytes.
        return nulls.capacity() * sizeof(std::uint64_t) + narrow.bytes() + ints.bytes() + reals.bytes() + codes.bytes()
            + pool.capacity() + starts.capacity() * sizeof(std::uint32_t) + lookup.capacity() * sizeof(std::uint32_t)
            + shared.capacity() * sizeof(QString) + (sharing ? 2 * pool.size() : 0);
    }
};

ColumnStore::ColumnStore() = default;
ColumnStore::~ColumnStore() = default;
// The moved-from store loses its columns but keeps its row count, so call reset() on it before
// using it again.
ColumnStore::ColumnStore(ColumnStore&&) noexcept = default;
ColumnStore::ColumnStore(const ColumnStore& other) = default;
ColumnStore& ColumnStore::operator=(const ColumnStore& other) = default;
ColumnStore& ColumnStore::operator=(ColumnStore&&) noexcept = default;

// A store without columns takes over the other's row count; any later column must match it, or the
// same row number would mean different rows.
void ColumnStore::takeRowsOf(const ColumnStore& from)
{
    if (m_columns.empty())
        m_rows = from.m_rows;
    else if (m_rows != from.m_rows)
        throw std::logic_error("a column of another store's rows joins a store of as many rows");
}

void ColumnStore::addSharedColumn(const ColumnStore& from, int col)
{
    // Must come before the push, as it looks at whether there are columns yet, and a mismatch then
    // throws with nothing added.
    takeRowsOf(from);
    m_columns.push_back(from.m_columns[std::size_t(col)]);
}

// Every writer comes through here, so a shared column is never changed under
// the other store: the writer gets a copy of its own, once.
ColumnStore::Column& ColumnStore::writable(int col)
{
    std::shared_ptr<Column>& c = m_columns[std::size_t(col)];
    // Assigning through the reference puts the copy into this store and lets go of the shared one.
    // If the other store was the only other holder, it can then write in place.
    if (c.use_count() > 1)
        c = std::make_shared<Column>(*c);
    return *c;
}

void ColumnStore::reset(const std::vector<FieldType>& types)
{
    // Only lets go of the columns: another store that shares them keeps its data.
    m_columns.clear();
    for (FieldType t : types) {
        m_columns.push_back(std::make_shared<Column>());
        m_columns.back()->type = t;
    }
    m_rows = 0;
}

void ColumnStore::clear()
{
    // The types are gathered first because reset() drops the columns that hold them.
    std::vector<FieldType> types;
    for (const auto& c : m_columns)
        types.push_back(c->type);
    reset(types);
}

void ColumnStore::reserve(std::size_t rows)
{
    // Only the null bits lie in one block worth reserving, 2 words for 65 rows; values and codes
    // grow by chunks.
    for (int c = 0; c < columnCount(); ++c)
        if (type(c) != FieldType::Text)
            writable(c).nulls.reserve((rows + 63) / 64);
}

FieldType ColumnStore::type(int col) const
{
    return m_columns[col]->type;
}

int ColumnStore::appendRow()
{
    // Every column gets its null at the same index, so all stay equally long. The count goes up
    // only afterwards, since appendNull() needs the new row's own index.
    for (int c = 0; c < columnCount(); ++c)
        writable(c).appendNull(std::size_t(m_rows));
    return m_rows++;
}

void ColumnStore::set(int row, int col, const QVariant& value)
{
    Column& c = writable(col);
    // A text that is replaced by null stays in the pool; only the row's code changes.
    if (value.isNull() || !value.isValid()) {
        if (c.type == FieldType::Text)
            c.codes[row] = NullCode;
        else
            c.setNull(row, true);
        return;
    }
    // Qt's conversions return 0 for a text that is no number, so such a value is stored as 0 and
    // not as null.
    switch (c.type) {
    case FieldType::Integer: c.setInteger(row, value.toLongLong()); break;
    case FieldType::Float: c.setFloat(row, value.toDouble()); break;
    case FieldType::Text: {
        const QByteArray utf8 = value.toString().toUtf8();
        setUtf8(row, col, utf8.constData(), int(utf8.size()));
        break;
    }
    }
}

void ColumnStore::setInteger(int row, int col, qint64 value)
{
    Column& c = writable(col);
    // A column of another type takes the slower way through QVariant, which converts: 42 becomes
    // the text "42" in a text column.
    if (c.type == FieldType::Integer)
        c.setInteger(row, value);
    else
        set(row, col, value);
}

void ColumnStore::setFloat(int row, int col, double value)
{
    Column& c = writable(col);
    if (c.type == FieldType::Float)
        c.setFloat(row, value);
    else
        set(row, col, value);
}

void ColumnStore::setText(int row, int col, QStringView value)
{
    const QByteArray utf8 = value.toUtf8();
    setUtf8(row, col, utf8.constData(), int(utf8.size()));
}

// A rewritten text gets a code of its own: rows that shared the old one keep it.
void ColumnStore::setUtf8(int row, int col, const char* text, int bytes)
{
    Column& c = writable(col);
    // set() calls back here only for text columns, so the two cannot go round in circles.
    if (c.type != FieldType::Text) {
        set(row, col, QString::fromUtf8(text, bytes));
        return;
    }
    c.codes[row] = c.encode(text, bytes, std::size_t(m_rows));
}

QVariant ColumnStore::get(int row, int col) const
{
    const Column& c = *m_columns[col];
    if (c.isNull(row))
        return {};
    switch (c.type) {
    case FieldType::Integer: return QVariant(c.integerAt(row));
    case FieldType::Float: return QVariant(c.floatAt(row));
    case FieldType::Text: {
        // Sharing implies the Texts form, so the code can be used as a pool index without
        // textOf().
        if (c.sharing)
            return QVariant(c.sharedText(c.codes[row]));
        char buffer[MomentBytes];
        return QVariant(QString::fromUtf8(c.textOf(c.codes[row], buffer)));
    }
    }
    return {};
}

bool ColumnStore::isNull(int row, int col) const
{
    return m_columns[col]->isNull(row);
}

bool ColumnStore::integerKey(int row, int col, qint64* key) const
{
    const Column& c = *m_columns[col];
    if (c.isNull(row))
        return false;
    switch (c.type) {
    case FieldType::Integer: *key = c.integerAt(row); return true;
    case FieldType::Float: {
        const double d = c.floatAt(row);
        *key = qint64(d);
        // 5.0 gives key 5, while 5.5 leaves 5 in *key but returns false; use the key only when the
        // result is true.
        return double(*key) == d;
    }
    case FieldType::Text: {
        char buffer[MomentBytes];
        // Text counts as well when it reads as a whole number: " 42 " gives 42, a moment's text
        // gives false.
        bool ok = false;
        *key = c.textOf(c.codes[row], buffer).toByteArray().trimmed().toLongLong(&ok);
        return ok;
    }
    }
    return false;
}

void ColumnStore::finishLoading()
{
    for (int col = 0; col < columnCount(); ++col)
        if (type(col) == FieldType::Text) {
            // A column shared with another store is copied here first, as for any write.
            Column& c = writable(col);
            c.stopLooking();
            // The pool grew by doubling; what it holds now is all it keeps.
            c.pool.shrink_to_fit();
            c.starts.shrink_to_fit();
            c.decideSharing(std::size_t(m_rows));
        }
}

bool ColumnStore::holdsOnlyMoments(int col) const
{
    const Column& c = *m_columns[std::size_t(col)];
    // One entry in starts means nothing was ever pooled. A column of nulls alone passes too, while
    // a foreign text since overwritten still counts against it.
    return c.type == FieldType::Text && c.form != Column::Form::Texts && c.starts.size() == 1;
}

void ColumnStore::addDayColumn(const ColumnStore& source, int col)
{
    // Checked first because the loop divides codes by 86400, which makes sense only for seconds.
    if (!source.holdsOnlyMoments(col))
        throw std::logic_error("a day is only taken of a column of moments");
    takeRowsOf(source);
    const Column& from = *source.m_columns[std::size_t(col)];
    auto day = std::make_shared<Column>();
    day->type = FieldType::Text;
    // Set by hand, since addText() is called directly and encode() never gets to choose a form.
    // codeOfDay does the work of the lookup here.
    day->form = Column::Form::Texts;
    day->stopLooking();
    // Lines come in runs of one day: the last day's code is mostly the one.
    std::unordered_map<std::uint32_t, std::uint32_t> codeOfDay;
    // NullCode cannot be a day number, so the first moment always goes through the map.
    std::uint32_t lastDay = NullCode, lastCode = NullCode;
    for (std::size_t r = 0; r < std::size_t(m_rows); ++r) {
        const std::uint32_t moment = from.codes[r];
        if (moment == NullCode) {
            day->codes.push_back(NullCode);
            continue;
        }
        // Code 86401 is day 1, written as "02.01.1970"; each day is formatted once, however many
        // rows have it.
        if (moment / 86400 != lastDay) {
            lastDay = moment / 86400;
            const auto [at, added] = codeOfDay.try_emplace(lastDay, 0);
            if (added) {
                // A moment's year has four digits (see MomentLimit).
                const CivilDays::Date date = CivilDays::toDate(lastDay);
                const int y = int(date.year);
                const char text[10] = {char('0' + date.day / 10), char('0' + date.day % 10), '.',
                                       char('0' + date.month / 10), char('0' + date.month % 10), '.',
                                       char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10)};
                at->second = day->addText(text, 10);
            }
            lastCode = at->second;
        }
        day->codes.push_back(lastCode);
    }
    day->pool.shrink_to_fit();
    day->starts.shrink_to_fit();
    day->decideSharing(std::size_t(m_rows));
    m_columns.push_back(std::move(day));
}

std::size_t ColumnStore::bytesUsed() const
{
    std::size_t bytes = 0;
    // Counts shared columns in full, so adding up two stores can count one twice; bytesTogether()
    // avoids that.
    for (const auto& c : m_columns)
        bytes += c->bytes();
    return bytes;
}

std::size_t ColumnStore::columnBytes(int col) const
{
    return m_columns[col]->bytes();
}

bool ColumnStore::sharesColumn(int col) const
{
    return m_columns[std::size_t(col)].use_count() > 1;
}

std::size_t ColumnStore::bytesTogether(const std::vector<const ColumnStore*>& stores)
{
    std::unordered_set<const Column*> counted;
    std::size_t bytes = 0;
    for (const ColumnStore* store : stores)
        for (const auto& c : store->m_columns)
            if (counted.insert(c.get()).second)
                bytes += c->bytes();
    return bytes;
}

void ColumnStore::prefetch(int row, int col) const
{
#if defined(__GNUC__)
    // Even working out the address reads the chunk table, so the row must exist. Neither the null
    // bit nor the pooled text is fetched.
    const Column& c = *m_columns[col];
    const auto at = std::size_t(row);
    if (c.type == FieldType::Text)
        __builtin_prefetch(&c.codes[at]);
    else if (!c.wide)
        __builtin_prefetch(&c.narrow[at]);
    else if (c.type == FieldType::Integer)
        __builtin_prefetch(&c.ints[at]);
    else
        __builtin_prefetch(&c.reals[at]);
#else
    Q_UNUSED(row);
    Q_UNUSED(col);
#endif
}

qint64 ColumnStore::integerAt(int row, int col) const
{
    return m_columns[col]->integerAt(std::size_t(row));
}

double ColumnStore::floatAt(int row, int col) const
{
    return m_columns[col]->floatAt(std::size_t(row));
}

bool ColumnStore::floatsAreWhole(int col) const
{
    const Column& c = *m_columns[col];
    // Relies on setFloat() widening at the first value that is not whole; the answer stays false
    // even if that value is overwritten.
    return c.type == FieldType::Float && !c.wide;
}

std::uint32_t ColumnStore::textCode(int row, int col) const
{
    return m_columns[col]->codes[std::size_t(row)];
}

std::uint32_t ColumnStore::textCodeLimit(int col) const
{
    const Column& c = *m_columns[col];
    // Pooled codes in a column of moments start at MomentLimit, so only NullCode bounds them.
    // Otherwise three texts have codes 0 to 2 and the limit is 3.
    return c.form == Column::Form::Moments ? NullCode : std::uint32_t(c.starts.size() - 1);
}

bool ColumnStore::textCodesInByteOrder(int col) const
{
    const Column& c = *m_columns[col];
    // Fixed-width fields from year down to second make byte order equal time order; a single
    // pooled text would break that. An all-null column answers false here, unlike in
    // holdsOnlyMoments().
    return c.form == Column::Form::Moments && c.starts.size() == 1;
}

QByteArray ColumnStore::textOfCode(int col, std::uint32_t code) const
{
    char buffer[MomentBytes];
    // Copied into a QByteArray because the view may point at the local buffer.
    return m_columns[col]->textOf(code, buffer).toByteArray();
}
