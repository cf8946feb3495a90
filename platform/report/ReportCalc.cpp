/*
 * Evaluates arithmetic text by recursive descent and formats the result as money. money() calls
 * evaluate(), which runs a Parser: sum() combines products, product() combines factors, and
 * factor() reads a minus, a bracketed sum or a number, so * and / bind tighter than + and -. The
 * levels share one position, m_pos, and a missing value at any level passes up and ends the
 * evaluation.
 */
#include "ReportCalc.h"

#include <QLocale>
#include <cmath>

namespace {
bool isSpace(QChar c)
{
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

bool isNumberChar(QChar c)
{
    return c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.') || isSpace(c);
}

// A number as the locale writes it (group separators included), as C writes
// it, or with a decimal comma: a prepayment is typed by hand.
std::optional<double> toNumber(QString text)
{
    text.removeIf([](QChar c) { return isSpace(c); });
    // Makes "5+" equal 5. factor() also gets here on a character it does not know, without moving;
    // for "abc" the value is 0, but parse() then finds text left over and rejects it.
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    // The order settles ambiguous text: "1,234" is 1234 where the locale groups with commas, and
    // 1.234 where the comma is its decimal sign.
    double v = QLocale().toDouble(text, &ok);
    if (!ok)
        v = QLocale::c().toDouble(text, &ok);
    if (!ok)
        v = QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    std::optional<double> parse()
    {
        const auto v = sum();
        skipSpaces();
        return (v && m_pos == m_text.size()) ? v : std::nullopt;
    }

private:
    std::optional<double> sum()
    {
        auto v = product();
        // A loop, not recursion on the right side, keeps the order left to right: 10-4-3 is 3, not
        // 9.
        while (v && (peek() == QLatin1Char('+') || peek() == QLatin1Char('-'))) {
            const QChar op = m_text[m_pos++];
            const auto rhs = product();
            if (!rhs)
                return std::nullopt;
            v = op == QLatin1Char('+') ? *v + *rhs : *v - *rhs;
        }
        return v;
    }

    std::optional<double> product()
    {
        auto v = factor();
        while (v && (peek() == QLatin1Char('*') || peek() == QLatin1Char('/'))) {
            const QChar op = m_text[m_pos++];
            const auto rhs = factor();
            // An empty divisor counts as 0, so "8/" is refused just as "8/0" is.
            if (!rhs || (op == QLatin1Char('/') && *rhs == 0.0))
                return std::nullopt;
            v = op == QLatin1Char('*') ? *v * *rhs : *v / *rhs;
        }
        return v;
    }

    std::optional<double> factor()
    {
        const QChar c = peek();
        // Calls itself, so signs may repeat or follow an operator: "--5" is 5 and "2*-3" is -6.
        if (c == QLatin1Char('-')) {
            ++m_pos;
            const auto v = factor();
            return v ? std::optional<double>(-*v) : std::nullopt;
        }
        if (c == QLatin1Char('(')) {
            ++m_pos;
            const auto v = sum();
            if (!v || peek() != QLatin1Char(')'))
                return std::nullopt;
            ++m_pos;
            return v;
        }
        // Spaces belong to the number: the locale may group digits with them.
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isNumberChar(m_text[m_pos]))
            ++m_pos;
        return toNumber(m_text.mid(start, m_pos - start));
    }

    // Moves m_pos past spaces first, so a caller's m_text[m_pos++] takes the very character seen
    // here. At the end it gives a null character, which matches no operator or bracket, so an
    // unclosed "(" fails.
    QChar peek()
    {
        skipSpaces();
        return m_pos < m_text.size() ? m_text[m_pos] : QChar();
    }

    void skipSpaces()
    {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }

    QString m_text;
    qsizetype m_pos = 0;
};
}

std::optional<double> ReportCalc::evaluate(const QString& expression)
{
    // Without this test a blank text would count as an empty operand and give 0, and money() would
    // print a zero instead of nothing.
    if (expression.trimmed().isEmpty())
        return std::nullopt;
    const auto v = Parser(expression).parse();
    // Large operands can overflow to infinity, which counts as no value.
    return (v && std::isfinite(*v)) ? v : std::nullopt;
}

QString ReportCalc::money(const QString& expression)
{
    const auto v = evaluate(expression);
    if (!v)
        return QString();
    // A paper never shows "-0,00": what rounds to nothing is zero.
    const double kopecks = std::round(*v * 100.0);
    // -0.004 becomes -0.4 and rounds to -0.0, which compares equal to 0.0 and so is replaced by
    // the plain zero.
    return QLocale().toString(kopecks == 0.0 ? 0.0 : kopecks / 100.0, 'f', 2);
}
