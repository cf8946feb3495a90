#include "BrowserAddress.h"

#include <QRegularExpression>

namespace {
// Schemes whose addresses browsers read with either slash; in others a
// backslash is an ordinary character.
bool isWebScheme(const QString& scheme)
{
    static const QStringList schemes{"http", "https", "ftp", "ws", "wss", "file"};
    return schemes.contains(scheme.toLower());
}

QString schemeOf(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}
}

QUrl BrowserAddress::toUrl(const QString& text)
{
    if (!isWebScheme(schemeOf(text)))
        return QUrl(text);
    // Only host and path: a backslash in the query or fragment is data.
    qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (end < 0)
        end = text.size();
    QString address = text;
    for (qsizetype i = 0; i < end; ++i)
        if (address[i] == QLatin1Char('\\'))
            address[i] = QLatin1Char('/');
    return QUrl(address);
}

QString BrowserAddress::refusal(const QString& text)
{
    const QUrl url = toUrl(text);
    if (!url.isValid())
        return QStringLiteral("Неверный адрес «%1»: %2").arg(text, url.errorString());
    if (url.isRelative())
        return QStringLiteral("В адресе «%1» не указан протокол, например http://").arg(text);
    if (url.host().isEmpty() && isWebScheme(url.scheme()) && url.scheme() != QLatin1String("file"))
        return QStringLiteral("В адресе «%1» не указан сервер").arg(text);
    return {};
}
