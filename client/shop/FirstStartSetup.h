#pragma once
// A first start without a configuration: the shop the user chose (a new one on
// this computer, the demo, or one on a PostgreSQL server) made ready in one
// step, the configuration written last, and nothing left behind on failure.
#include "ServerLogin.h"

#include <QString>

// What the first-start dialog asked for.
struct FirstStartChoice {
    enum class Store { NewShop, Demo, Server };
    Store store = Store::NewShop;
    ServerLogin login; // Server only
    QString editPassword; // not for the demo, which keeps its own
    QString editPasswordAgain;
};

class FirstStartSetup {
public:
    // configPath: the Kolvatur.ini to write; dataFolder: where this computer's stores go.
    FirstStartSetup(QString configPath, QString dataFolder);

    // The user's data folder, where the demo keeps its stores too.
    static QString defaultDataFolder();
    QString dataFolder() const { return m_dataFolder; }

    // Empty when the choice can be set up, otherwise what to correct.
    static QString refusal(const FirstStartChoice& choice);
    // Creates the stores as "kolvatur-admin init" / "init-demo" do, keeps the
    // server password in the password file and writes the configuration.
    // Throws std::runtime_error with the words to show; it then leaves no
    // configuration, store, password line or folder of its own behind.
    void run(const FirstStartChoice& choice);

private:
    QString m_configPath;
    QString m_dataFolder;
};
