/*
 * Checks a VIN offline and words the doubts for the clerk. problems() trims and upper-cases the
 * text, tests length and characters, and compares the check digit only when the form is right and
 * the first character calls for one. maker() looks up the first three characters in a table loaded
 * on first use. Nothing here rejects a VIN: question() joins the problems into one prompt.
 */
#include "VinCheck.h"

#include <QFile>
#include <QHash>
#include <QTextStream>
#include <array>

namespace {
constexpr int VinLength = 17;

// The table of makers is read once, from the copy compiled into the program.
const QHash<QString, QString>& makers()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        QFile file(QStringLiteral(":/data/wmi.csv"));
        // If the table cannot be opened it stays empty for the whole run, and maker() then returns
        // an empty string.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return t;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            // A usable line has its comma right after three characters, as in "ABC,Name": left(3)
            // is the key and mid(4) the name.
            const qsizetype comma = line.indexOf(u',');
            if (line.startsWith(u'#') || comma != 3)
                continue;
            t.insert(line.left(3).toUpper(), line.mid(4).trimmed());
        }
        return t;
    }();
    return table;
}

bool isLatinOrDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
}

// ISO 3779 transliteration of a letter to its value; digits are their own.
int valueOf(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    static constexpr std::array<int, 26> letters = {1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 0, 7, 0, 9, 2, 3, 4, 5, 6, 7, 8, 9};
    // The caller must have checked the character with isLatinOrDigit(), since anything outside A
    // to Z would index past the array. I, O and Q count as 0.
    return letters[std::size_t(c.unicode() - u'A')];
}
}

QStringList VinCheck::problems(const QString& vin)
{
    const QString v = vin.trimmed().toUpper();
    QStringList found;
    if (v.size() != VinLength)
        found << QStringLiteral("В VIN 17 знаков, а введено %1.").arg(v.size());
    bool foreign = false;
    QString forbidden;
    for (QChar c : v) {
        if (!isLatinOrDigit(c))
            foreign = true;
        else if ((c == u'I' || c == u'O' || c == u'Q') && !forbidden.contains(c))
            forbidden += c;
    }
    if (foreign)
        found << QStringLiteral("В VIN бывают только латинские буквы и цифры.");
    if (!forbidden.isEmpty())
        found << QStringLiteral("В VIN не бывает букв I, O и Q, а здесь есть %1.").arg(forbidden);
    // An empty list proves there are 17 characters, so at(8) exists.
    if (found.isEmpty() && carriesCheckDigit(v) && checkDigit(v) != v.at(8))
        found << QStringLiteral("Контрольный знак (9-й) не сходится: по остальным знакам должен быть %1.").arg(checkDigit(v));
    return found;
}

QString VinCheck::maker(const QString& vin)
{
    const QString v = vin.trimmed().toUpper();
    return v.size() < 3 ? QString() : makers().value(v.left(3));
}

// United States (1, 4, 5), Canada (2) and Mexico (3).
bool VinCheck::carriesCheckDigit(const QString& vin)
{
    const QString v = vin.trimmed();
    return !v.isEmpty() && v.at(0) >= u'1' && v.at(0) <= u'5';
}

QChar VinCheck::checkDigit(const QString& vin)
{
    // The ninth weight is 0, so the check digit does not affect its own calculation.
    static constexpr std::array<int, VinLength> weights = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
    const QString v = vin.trimmed().toUpper();
    int sum = 0;
    for (int i = 0; i < VinLength && i < v.size(); ++i)
        if (isLatinOrDigit(v.at(i)))
            sum += valueOf(v.at(i)) * weights[std::size_t(i)];
    // Seventeen ones add up to 89, and 89 % 11 is 1, which matches their ninth character. A
    // remainder of 10 has no single digit and is written X.
    const int rest = sum % 11;
    return rest == 10 ? QChar(u'X') : QChar(u'0' + rest);
}

QString VinCheck::question(const QStringList& problems)
{
    return problems.join(u' ') + QStringLiteral(" Всё равно сохранить?");
}
