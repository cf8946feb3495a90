/*
 * Keeps rows read from a database in memory and lets callers walk, edit, link and sort them. Rows
 * sit in m_store under held numbers that never shift; m_visible lists the held numbers shown, and
 * m_current is a position in that list, which storeRow() turns into a held row. Opening fills the
 * store, describes the fields, readies the link index and then selects rows. Edits go straight
 * into the store and post() turns them into one SQL statement. Navigation first calls
 * postPending(), details before master, and currentChanged then makes linked details select their
 * own rows.
 */
#include "Dataset.h"

#include "Connection.h"
#include "DataSource.h"
#include "DatabaseError.h"
#include "SnapshotLoader.h"
#include "SqlText.h"
#include "StoreSchema.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace {
// Accepts only whole numbers: text "12" gives 12, while 12.5 is cut to 12, no longer equals the
// original and returns false. *key has been written by then, so callers must go by the result.
bool toKey(const QVariant& v, qint64* key)
{
    if (v.isNull())
        return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return false;
    *key = qint64(d);
    return double(*key) == d;
}

// Null equals only null, so going from null to an empty text or to 0 counts as a change and gets
// written.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}
}

Dataset::Dataset(const QString& name, Connection* connection, QObject* parent)
    : QObject(parent), m_connection(connection)
{
    setObjectName(name);
}

Dataset::~Dataset() = default;

void Dataset::fail(const QString& message) const
{
    throw DatabaseError(objectName(), message);
}

// ---------------------------------------------------------------- configuration

void Dataset::setTableName(const QString& table)
{
    // Closing comes first because it may write a pending row, which must go to the old table by
    // the old key. If that write fails, close() throws and the old settings stay.
    close();
    m_table = table;
    m_keyFieldName = m_connection->schema().keyColumn(table);
}

// Field names are lowered here because describeFields() and inKeyOrder() look them up in lower
// case. The fields take on the new map when they are next described, on opening.
void Dataset::setUpdateTable(const QString& table, const QString& keyField, const QHash<QString, QString>& columns)
{
    m_updateTable = table;
    m_keyFieldName = keyField;
    m_columnMap.clear();
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        m_columnMap.insert(it.key().toLower(), it.value());
}

void Dataset::setFieldDefaults(const QList<FieldDef>& defaults)
{
    m_defaults = defaults;
}

std::size_t Dataset::storeBytes(std::initializer_list<const Dataset*> datasets)
{
    std::vector<const ColumnStore*> stores;
    for (const Dataset* ds : datasets)
        stores.push_back(&ds->m_store);
    return ColumnStore::bytesTogether(stores);
}

// ---------------------------------------------------------------- statement text

void Dataset::setSql(const QStringList& lines)
{
    // A pending change that cannot be written throws out of close(), so the old statement is still
    // in place after a failure.
    close();
    m_sql = lines;
}

void Dataset::setSqlLine(int n, const QString& text)
{
    close();
    // The range check follows the close, so a bad line number throws with the dataset already
    // closed.
    if (n < 0 || n >= m_sql.size())
        fail(QStringLiteral("The statement has no line %1").arg(n));
    m_sql[n] = text;
}

void Dataset::addSqlLine(const QString& text)
{
    close();
    m_sql << text;
}

void Dataset::clearSql()
{
    close();
    m_sql.clear();
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // An existing entry is overwritten under the spelling it already has, so one parameter is not
    // held twice. Rows already read stay as they are; the value counts from the next open or
    // execute.
    const auto it = SqlText::findParam(m_params, name);
    m_params.insert(it == m_params.constEnd() ? name : it.key(), value);
}

QVariant Dataset::param(const QString& name) const
{
    const auto it = SqlText::findParam(m_params, name);
    return it == m_params.constEnd() ? QVariant() : it.value();
}

void Dataset::clearParams()
{
    m_params.clear();
}

// ---------------------------------------------------------------- open and close

void Dataset::open()
{
    // An open dataset is left alone, so new parameters show only after closing and opening, or
    // through refresh().
    if (m_active)
        return;
    const QString sql = selectText();
    if (sql.isEmpty())
        fail(QStringLiteral("No SQL statement to open"));
    SnapshotLoader::Snapshot rows;
    try {
        // The version is taken before the rows. A write that lands between the two then makes the
        // rows look outdated and costs a fresh read; the other order could pass old rows off as
        // current.
        rows.version = updateTableVersion();
        rows.columns = SnapshotLoader::load(*m_connection, sql, m_params, rows.store);
    } catch (const DatabaseError& e) {
        // A failed read leaves no fields or rows from an earlier opening behind. The higher fields
        // version makes details look up their master field again, and resolveLinkField() drops to
        // -1 as there are no fields left.
        m_store.clear();
        m_fields.clear();
        ++m_fieldsVersion;
        resolveLinkField();
        m_deleted.clear();
        m_index.clear();
        // Rethrown with the bare database message, because fail() puts this dataset's name in
        // front and e.what() may already carry a prefix.
        fail(e.databaseMessage());
    }
    open(std::move(rows));
}

void Dataset::open(SnapshotLoader::Snapshot&& rows)
{
    if (m_active)
        return;
    // The store must be in place before describeFields(), which sizes m_deleted by its row count.
    // The link field can be resolved only once the fields exist, and the index only once the link
    // field is known.
    m_store = std::move(rows.store);
    m_readVersion = rows.version;
    describeFields(rows.columns);
    applyFieldDefaults();
    resolveLinkField();
    // An index that came along with the rows is used only if it was built on the field this link
    // selects on; otherwise one is built here.
    if (m_linkField >= 0 && !rows.indexField.isEmpty() && rows.indexField.compare(linkFieldName(), Qt::CaseInsensitive) == 0)
        m_index = std::move(rows.index);
    else
        buildIndex();
    // The dataset must be active before selectRows() emits currentChanged, since details follow
    // only an active master. Listeners to opened() still find no rows here; these arrive with
    // rowsReset.
    announceOpened();
    selectRows();
}

StoreVersion Dataset::updateTableVersion() const
{
    return updateTable().isEmpty() ? StoreVersion() : m_connection->versionOf(updateTable());
}

void Dataset::announceOpened()
{
    m_active = true;
    setState(State::Browse);
    emit activeChanged(true);
    emit opened();
}

bool Dataset::heldRowsCurrent() const
{
    return m_readVersion.sameAs(updateTableVersion());
}

bool Dataset::reorderAs(int line, const QString& text, const RowOrder::Term& term)
{
    // A link or a row filter would mean m_visible holds only part of the rows, and without a key
    // field equal rows would have no fixed order.
    if (!m_active || linkActive() || m_rowFilter || keyField() < 0 || line < 0 || line >= m_sql.size())
        return false;
    postPending(); // as closing would
    // Checked after postPending(), so that a write it has just made counts in the comparison too.
    if (m_state != State::Browse || !heldRowsCurrent())
        return false;
    // Only the list of held numbers is sorted: rows 0, 1, 2 holding C, A, B become 1, 2, 0 in
    // ascending order. The store does not move, so m_index and m_deleted stay valid.
    std::vector<int> rows = m_visible;
    RowOrder::sort(rows, m_store, term, keyField(), *m_connection);
    // Emptied for the time of the announcement, so that listeners to the close see no rows, as
    // after a real close.
    m_visible.clear();
    announceClosed();
    m_sql[line] = text;
    m_visible = std::move(rows);
    announceOpened();
    // Does what the end of selectRows() does, without calling it, because selecting again would
    // put the rows back in held order.
    m_current = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
    emit rowsReset();
    emit currentChanged(m_current);
    return true;
}

QString Dataset::selectText() const
{
    const QString sql = m_table.isEmpty() ? SqlText::join(m_sql)
                                          : QStringLiteral("select * from ") + m_connection->dialect().quoteIdentifier(m_table);
    return inKeyOrder(sql);
}

// The embedded store returns rows in key order when nothing else is asked;
// a server returns them as its storage holds them, which changes when a row
// is updated. Asking a server for key order keeps an edited row in its place.
// Rows an ORDER BY leaves equal come in key order on every backend, as a
// sort of the rows in memory puts them (see reorderAs).
QString Dataset::inKeyOrder(const QString& sql) const
{
    static const QRegularExpression ordered(QStringLiteral("\\border\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plainOrderAtEnd(
        QStringLiteral("\\border\\s+by\\s+\"?\\w+\"?(\\s+(asc|desc))?(\\s*,\\s*\"?\\w+\"?(\\s+(asc|desc))?)*\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const SqlDialect& dialect = m_connection->dialect();
    // A statement's key field may be an alias, so the base column is used where the map has one. A
    // whole table's key is already a column name.
    const QString key = m_table.isEmpty() ? m_columnMap.value(m_keyFieldName.toLower(), m_keyFieldName) : m_keyFieldName;
    if (sql.isEmpty() || key.isEmpty() || updateTable().isEmpty() || !sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
        return sql;
    // The key is added only to a closing ORDER BY made of plain names. "order by name desc" gets
    // the key as a last term; "order by upper(name)", "order by t.name" or an ORDER BY inside a
    // subquery leaves the statement as it is.
    if (ordered.match(sql).hasMatch())
        return plainOrderAtEnd.match(sql).hasMatch() ? sql.trimmed() + QStringLiteral(", ") + dialect.quoteIdentifier(key) : sql;
    if (dialect.keepsKeyOrder())
        return sql;
    return sql + QStringLiteral(" order by ") + dialect.quoteIdentifier(key);
}

void Dataset::describeFields(const std::vector<SnapshotLoader::Column>& columns)
{
    m_fields.clear();
    // Details compare this number with the one they remember to know when their master field must
    // be looked up again.
    ++m_fieldsVersion;
    const QString table = updateTable();
    const StoreSchema& schema = m_connection->schema();
    for (const auto& column : columns) {
        FieldDef f;
        // A table's fields are named as its schema spells them, whatever case the backend reports.
        const QString spelled = m_table.isEmpty() ? QString() : schema.columnName(m_table, column.name);
        f.name = spelled.isEmpty() ? column.name : spelled;
        f.type = column.type;
        // A statement field missing from the map gets an empty base column, which makes it
        // read-only below and keeps it out of every INSERT and UPDATE.
        f.baseColumn = m_table.isEmpty() ? m_columnMap.value(f.name.toLower()) : f.name;
        const bool isKey = !m_keyFieldName.isEmpty() && f.name.compare(m_keyFieldName, Qt::CaseInsensitive) == 0;
        if (isKey) {
            // The key needs a base column even when the map leaves it out, because UPDATE and
            // DELETE name their row by it.
            if (f.baseColumn.isEmpty())
                f.baseColumn = m_keyFieldName;
            // Read-only also keeps the key out of the column lists in postEdit() and postInsert();
            // a new row's key comes back from the database.
            f.readOnly = true;
            f.hidden = schema.isSurrogate(table, f.baseColumn);
        }
        f.size = f.baseColumn.isEmpty() ? 0 : schema.textSize(table, f.baseColumn);
        if (f.baseColumn.isEmpty())
            f.readOnly = true;
        m_fields.push_back(f);
    }
    // One flag per held row; insert() adds one with each row it appends, so the two stay the same
    // length.
    m_deleted.assign(std::size_t(m_store.rowCount()), false);
}

void Dataset::applyFieldDefaults()
{
    for (const FieldDef& d : m_defaults) {
        const int i = fieldIndex(d.name);
        // Defaults may name fields this statement does not return; they are skipped.
        if (i < 0)
            continue;
        FieldDef& f = m_fields[i];
        if (d.displayWidth > 0)
            f.displayWidth = d.displayWidth;
        if (d.size > 0)
            f.size = d.size;
        // Defaults can only tighten: a field without a base column or a key stays read-only even
        // if its default says otherwise.
        f.readOnly = f.readOnly || d.readOnly;
        f.hidden = f.hidden || d.hidden;
    }
}

// If writing the pending row fails, this throws with the dataset still open and its rows intact.
// The field list survives closing, so fields can still be asked for afterwards.
void Dataset::close()
{
    if (!m_active)
        return;
    // A pending line is written, not dropped, when its dataset closes.
    postPending();
    m_active = false;
    m_store.clear();
    m_deleted.clear();
    m_index.clear();
    m_visible.clear();
    m_readVersion = {};
    announceClosed();
}

// What closing tells bound controls and links, once the rows are gone.
void Dataset::announceClosed()
{
    // Set here as well because reorderAs() announces a close without going through close().
    m_active = false;
    m_current = -1;
    m_bof = m_eof = true;
    setState(State::Inactive);
    emit rowsReset();
    emit currentChanged(-1);
    emit closed();
    emit activeChanged(false);
}

void Dataset::refresh()
{
    requireActive("refresh");
    postPending();
    // Read after postPending(), so a row just inserted already has its key from the database. The
    // key is what finds the row again, as its position may differ after reading.
    const int key = keyField();
    const QVariant keyValue = (key >= 0 && m_current >= 0) ? value(m_current, key) : QVariant();
    const int oldRow = m_current;
    close();
    open();
    if (m_visible.empty())
        return;
    // Fallback when the key is gone: from row 9 with six rows left, row 5 becomes current. An old
    // position of -1 becomes 0.
    int row = std::clamp(oldRow, 0, recordCount() - 1);
    if (key >= 0 && !keyValue.isNull()) {
        for (int r = 0; r < recordCount(); ++r)
            if (sameValue(value(r, key), keyValue)) {
                row = r;
                break;
            }
    }
    moveTo(row);
}

int Dataset::execute()
{
    // Runs the lines as they stand, without the key order selectText() adds, and leaves the rows
    // held untouched.
    const QString sql = SqlText::join(m_sql);
    if (sql.isEmpty())
        fail(QStringLiteral("No SQL statement to execute"));
    return m_connection->exec(objectName(), sql, m_params);
}

// ---------------------------------------------------------------- fields and values

int Dataset::fieldIndex(const QString& name) const
{
    // With two fields of the same name the first one wins.
    for (int i = 0; i < fieldCount(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Rows are mostly read one after another (a chart, a report): the cell some
// rows on is asked for now, as the rows shown need not be in the order held.
QVariant Dataset::value(int row, int field) const
{
    constexpr int ahead = 24;
    // Near the end there is nothing to ask for: with 100 rows, row 75 still fetches row 99 ahead
    // and row 76 fetches none. The row itself is not range-checked, so callers must pass a visible
    // one.
    if (std::size_t(row) + ahead < m_visible.size())
        m_store.prefetch(m_visible[std::size_t(row) + ahead], field);
    return m_store.get(m_visible[row], field);
}

QVariant Dataset::value(int field) const
{
    if (m_current < 0)
        return {};
    return value(m_current, field);
}

QVariant Dataset::value(const QString& name) const
{
    // The name is checked before the row, so a wrong name throws even when there is no current
    // row.
    const int i = fieldIndex(name);
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found").arg(name));
    return value(i);
}

QString Dataset::displayText(int row, int field) const
{
    const QVariant v = value(row, field);
    if (v.isNull())
        return {};
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, with the locale's
    // decimal sign, not as 0.30000000000000004.
    if (m_fields[field].type == FieldType::Float)
        return QLocale().toString(v.toDouble(), 'g', 15);
    return v.toString();
}

void Dataset::setValue(int field, const QVariant& v)
{
    requireActive("change a field of");
    if (field < 0 || field >= fieldCount())
        fail(QStringLiteral("No field number %1").arg(field));
    if (m_fields[field].readOnly)
        fail(QStringLiteral("Field '%1' cannot be modified").arg(m_fields[field].name));
    // On an empty dataset edit() starts an insert instead, so setting a field there begins a new
    // row.
    if (m_state == State::Browse)
        edit();
    m_store.set(storeRow(), field, v);
    // Set after edit(), which clears it. While it is false, postPending() drops a new row instead
    // of storing it.
    m_modified = true;
    emit rowChanged(m_current);
}

void Dataset::setValue(const QString& name, const QVariant& v)
{
    const int i = fieldIndex(name);
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found").arg(name));
    setValue(i, v);
}

// ---------------------------------------------------------------- navigation

void Dataset::requireActive(const char* what) const
{
    if (!m_active)
        fail(QStringLiteral("Cannot %1 a closed dataset").arg(QLatin1String(what)));
}

void Dataset::requireCurrent(const char* what) const
{
    if (m_current < 0)
        fail(QStringLiteral("Cannot %1 an empty dataset").arg(QLatin1String(what)));
}

void Dataset::setCurrent(int row, bool forceSignal)
{
    const bool moved = row != m_current;
    m_current = row;
    // Details select their rows again on this signal, so staying on the same row does not trigger
    // that work.
    if (moved || forceSignal)
        emit currentChanged(row);
}

void Dataset::first()
{
    requireActive("move in");
    postPending();
    setCurrent(m_visible.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_visible.empty();
}

void Dataset::last()
{
    requireActive("move in");
    postPending();
    // Gives -1 for an empty dataset, which is the mark for no current row.
    setCurrent(recordCount() - 1);
    m_eof = true;
    m_bof = m_visible.empty();
}

void Dataset::next()
{
    requireActive("move in");
    postPending();
    if (m_current + 1 < recordCount()) {
        setCurrent(m_current + 1);
        m_bof = m_eof = false;
    } else {
        // eof is set by trying to go past the last row, not by reaching it, so a loop until eof()
        // handles the last row too. With three rows, the step from 1 to 2 leaves it false and the
        // next call sets it.
        m_eof = true;
    }
}

void Dataset::prior()
{
    requireActive("move in");
    postPending();
    if (m_current > 0) {
        setCurrent(m_current - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

void Dataset::moveTo(int row)
{
    requireActive("move in");
    // Asking for the current row changes nothing, and a pending edit stays pending.
    if (m_visible.empty() || row == m_current)
        return;
    postPending();
    // Clamped after posting, because dropping an untouched new row leaves one row fewer.
    setCurrent(std::clamp(row, 0, recordCount() - 1));
    // Unlike next() and prior(), arriving at an end sets the flag at once, so a loop that moves
    // with moveTo() and stops on eof() would miss the last row.
    m_bof = m_current == 0;
    m_eof = m_current == recordCount() - 1;
}

// ---------------------------------------------------------------- editing

void Dataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

int Dataset::keyField() const
{
    return m_keyFieldName.isEmpty() ? -1 : fieldIndex(m_keyFieldName);
}

QString Dataset::keyColumn() const
{
    // Needs a key field among the fields read; callers reach this only after canModify() has said
    // so.
    return m_fields[keyField()].baseColumn;
}

bool Dataset::canModify() const
{
    return m_active && !updateTable().isEmpty() && keyField() >= 0;
}

void Dataset::edit()
{
    requireActive("edit");
    if (m_state != State::Browse)
        return;
    if (!canModify())
        fail(QStringLiteral("The dataset is read-only"));
    if (m_current < 0) {
        insert();
        return;
    }
    // Every field is kept, read-only ones too: postEdit() compares by field number and takes the
    // key for its WHERE from here.
    m_original.clear();
    for (int f = 0; f < fieldCount(); ++f)
        m_original << m_store.get(storeRow(), f);
    m_modified = false;
    setState(State::Edit);
}

void Dataset::insert()
{
    requireActive("insert into");
    postPending();
    if (!canModify())
        fail(QStringLiteral("The dataset is read-only"));
    const int row = m_store.appendRow();
    // Keeps m_deleted in step with the store, which has just grown by one row.
    m_deleted.push_back(false);
    qint64 key = 0;
    bool hasRow = false;
    const int link = linkField();
    // A new detail row gets its master's key at once. m_modified stays false, so this alone does
    // not make the row worth storing.
    if (linkActive() && masterKey(&key, &hasRow) && hasRow && link >= 0)
        m_store.set(row, link, key);
    const int pos = m_current < 0 ? 0 : m_current;
    // The row is last in the store but shown at the current position: with rows 0, 1, 2 shown and
    // position 1 current, held row 3 gives 0, 3, 1, 2 and position 1 stays current.
    m_visible.insert(m_visible.begin() + pos, row);
    m_current = pos;
    m_bof = m_eof = false;
    m_modified = false;
    setState(State::Insert);
    emit rowsReset();
    emit currentChanged(m_current);
}

void Dataset::post()
{
    if (m_state == State::Edit)
        postEdit();
    else if (m_state == State::Insert)
        postInsert();
}

void Dataset::postEdit()
{
    const SqlDialect& dialect = m_connection->dialect();
    QStringList sets, checks;
    QVariantMap params;
    for (int f = 0; f < fieldCount(); ++f) {
        const FieldDef& fd = m_fields[f];
        const QVariant now = m_store.get(storeRow(), f);
        // Unchanged fields stay out of both SET and WHERE, so two users who change different
        // columns of one row do not block each other.
        if (fd.readOnly || fd.baseColumn.isEmpty() || sameValue(now, m_original[f]))
            continue;
        const QString column = dialect.quoteIdentifier(fd.baseColumn);
        // Parameters are named by field number, which is unique and needs no quoting: field 2
        // gives :v2 for the new value and :o2 for the old.
        const QString n = QString::number(f);
        sets << column + QStringLiteral(" = :v") + n;
        // The original value in the WHERE catches a change made elsewhere.
        checks << dialect.nullSafeEquals(column, QStringLiteral(":o") + n);
        params.insert(QStringLiteral("v") + n, now);
        params.insert(QStringLiteral("o") + n, m_original[f]);
    }
    // With nothing changed there is no statement, and posted() is not emitted either.
    if (!sets.isEmpty()) {
        params.insert(QStringLiteral("k"), m_original[keyField()]);
        // One arg() call fills all four places, so a percent sign in a column name is not taken
        // for a placeholder.
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :k AND %4")
                                .arg(dialect.quoteIdentifier(updateTable()), sets.join(QStringLiteral(", ")),
                                     dialect.quoteIdentifier(keyColumn()), checks.join(QStringLiteral(" AND ")));
        // Failing here leaves the state at Edit and m_original filled, so the user's input remains
        // and cancel() still works.
        if (m_connection->exec(objectName(), sql, params) == 0)
            fail(QStringLiteral("The row was changed or deleted by another user; refresh and try again"));
    }
    setState(State::Browse);
    if (!sets.isEmpty())
        emit posted();
}

void Dataset::postInsert()
{
    const SqlDialect& dialect = m_connection->dialect();
    QStringList columns, values;
    QVariantMap params;
    for (int f = 0; f < fieldCount(); ++f) {
        const FieldDef& fd = m_fields[f];
        const QVariant v = m_store.get(storeRow(), f);
        // Null fields are left out rather than written as null, so the column defaults of the
        // database apply.
        if (fd.readOnly || fd.baseColumn.isEmpty() || v.isNull())
            continue;
        columns << dialect.quoteIdentifier(fd.baseColumn);
        values << QStringLiteral(":v") + QString::number(f);
        params.insert(QStringLiteral("v") + QString::number(f), v);
    }
    const QString table = dialect.quoteIdentifier(updateTable());
    // An empty column list is not valid SQL, hence the separate form for a row with no values.
    const QString sql = columns.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    QVariant key;
    m_connection->exec(objectName(), sql + dialect.returningKey(dialect.quoteIdentifier(keyColumn())), params, &key);
    // Kept in a variable because listeners to the signals below may move the current row before
    // rereadRow() needs it.
    const int row = storeRow();
    m_store.set(row, keyField(), key);
    qint64 linkKey = 0;
    const int link = linkField();
    // Without this entry the new row would vanish from the detail once its master moved away and
    // back. A link value that is null or no integer key is not indexed.
    if (link >= 0 && m_store.integerKey(row, link, &linkKey))
        m_index.add(linkKey, row);
    setState(State::Browse);
    emit rowChanged(m_current);
    emit posted();
    // The line is stored; only now read back what the database filled in, so
    // a failure here can never make a second insert of the same line.
    if (!m_table.isEmpty())
        rereadRow(row);
}

// Picks up what the database filled in itself (defaults such as the date).
void Dataset::rereadRow(int row)
{
    const SqlDialect& dialect = m_connection->dialect();
    const QString sql = QStringLiteral("select * from %1 where %2 = :k")
                            .arg(dialect.quoteIdentifier(m_table), dialect.quoteIdentifier(keyColumn()));
    ColumnStore fresh;
    try {
        SnapshotLoader::load(*m_connection, sql, {{QStringLiteral("k"), m_store.get(row, keyField())}}, fresh);
    } catch (const DatabaseError& e) {
        fail(QStringLiteral("The row was stored but could not be read back: %1").arg(e.databaseMessage()));
    }
    // Another workstation may have moved or deleted it meanwhile: the post
    // still succeeded, and the snapshot keeps the row as it was written, as
    // it keeps every row it read.
    if (fresh.rowCount() == 0)
        return;
    if (fresh.rowCount() != 1)
        fail(QStringLiteral("The row was stored but could not be read back"));
    // Copied by position, which works because both reads select every column of the same table.
    // The second bound covers a table that now has fewer columns.
    for (int f = 0; f < fieldCount() && f < fresh.columnCount(); ++f)
        m_store.set(row, f, fresh.get(0, f));
    emit rowChanged(m_current);
}

void Dataset::cancel()
{
    if (m_state == State::Edit) {
        // Only what was changed: a column this row's store shares with
        // another dataset stays shared.
        for (int f = 0; f < fieldCount(); ++f)
            if (!sameValue(m_store.get(storeRow(), f), m_original[f]))
                m_store.set(storeRow(), f, m_original[f]);
        setState(State::Browse);
        emit rowChanged(m_current);
    } else if (m_state == State::Insert) {
        postDetails(); // the current row moves, and the details with it
        // Only flagged, not removed from the store, as removing it would renumber the held rows
        // that m_visible and m_index refer to.
        m_deleted[storeRow()] = true;
        m_visible.erase(m_visible.begin() + m_current);
        // The position stays, so the row that was current before the insert takes it again; at the
        // end it steps back by one, and an empty list gives -1.
        m_current = m_visible.empty() ? -1 : std::min(m_current, recordCount() - 1);
        setState(State::Browse);
        emit rowsReset();
        emit currentChanged(m_current);
    }
}

void Dataset::deleteRecord()
{
    requireActive("delete from");
    // A new row is not in the database yet, so cancelling it is the whole deletion.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    requireCurrent("delete from");
    if (!canModify())
        fail(QStringLiteral("The dataset is read-only"));
    // Details are written while their master row still exists; if one fails, nothing has been
    // deleted.
    postDetails();
    const int row = storeRow();
    const SqlDialect& dialect = m_connection->dialect();
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = :k")
                            .arg(dialect.quoteIdentifier(updateTable()), dialect.quoteIdentifier(keyColumn()));
    m_connection->exec(objectName(), sql, {{QStringLiteral("k"), m_store.get(row, keyField())}});
    m_deleted[row] = true; // the index keeps the row; selecting skips it
    m_visible.erase(m_visible.begin() + m_current);
    m_current = m_visible.empty() ? -1 : std::min(m_current, recordCount() - 1);
    emit rowsReset();
    emit currentChanged(m_current);
    emit posted();
}

// ---------------------------------------------------------------- master-detail

void Dataset::setIndexFieldNames(const QString& fields)
{
    // Written before the rows are selected anew, since that makes another row current while the
    // pending change belongs to the present one.
    if (m_active)
        post();
    m_indexFields = fields;
    resolveLinkField();
    if (m_active) {
        buildIndex();
        selectRows();
    }
}

void Dataset::setMasterSource(DataSource* source)
{
    if (m_active)
        post();
    m_masterSource = source;
    attachMaster();
    if (m_active)
        selectRows();
}

void Dataset::setMasterFields(const QString& fields)
{
    if (m_active)
        post();
    m_masterFields = fields;
    // Versions count up from 0, so -1 matches none and forces a lookup of the new field name.
    m_masterFieldVersion = -1;
    if (m_active)
        selectRows();
}

bool Dataset::followsMaster() const
{
    return !m_masterFields.trimmed().isEmpty();
}

QString Dataset::linkFieldName() const
{
    return m_indexFields.section(QLatin1Char(';'), 0, 0).trimmed();
}

void Dataset::resolveLinkField()
{
    const QString first = linkFieldName();
    // Must run again whenever the fields or the index field names change, because the number
    // points into m_fields.
    m_linkField = first.isEmpty() ? -1 : fieldIndex(first);
}

bool Dataset::linkActive() const
{
    // If any part is lacking, selectRows() shows all held rows, subject to the filter. That
    // differs from an active master without a current row, for which the detail is empty.
    return m_masterSource && m_master && followsMaster() && m_master->active() && linkField() >= 0;
}

// The master's field is looked up by name once per version of its fields,
// not on every move.
bool Dataset::masterKey(qint64* key, bool* hasRow) const
{
    *hasRow = m_master->recNo() >= 0;
    // False with *hasRow false means the master has no current row; false with *hasRow true means
    // its key is null or no whole number.
    if (!*hasRow)
        return false;
    if (m_masterFieldVersion != m_master->m_fieldsVersion) {
        m_masterField = m_master->fieldIndex(m_masterFields.section(QLatin1Char(';'), 0, 0).trimmed());
        m_masterFieldVersion = m_master->m_fieldsVersion;
    }
    const int f = m_masterField;
    if (f < 0)
        fail(QStringLiteral("Master field '%1' not found").arg(m_masterFields));
    // Numeric keys are read straight from the master's store. Text goes through toKey(), so "12"
    // links to detail rows with 12.
    if (m_master->m_fields[f].type != FieldType::Text)
        return m_master->m_store.integerKey(m_master->storeRow(), f, key);
    return toKey(m_master->value(f), key);
}

void Dataset::buildIndex()
{
    m_index.clear();
    // Deleted rows may be indexed too; selectRows() takes them out.
    if (m_linkField >= 0)
        m_index.build(m_store, m_linkField);
}

void Dataset::selectAllRows()
{
    m_visible.clear();
    m_visible.reserve(std::size_t(m_store.rowCount()));
    for (int r = 0; r < m_store.rowCount(); ++r)
        if (!m_deleted[r] && (!m_rowFilter || m_rowFilter(r)))
            m_visible.push_back(r);
}

void Dataset::setRowFilter(std::function<bool(int heldRow)> accept)
{
    if (m_active)
        postPending(); // as a move does: a failure leaves rows and filter as they were
    m_rowFilter = std::move(accept);
    if (m_active)
        selectRows();
}

// The rows for the master's key come straight from the index: no query and
// no scan of the detail's rows per master move.
void Dataset::selectRows()
{
    if (!linkActive()) {
        selectAllRows();
    } else {
        qint64 key = 0;
        bool hasRow = false;
        // Stays empty when the master has no usable key, so no unrelated rows appear under it.
        m_visible.clear();
        if (masterKey(&key, &hasRow)) {
            m_index.rowsOf(key, m_visible);
            std::erase_if(m_visible, [this](int row) { return m_deleted[row]; });
        }
    }
    m_current = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
    emit rowsReset();
    // Emitted directly, as setCurrent() stays silent when the position is 0 before and after,
    // although another row now stands there and the details must follow.
    emit currentChanged(m_current);
}

void Dataset::postPending()
{
    postDetails();
    // A new row nobody typed into is dropped, not stored as an empty line.
    if (m_state == State::Insert && !m_modified)
        cancel();
    else
        post();
}

void Dataset::postDetails()
{
    for (const QPointer<Dataset>& detail : std::as_const(m_details))
        if (detail && detail->m_active && detail->followsMaster())
            detail->postPending();
}

void Dataset::attachMaster()
{
    // Without this a former source or master would go on moving this dataset.
    for (const auto& c : m_masterConnections)
        disconnect(c);
    m_masterConnections.clear();
    if (m_master)
        m_master->m_details.removeAll(this);
    m_master = m_masterSource ? m_masterSource->dataSet() : nullptr;
    // Needed even if the field name is unchanged: another master may have the same version number
    // with its fields in a different order.
    m_masterFieldVersion = -1;
    if (m_masterSource)
        m_masterConnections << connect(m_masterSource, &DataSource::dataSetChanged, this, [this] {
            attachMaster();
            onMasterChanged();
        });
    if (m_master) {
        m_master->m_details.append(this);
        // Closing emits a move to no row too, so this one signal covers every case.
        m_masterConnections << connect(m_master, &Dataset::currentChanged, this, &Dataset::onMasterChanged);
    }
}

// Runs inside the master's signal, where nothing may throw. Every move of the
// master has asked its details to write their changes first, so normally
// nothing is pending here; if something still is, the detail keeps its rows
// and its change rather than lose the change or throw through the signal.
void Dataset::onMasterChanged()
{
    if (!m_active || !followsMaster())
        return;
    if (m_state != State::Browse) {
        try {
            post();
        } catch (const DatabaseError& e) {
            qWarning("%s", e.what());
            return;
        }
    }
    try {
        // The currentChanged this emits reaches the details of this dataset, so a chain of links
        // is selected level by level.
        selectRows();
    } catch (const DatabaseError& e) {
        qWarning("%s", e.what());
    }
}
