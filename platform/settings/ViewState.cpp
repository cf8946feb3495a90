/*
 * Stores each column width under its own INI key, such as ColumnWidths/Form2/DBGrid6/Kol. Writing
 * builds that full key, while reading enters the grid's group and sees bare field names.
 */
#include "ViewState.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString group(const QString& grid)
{
    return QStringLiteral("ColumnWidths/") + grid;
}
}

QString ViewState::defaultPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("Kolvatur/ViewState.ini"));
}

ViewState::ViewState(const QString& path) : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

QHash<QString, int> ViewState::columnWidths(const QString& grid) const
{
    QHash<QString, int> widths;
    m_settings->beginGroup(group(grid));
    for (const QString& field : m_settings->childKeys()) {
        bool ok = false;
        // Text such as "12px" fails the conversion, and 0 or -5 fails the range test below.
        const int width = m_settings->value(field).toString().toInt(&ok);
        if (ok && width > 0)
            widths.insert(field, width);
    }
    // Without this, the next setColumnWidth would write its key inside this group.
    m_settings->endGroup();
    return widths;
}

void ViewState::setColumnWidth(const QString& grid, const QString& field, int width)
{
    m_settings->setValue(group(grid) + QLatin1Char('/') + field, width);
}
