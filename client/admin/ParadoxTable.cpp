#include "ParadoxTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <thread>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

extern "C" {
#include <paradox.h>
}

namespace {
// pxlib reports through a callback; the last message explains a failed call.
void remember(pxdoc_t*, int, const char* message, void* lastMessage)
{
    *static_cast<QString*>(lastMessage) = QString::fromLocal8Bit(message);
}

ParadoxTable::Kind kindOf(char type)
{
    switch (type) {
    case pxfAlpha:
        return ParadoxTable::Kind::Text;
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
    case pxfNumber:
    case pxfCurrency:
        return ParadoxTable::Kind::Number;
    default:
        return ParadoxTable::Kind::Other;
    }
}

// pxlib hands these types out as numbers; every other as a string it allocated.
bool isNumeric(int type)
{
    switch (type) {
    case pxfShort:
    case pxfLong:
    case pxfDate:
    case pxfTime:
    case pxfLogical:
    case pxfAutoInc:
    case pxfTimestamp:
    case pxfNumber:
    case pxfCurrency:
        return true;
    default:
        return false;
    }
}

bool isDouble(int type)
{
    return type == pxfNumber || type == pxfCurrency || type == pxfTimestamp;
}

void freeRecord(pxdoc_t* doc, pxval_t** values, const QList<ParadoxTable::Field>& fields)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (!values[i])
            continue;
        if (!values[i]->isnull && !isNumeric(fields[i].type))
            doc->free(doc, values[i]->value.str.val);
        doc->free(doc, values[i]);
    }
    doc->free(doc, values);
}
}

namespace {
// Why the header cannot be a Paradox table's; empty when it may be. Each
// field takes two bytes of the header after its first 0x58 bytes: a field
// count beyond that is damage, which pxlib would try to read.
QString headerDamage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {}; // pxlib says why
    const QByteArray head = file.read(0x58);
    if (head.size() < 0x58)
        return QStringLiteral("its header is damaged (the file ends within it)");
    auto word = [&](int at) { return int(uchar(head[at])) | int(uchar(head[at + 1])) << 8; };
    const int headerSize = word(0x02);
    const int fields = word(0x21);
    if (0x58 + 2 * fields > headerSize)
        return QStringLiteral("its header is damaged (%1 fields do not fit its %2 bytes)").arg(fields).arg(headerSize);
    return {};
}

// Other damaged headers (the encryption words set) keep pxlib busy for ever
// or crash it. The table is read first in a child process, which is
// stopped when it takes longer than a table that size can take. Returns
// false when the child did not finish or crashed.
bool readsInTime(const QByteArray& file)
{
#ifdef Q_OS_UNIX
    // pxlib reads many megabytes a second; the rest is the machine's load.
    const auto limit = std::chrono::seconds(5 + QFileInfo(QFile::decodeName(file)).size() / (1 << 20));
    const pid_t child = fork();
    if (child < 0)
        return true; // no child to try in: the table is read here as before
    if (child == 0) {
        pxdoc_t* doc = PX_new();
        if (!doc || PX_open_file(doc, file.constData()) < 0)
            _exit(1);
        for (int i = 0; i < PX_get_num_records(doc); ++i)
            if (!PX_retrieve_record(doc, i)) // the child's memory goes with it
                _exit(1);
        _exit(0);
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status);
#else
    Q_UNUSED(file);
    return true;
#endif
}
}

ParadoxTable::ParadoxTable(const QString& path) : m_path(QDir::toNativeSeparators(path))
{
    auto fail = [&](const QString& why) {
        throw ParadoxError(QStringLiteral("%1 cannot be read as a Paradox table: %2").arg(m_path, why).toStdString());
    };
    if (!QFile::exists(path))
        fail(QStringLiteral("there is no such file"));
    if (const QString damage = headerDamage(path); !damage.isEmpty())
        fail(damage);
    if (!readsInTime(QFile::encodeName(path)))
        fail(QStringLiteral("its header is damaged (pxlib does not finish reading it)"));
    m_doc = PX_new3(remember, nullptr, nullptr, nullptr, &m_lastMessage);
    if (!m_doc)
        fail(QStringLiteral("out of memory"));
    m_lastMessage.clear();
    if (PX_open_file(m_doc, QFile::encodeName(path).constData()) < 0) {
        PX_delete(m_doc);
        m_doc = nullptr;
        fail(m_lastMessage.isEmpty() ? QStringLiteral("not a Paradox table") : m_lastMessage);
    }
    const int count = PX_get_num_fields(m_doc);
    for (int i = 0; i < count; ++i) {
        const pxfield_t* f = PX_get_field(m_doc, i);
        m_fields.push_back({QString::fromLatin1(f->px_fname), kindOf(f->px_ftype), int(f->px_ftype)});
    }
    // Text is decoded here from the raw bytes rather than by pxlib's own
    // recoding, which gives an empty value for bytes it cannot convert: a
    // row with such text is reported instead of stored without it.
    m_codePage = m_doc->px_head->px_doscodepage;
    m_decoder = QStringDecoder(QByteArray("CP") + QByteArray::number(m_codePage));
    if (!m_decoder.isValid()) {
        PX_close(m_doc);
        PX_delete(m_doc);
        m_doc = nullptr;
        fail(QStringLiteral("its text is in code page %1, which cannot be read here").arg(m_codePage));
    }
}

ParadoxTable::~ParadoxTable()
{
    if (m_doc) {
        PX_close(m_doc);
        PX_delete(m_doc);
    }
}

int ParadoxTable::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ParadoxTable::recordCount() const
{
    return PX_get_num_records(m_doc);
}

QVariant ParadoxTable::textValue(const char* bytes, int length, const QString& field, QString* problem) const
{
    const QByteArray raw = QByteArray(bytes, length).left(qstrnlen(bytes, size_t(length)));
    m_decoder.resetState();
    const QString text = m_decoder.decode(raw);
    // A byte the code page leaves without a letter (0x98 in 1251) decodes to a
    // control character, which no clerk typed.
    const bool unassigned = std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (m_decoder.hasError() || unassigned) {
        *problem = QStringLiteral("%1 holds characters that code page %2 does not have").arg(field).arg(m_codePage);
        return {};
    }
    return text;
}

ParadoxTable::Record ParadoxTable::record(int index) const
{
    m_lastMessage.clear();
    pxval_t** values = PX_retrieve_record(m_doc, index);
    if (!values)
        throw ParadoxError(QStringLiteral("%1: record %2 cannot be read: %3").arg(m_path).arg(index + 1).arg(m_lastMessage).toStdString());
    Record r;
    for (int i = 0; i < m_fields.size(); ++i) {
        const pxval_t* v = values[i];
        if (v->isnull) {
            r.values << QVariant();
            continue;
        }
        switch (m_fields[i].kind) {
        case Kind::Number:
            r.values << (isDouble(m_fields[i].type) ? v->value.dval : double(v->value.lval));
            break;
        case Kind::Text:
            r.values << textValue(v->value.str.val, v->value.str.len, m_fields[i].name, &r.problem);
            break;
        case Kind::Other:
            r.values << QVariant();
            break;
        }
    }
    freeRecord(m_doc, values, m_fields);
    return r;
}
