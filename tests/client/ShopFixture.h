#pragma once
// A throwaway shop: configuration and demo stores in a temporary folder, with
// the configuration folder pointed there so the program reads it as its own.
#include "DemoSetup.h"
#include "Settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

class ShopFixture {
public:
    ShopFixture()
    {
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        settings = std::make_unique<Settings>();
        DemoSetup::writeConfig(*settings, m_dir.filePath(QStringLiteral("data")), gamesRoot());
        DemoSetup::fillStores(*settings);
    }
    QString gamesRoot() const { return m_dir.filePath(QStringLiteral("games")); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    std::unique_ptr<Settings> settings;

private:
    QTemporaryDir m_dir;
};
