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
    const QString scheme = schemeOf(text);
    if (!isWebScheme(scheme))
        return QUrl(text);
    // Only host and path: a backslash in the query or fragment is data.
    qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (end < 0)
        end = text.size();
    QString address = text.left(end).replace(QLatin1Char('\\'), QLatin1Char('/')) + text.mid(end);
    if (scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return QUrl(address);
    // Any run of slashes after a web scheme stands for the "//" before the host.
    qsizetype host = scheme.size() + 1;
    while (host < end && address[host] == QLatin1Char('/'))
        ++host;
    return QUrl(address.left(scheme.size() + 1) + QLatin1String("//") + address.mid(host));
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
