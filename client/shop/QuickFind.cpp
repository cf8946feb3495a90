#include "QuickFind.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
// Never part of a folded name, a phone's digits or a VIN.
constexpr char Separator = '\x1f';

std::string digitsOf(QStringView text)
{
    std::string digits;
    digits.reserve(std::size_t(text.size()));
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += char(c.unicode());
    return digits;
}

// Only digits and the separators people write numbers with.
bool looksLikePhone(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u' ' || c == u'(' || c == u')' || c == u'-' || c == u'+';
    });
}

bool hasDigit(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool looksLikeVin(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    });
}

QStringView trimmedEnd(QStringView text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

// The key of a phone from its digits: the trunk prefix (+7, or 7 or 8 of an
// eleven-digit number) dropped.
std::string keyOf(QStringView text, std::string digits)
{
    if (text.trimmed().startsWith(QLatin1String("+7")))
        digits.erase(0, 1);
    else if (digits.size() == 11 && (digits.front() == '8' || digits.front() == '7'))
        digits.erase(0, 1);
    return digits;
}
}

QString QuickFind::phoneKey(const QString& text)
{
    return QString::fromStdString(keyOf(text, digitsOf(text)));
}

QString QuickFind::foldName(const QString& text)
{
    QString folded = text.toLower();
    folded.replace(u'ё', u'е');
    return folded;
}

void QuickFind::Haystack::add(int client, std::string_view entry)
{
    if (entry.empty())
        return;
    starts.push_back(int(text.size()));
    clients.push_back(client);
    text += entry;
    text += Separator;
    for (char c : entry)
        ++byteCount[std::uint8_t(c)];
}

// The scan jumps (memchr) from one place of the needle's rarest byte to the
// next: first bytes of Cyrillic letters or digits stand everywhere, the rarest
// byte seldom. Each hit marks its entry's client, then the scan goes on from
// the next entry, so one client's entry is never counted twice.
void QuickFind::Haystack::mark(std::string_view needle, std::vector<char>& hits) const
{
    if (needle.empty() || needle.size() > text.size())
        return;
    std::size_t anchor = 0;
    for (std::size_t i = 1; i < needle.size(); ++i)
        if (byteCount[std::uint8_t(needle[i])] < byteCount[std::uint8_t(needle[anchor])])
            anchor = i;
    const char* const begin = text.data();
    const char* const last = begin + (text.size() - needle.size()) + anchor; // the anchor's last possible place
    const char* p = begin + anchor;
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, needle[anchor], std::size_t(last - p) + 1));
        if (!p)
            return;
        const char* start = p - anchor;
        if (std::memcmp(start, needle.data(), needle.size()) != 0) {
            ++p;
            continue;
        }
        const int pos = int(start - begin);
        const auto entry = std::size_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin() - 1);
        hits[std::size_t(clients[entry])] = 1;
        if (entry + 1 >= starts.size())
            return;
        p = begin + starts[entry + 1] + anchor;
    }
}

void QuickFind::Haystack::clear()
{
    text.clear();
    starts.clear();
    clients.clear();
    byteCount.fill(0);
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
    m_clientOfKey.reserve(clients);
    m_names.text.reserve(std::size_t(clients) * 32);
    m_phones.text.reserve(std::size_t(clients) * 18);
    m_vins.text.reserve(std::size_t(cars) * 18);
}

void QuickFind::addClient(qint64 key, const QString& name, const QString& surname, const QString& phone, const QString& phone2)
{
    const int client = m_clients++;
    m_clientOfKey.insert(key, client);
    m_names.add(client, foldName(trimmedEnd(name).toString()).toStdString());
    m_names.add(client, foldName(trimmedEnd(surname).toString()).toStdString());
    // The digits as stored and, for a whole number stored without its trunk
    // 8, the number behind an 8: both hold the key, so a fragment typed in
    // any of the spellings finds the number.
    for (const QString& p : {phone, phone2}) {
        const std::string digits = digitsOf(p);
        const std::string key = keyOf(p, digits);
        m_phones.add(client, digits);
        const std::string domestic = '8' + key;
        if ((key != digits || key.size() == 10) && domestic != digits)
            m_phones.add(client, domestic);
    }
}

void QuickFind::addCar(qint64 owner, const QString& vin)
{
    const auto it = m_clientOfKey.constFind(owner);
    if (it != m_clientOfKey.constEnd())
        m_vins.add(*it, trimmedEnd(vin).toString().toUpper().toStdString());
}

std::vector<char> QuickFind::find(const QString& text) const
{
    std::vector<char> hits(std::size_t(m_clients), 0);
    const QString needle = text.trimmed();
    if (needle.isEmpty() || needle.contains(QLatin1Char(Separator)))
        return hits;
    if (!hasDigit(needle))
        m_names.mark(foldName(needle).toStdString(), hits);
    if (looksLikePhone(needle)) {
        const std::string digits = digitsOf(needle);
        const std::string key = keyOf(needle, digits);
        if (key.size() >= std::size_t(MinPhoneDigits))
            m_phones.mark(key, hits);
        // "+7 (904" also reaches the numbers stored as "8904…".
        if (key != digits && key.size() + 1 >= std::size_t(MinPhoneDigits))
            m_phones.mark('8' + key, hits);
    }
    if (needle.size() >= MinVinChars && looksLikeVin(needle))
        m_vins.mark(needle.toUpper().toStdString(), hits);
    return hits;
}
