#include "ReportTemplate.h"

#include "ReportCalc.h"
#include "ReportError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <kainjow/mustache.hpp>

namespace mstch = kainjow::mustache;

namespace {
QString fullPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Makes one object per row, keyed by field name, with two extra tags: _number counts from 1, and
// _current is true only for the row at rows.current. No rows give an empty list, so the
// connection's section prints nothing.
mstch::data rowsData(const ReportConnection::Rows& rows)
{
    mstch::data list{mstch::data::type::list};
    for (int r = 0; r < rows.values.size(); ++r) {
        mstch::data row;
        for (int f = 0; f < rows.fields.size(); ++f)
            row.set(rows.fields[f].toStdString(), rows.values[r][f].toStdString());
        row.set("_number", std::to_string(r + 1));
        row.set("_current", r == rows.current ? mstch::data::type::bool_true : mstch::data::type::bool_false);
        list.push_back(row);
    }
    return list;
}

// {{#calc}}{{Kol}} * {{cena}}{{/calc}}: the inner text is rendered in place,
// then evaluated and shown as money.
mstch::data calcLambda()
{
    return mstch::lambda2{[](const std::string& text, const mstch::renderer& render) {
        return ReportCalc::money(QString::fromStdString(render(text))).toStdString();
    }};
}

// {{#money}}{{opl}}{{/money}}: the inner text rendered; a number shows as
// money, as calc shows it, anything else as it is: a prepayment typed in
// words still reaches the paper.
mstch::data moneyLambda()
{
    return mstch::lambda2{[](const std::string& text, const mstch::renderer& render) {
        const std::string rendered = render(text);
        const QString money = ReportCalc::money(QString::fromStdString(rendered));
        return money.isEmpty() ? rendered : money.toStdString();
    }};
}

// {{#positive}}{{opl}} - {{total}} ? <tr>...</tr>{{/positive}}: the text after
// the first "?" is shown only when the expression before it is above zero
// (notPositive: only when it is not, or is no number), so a row can depend on
// the sign of a computed amount, such as an overpayment.
mstch::data signLambda(bool whenPositive)
{
    return mstch::lambda2{[whenPositive](const std::string& text, const mstch::renderer& render) {
        // The mark is looked for in the raw text, before any tag is filled in, so a question mark
        // inside a field's value cannot split the section. Without a mark the section prints
        // nothing. With 1200 - 1000 before the mark the amount is 200, so positive prints the rest
        // and notPositive prints nothing.
        const auto mark = text.find('?');
        if (mark == std::string::npos)
            return std::string();
        const auto v = ReportCalc::evaluate(QString::fromStdString(render(text.substr(0, mark))));
        const bool positive = v && *v >= 0.005; // money: below a kopeck is zero
        return positive == whenPositive ? render(text.substr(mark + 1)) : std::string();
    }};
}
}

ReportTemplate ReportTemplate::load(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw ReportError(QStringLiteral("The report project file %1 does not exist").arg(fullPath(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("The report project file %1 cannot be read: %2").arg(fullPath(path), file.errorString()));
    ReportTemplate t(path, QString::fromUtf8(file.readAll()));
    const mstch::mustache check(t.m_text.toStdString());
    if (!check.is_valid())
        t.failAt(check.error_message());
    return t;
}

bool ReportTemplate::mentions(const QString& name) const
{
    // A plain, case-sensitive substring search: a name that occurs inside a longer word or in the
    // page's ordinary text also counts, which costs at most a needless read of that connection.
    return m_text.contains(name);
}

// The engine reports "... at <byte offset>"; a person wants line and column.
void ReportTemplate::failAt(const std::string& engineMessage) const
{
    const QString message = QString::fromStdString(engineMessage);
    const auto match = QRegularExpression(QStringLiteral(" at (\\d+)$")).match(message);
    if (!match.hasMatch())
        throw ReportError(QStringLiteral("The report project file %1 is not a valid template: %2").arg(fullPath(m_path), message));
    fail(match.captured(1).toULongLong(), message.left(match.capturedStart()));
}

void ReportTemplate::fail(std::size_t bytePosition, const QString& message) const
{
    const QByteArray bytes = m_text.toUtf8().left(qsizetype(bytePosition));
    const qsizetype lineStart = bytes.lastIndexOf('\n') + 1;
    const int line = int(bytes.count('\n')) + 1;
    const int column = int(QString::fromUtf8(bytes.mid(lineStart)).size()) + 1;
    throw ReportError(QStringLiteral("The report project file %1 is not a valid template: line %2, column %3: %4")
                          .arg(fullPath(m_path))
                          .arg(line)
                          .arg(column)
                          .arg(message));
}

QString ReportTemplate::render(const QHash<QString, ReportConnection::Rows>& connections,
                               const QHash<QString, QString>& params) const
{
    mstch::data context;
    context.set("today", QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString());
    context.set("calc", calcLambda());
    context.set("money", moneyLambda());
    context.set("positive", signLambda(true));
    context.set("notPositive", signLambda(false));
    for (auto it = connections.constBegin(); it != connections.constEnd(); ++it)
        context.set(it.key().toStdString(), rowsData(it.value()));
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        context.set(it.key().toStdString(), it.value().toStdString());
    mstch::mustache page(m_text.toStdString());
    const std::string html = page.render(context);
    if (!page.is_valid())
        failAt(page.error_message());
    return QString::fromStdString(html);
}
