#pragma once
// A throwaway shop: configuration and demo stores in a temporary folder (or
// a database of its own on the test's PostgreSQL server), with the
// configuration folder pointed there so the program reads it as its own.
#include "DemoSetup.h"
#include "Settings.h"
#include "TestBackend.h"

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
        if (TestBackend::onServer())
            pointAtServer();
        DemoSetup::fillStores(*settings);
    }
    QString gamesRoot() const { return m_dir.filePath(QStringLiteral("games")); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    std::unique_ptr<Settings> settings;

private:
    // Server, port, user and password are libpq's from the environment, as a
    // shop's .pgpass or service file would give them.
    void pointAtServer()
    {
        const ConnectionParams store = TestBackend::freshStore(m_dir.path(), QString());
        settings->setValue(QLatin1String(Settings::DatabaseDriver), store.driver);
        settings->setValue(QLatin1String(Settings::DatabaseName), store.database);
        settings->setValue(QLatin1String(Settings::CarStoreSchema), QStringLiteral("kolvatur"));
        settings->sync();
    }

    QTemporaryDir m_dir;
};
