#pragma once
// Which clients a quick-find text finds: a fragment of a first name or
// surname, of either phone, or of one of the client's cars' VINs. Everything
// is folded once when the index is built, into one long text per kind, so a
// keystroke costs a few plain substring scans and no allocation per client;
// each kind is scanned only when the text could be one (no digits in names,
// VIN characters only for a VIN).
// No widgets and no database: the caller feeds it the rows it already holds.
#include <QHash>
#include <QString>
#include <array>
#include <string>
#include <string_view>
#include <vector>

class QuickFind {
public:
    // Phone digits without spaces, brackets, dashes or a leading +7 / 8 trunk
    // prefix, so every spelling of one number gives the same key.
    static QString phoneKey(const QString& text);
    // Lower case with "ё" as "е": how names are compared.
    static QString foldName(const QString& text);
    // A text with nothing to find in it: the list shows unfiltered.
    static bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

    // Fewest digits of a phone fragment, and fewest characters of a VIN fragment.
    static constexpr int MinPhoneDigits = 4;
    static constexpr int MinVinChars = 4;

    void clear();
    void reserve(int clients, int cars);
    // Clients are numbered from 0 in the order they are added; cars find
    // their client by its key. Fixed-width padding is ignored.
    void addClient(qint64 key, const QString& name, const QString& surname, const QString& phone, const QString& phone2);
    void addCar(qint64 owner, const QString& vin);
    int clientCount() const { return m_clients; }

    // One flag per client, in the order added: whether `text` finds it.
    std::vector<char> find(const QString& text) const;

private:
    // Entries joined by a separator that no folded text holds, as UTF-8 (so
    // a match always starts on a character); each entry knows its client, so
    // a hit at any offset maps back to one client.
    struct Haystack {
        std::string text;
        std::vector<int> starts;
        std::vector<int> clients;
        std::array<std::size_t, 256> byteCount{}; // how often each byte stands in text
        void add(int client, std::string_view entry);
        void mark(std::string_view needle, std::vector<char>& hits) const;
        void clear();
    };

    int m_clients = 0;
    QHash<qint64, int> m_clientOfKey;
    Haystack m_names;
    Haystack m_phones;
    Haystack m_vins;
};
