#pragma once
// The data module: the shop database and car store connections, every
// dataset the windows use, and the data sources that bind them. It holds no
// logic of its own; creating it connects and opens the datasets shown at start.
#include "Connection.h"
#include "DataSource.h"
#include "Dataset.h"
#include "ShopStatements.h"

#include <QObject>
#include <memory>

class Settings;
class SnapshotPreload;
class StoreInUse;

class TDataModule3 : public QObject {
    Q_OBJECT
public:
    // Synchronous: the start-up datasets are open when the constructor returns.
    // Background: their rows are read on worker threads; finishLoading() opens them.
    enum class Loading { Synchronous, Background };
    // Connects both existing stores and opens the start-up datasets; throws
    // DatabaseError when either store is missing or out of reach.
    explicit TDataModule3(const Settings& settings, QObject* parent = nullptr, Loading loading = Loading::Synchronous);
    ~TDataModule3() override;

    // Writes every change still pending in a dataset; throws on the first one
    // that cannot be written, which stays pending.
    void postPendingChanges();

    // The background read of the start-up datasets (null when loaded synchronously);
    // its finished() signal comes on the window thread.
    SnapshotPreload* preload() const { return m_preload; }
    // Opens the start-up datasets with the rows read in the background, waiting
    // for the read if need be; throws DatabaseError when a read failed.
    void finishLoading();

    Connection* ADOConnection1;
    Connection* kolvatur; // the car store ("database alias")

    Dataset* ADOQuery1;
    Dataset* ADOQuery2;
    Dataset* ADOQuery3;
    Dataset* ADOQuery4;
    Dataset* ADOQuery5;
    Dataset* ADOQuery6;
    Dataset* ADOQuery7;
    Dataset* ADOQuery8;
    Dataset* ADOQuery9;
    Dataset* ADOTable1;
    Dataset* ADOTable2;
    Dataset* ADOTable3;
    Dataset* ADOTable4;
    Dataset* Table1;
    Dataset* Query1;
    Dataset* Query2;

    DataSource* DataSource1;
    DataSource* DataSource2;
    DataSource* DataSource3;
    DataSource* DataSource4;
    DataSource* DataSource5;
    DataSource* DataSource6;
    DataSource* DataSource7;
    DataSource* DataSource8;
    DataSource* DataSource9;

private:
    void createDatasets();
    void createDataSources();
    void linkDetails();
    void openAtLoad();
    QList<Dataset*> openedAtLoad() const;
    Dataset* statement(const QString& name, Connection* connection, ShopStatement which);
    Dataset* table(const QString& name, Connection* connection, const QString& tableName);

    SnapshotPreload* m_preload = nullptr;
    // Tells a restore that this program has the shop's store open.
    std::unique_ptr<StoreInUse> m_inUse;
};

extern TDataModule3* DataModule3;

// Every audited change names the workstation in the log, whose column
// refuses a longer name; a server keeps the first 63 bytes of a client's name.
namespace WorkstationName {
inline constexpr int serverBytes = 63;
int maxCharacters();
bool fits(const QString& name, const QString& driver);
}

// Connection settings of both stores as the configuration gives them.
ConnectionParams shopStoreParams(const Settings& settings);
ConnectionParams carStoreParams(const Settings& settings);
