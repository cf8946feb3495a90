/*
 * Finds clients by a fragment of a name, phone number or VIN as it is typed. Entries of each kind
 * are joined into one long string with a separator after each, so a search is a plain substring
 * scan, and a hit's position is mapped back to its client. Clients are numbered in the order they
 * are added, and find returns one flag per client in that order. A car is attached through its
 * owner's key, so clients must be added before their cars.
 */
#include "QuickFind.h"

#include <algorithm>

namespace {
// Never part of a folded name, a phone's digits or a VIN.
constexpr QChar Separator(u'\x1f');

QString digitsOf(QStringView text)
{
    QString digits;
    digits.reserve(text.size());
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

// Only digits and the separators people write numbers with.
bool looksLikePhone(QStringView text)
{
    // Also true for an empty text; find has returned before that case can reach it.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u' ' || c == u'(' || c == u')' || c == u'-' || c == u'+';
    });
}

QString trimmedEnd(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}
}

// Drops the country or trunk digit, so "+7 900 000-00-01", "8 900 000 00 01" and "79000000001" all
// give "9000000001". Without "+7" a leading 7 or 8 is removed only from exactly eleven digits,
// because in a shorter fragment it may belong to the number.
QString QuickFind::phoneKey(const QString& text)
{
    QString digits = digitsOf(text);
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("+7")))
        digits.remove(0, 1);
    else if (digits.size() == 11 && (digits.front() == u'8' || digits.front() == u'7'))
        digits.remove(0, 1);
    return digits;
}

QString QuickFind::foldName(const QString& text)
{
    QString folded = text.toLower();
    folded.replace(u'ё', u'е');
    return folded;
}

void QuickFind::Haystack::add(int client, const QString& entry)
{
    if (entry.isEmpty())
        return;
    // The offset is taken before the entry is appended, so starts only grows, as the binary search
    // in mark requires.
    starts.push_back(int(text.size()));
    clients.push_back(client);
    text += entry;
    text += Separator;
}

// Each hit marks its entry's client, then the scan goes on from the next
// entry: one client's entry is never counted twice.
void QuickFind::Haystack::mark(const QString& needle, std::vector<char>& hits) const
{
    // The needle must be neither empty nor contain the separator, so that each hit lies inside one
    // entry. find checks both.
    qsizetype pos = 0;
    while ((pos = text.indexOf(needle, pos)) >= 0) {
        // The last entry starting at or before the hit: with starts 0, 5 and 9, a hit at 6 gives
        // entry 1.
        const auto entry = std::upper_bound(starts.begin(), starts.end(), int(pos)) - starts.begin() - 1;
        hits[std::size_t(clients[std::size_t(entry)])] = 1;
        pos = std::size_t(entry) + 1 < starts.size() ? starts[std::size_t(entry) + 1] : text.size();
    }
}

void QuickFind::Haystack::clear()
{
    text.clear();
    starts.clear();
    clients.clear();
}

void QuickFind::clear()
{
    m_clients = 0;
    m_clientOfKey.clear();
    m_names.clear();
    m_phones.clear();
    m_vins.clear();
}

void QuickFind::reserve(int clients, int cars)
{
    // Estimates of the text per entry, separators included; longer entries merely make the strings
    // grow.
    m_clientOfKey.reserve(clients);
    m_names.text.reserve(qsizetype(clients) * 20);
    m_phones.text.reserve(qsizetype(clients) * 24);
    m_vins.text.reserve(qsizetype(cars) * 18);
}

void QuickFind::addClient(qint64 key, const QString& name, const QString& surname, const QString& phone, const QString& phone2)
{
    const int client = m_clients++;
    m_clientOfKey.insert(key, client);
    m_names.add(client, foldName(trimmedEnd(name)));
    m_names.add(client, foldName(trimmedEnd(surname)));
    // The digits as stored, the key and the key behind a trunk 8: a fragment
    // typed in any of the three spellings finds the number.
    for (const QString& p : {phone, phone2}) {
        const QString digits = digitsOf(p);
        const QString key = phoneKey(p);
        m_phones.add(client, digits);
        if (key != digits) {
            m_phones.add(client, key);
            // A number stored with a leading 8 already has this spelling in its digits.
            if (digits != QLatin1Char('8') + key)
                m_phones.add(client, QLatin1Char('8') + key);
        }
    }
}

void QuickFind::addCar(qint64 owner, const QString& vin)
{
    // A car whose owner is not among the clients is left out.
    const auto it = m_clientOfKey.constFind(owner);
    if (it != m_clientOfKey.constEnd())
        m_vins.add(*it, trimmedEnd(vin).toUpper());
}

std::vector<char> QuickFind::find(const QString& text) const
{
    std::vector<char> hits(std::size_t(m_clients), 0);
    const QString needle = text.trimmed();
    if (needle.isEmpty() || needle.contains(Separator))
        return hits;
    m_names.mark(foldName(needle), hits);
    if (looksLikePhone(needle)) {
        const QString key = phoneKey(needle);
        const QString digits = digitsOf(needle);
        // Shorter fragments are not searched, as they would match too many numbers.
        if (key.size() >= MinPhoneDigits)
            m_phones.mark(key, hits);
        // The digits as typed are tried too when they differ from the key: "+7900" searches for
        // both "900" and "7900", if long enough.
        if (digits != key && digits.size() >= MinPhoneDigits)
            m_phones.mark(digits, hits);
    }
    if (needle.size() >= MinVinChars)
        m_vins.mark(needle.toUpper(), hits);
    return hits;
}
