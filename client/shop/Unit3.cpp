/*
 * Turns the configuration into connection parameters for the shop store and the car store,
 * connects both, and builds the datasets and data sources the windows use. The constructor works
 * in a fixed order: parameters, the in-use mark, opening, datasets, sources, master-detail links,
 * then rows. Rows are either read at once or handed to a SnapshotPreload, and then finishLoading()
 * has to be called to open the datasets with them. A missing required value or an overlong
 * workstation name throws DatabaseError before either connection is opened.
 */
#include "Unit3.h"

#include "DatabaseError.h"
#include "Settings.h"
#include "ShopStatements.h"
#include "SnapshotPreload.h"
#include "StoreInUse.h"
#include "StoreSchema.h"

#include <QDir>

// The constructor does not set this pointer; whoever creates the module assigns it. The destructor
// resets it when it still points to the module being destroyed.
TDataModule3* DataModule3 = nullptr;

namespace {
QString required(const Settings& settings, const char* key)
{
    // An empty value throws, so callers can use the result without testing it again.
    const QString value = settings.value(QLatin1String(key));
    if (value.isEmpty())
        throw DatabaseError(QStringLiteral("DataModule3"),
                            QStringLiteral("The configuration %1 has no value for %2").arg(settings.path(), QLatin1String(key)));
    return value;
}

// Every audited change names the workstation in the log, whose column
// refuses a longer name: the change itself would then be refused. A server
// keeps the first 63 bytes of the name a client gives it, and logs those.
QString workstationOf(const Settings& settings, const QString& driver)
{
    const QString name = settings.value(QLatin1String(Settings::Workstation));
    // A name that does not fit is refused, not shortened, so the log never shows a name other than
    // the configured one.
    if (WorkstationName::fits(name, driver))
        return name;
    throw DatabaseError(QStringLiteral("DataModule3"),
                        QStringLiteral("The configuration %1 names the workstation (%2) \"%3\", %4 characters (%5 bytes); the audit log "
                                       "keeps at most %6 characters, and a server %7 bytes of them: shorten it")
                            .arg(settings.path(), QLatin1String(Settings::Workstation), name)
                            .arg(name.size())
                            .arg(name.toUtf8().size())
                            .arg(WorkstationName::maxCharacters())
                            .arg(WorkstationName::serverBytes));
}

QString driverOf(const Settings& settings)
{
    const QString driver = settings.value(QLatin1String(Settings::DatabaseDriver));
    // With no driver configured the stores are SQLite files, and the file path and car store
    // folder become the required settings.
    return driver.isEmpty() ? QStringLiteral("QSQLITE") : driver;
}
}

int WorkstationName::maxCharacters()
{
    // The limit is read from the schema's own column, so widening that column moves this check and
    // the error text with it.
    return StoreSchema::shop().textSize(QLatin1String(auditTableName), QStringLiteral("Workstation"));
}

bool WorkstationName::fits(const QString& name, const QString& driver)
{
    // On a server both limits hold, and they count differently: 40 Cyrillic letters are 40
    // characters but 80 bytes in UTF-8, so they fail the 63-byte limit even where the column has
    // room. A file store checks characters only.
    return name.size() <= maxCharacters() && (driver == QLatin1String("QSQLITE") || name.toUtf8().size() <= serverBytes);
}

ConnectionParams shopStoreParams(const Settings& settings)
{
    ConnectionParams p;
    p.driver = driverOf(settings);
    makeDialect(p.driver); // an unknown driver is named before anything else is asked
    p.workstation = workstationOf(settings, p.driver);
    if (p.driver == QLatin1String("QSQLITE")) {
        p.database = required(settings, Settings::DatabaseFile);
    } else {
        // Empty host, port or user: libpq's own defaults (PGHOST, the local socket ...).
        p.host = settings.value(QLatin1String(Settings::DatabaseHost));
        // An empty or non-numeric port becomes 0, because toInt() returns 0 when it cannot
        // convert.
        p.port = settings.value(QLatin1String(Settings::DatabasePort)).toInt();
        p.database = required(settings, Settings::DatabaseName);
        p.user = settings.value(QLatin1String(Settings::DatabaseUser));
        p.sslMode = settings.value(QLatin1String(Settings::DatabaseSslMode));
        p.sslRootCert = settings.value(QLatin1String(Settings::DatabaseSslRootCert));
    }
    return p;
}

ConnectionParams carStoreParams(const Settings& settings)
{
    // The car store starts as a copy of the shop's parameters, so driver, workstation and server
    // login are the same for both. With SQLite only the file differs: the folder /data/cars gives
    // /data/cars/kolvaturParadox.db. On a server the database is shared and the schema tells the
    // stores apart.
    ConnectionParams p = shopStoreParams(settings);
    if (p.driver == QLatin1String("QSQLITE"))
        p.database = QDir(required(settings, Settings::CarStoreFolder)).filePath(QStringLiteral("kolvaturParadox.db"));
    else
        p.schema = required(settings, Settings::CarStoreSchema);
    return p;
}

TDataModule3::TDataModule3(const Settings& settings, QObject* parent, Loading loading) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule3"));
    // Both sets are worked out first, so a missing car store setting is reported before the shop
    // store is marked as in use.
    const ConnectionParams shop = shopStoreParams(settings);
    const ConnectionParams cars = carStoreParams(settings);
    // Before the stores are opened: not while a restore replaces them, nor
    // on the mix a restore's interrupted switch left.
    m_inUse = std::make_unique<StoreInUse>(QStringLiteral("ADOConnection1"), shop, StoreInUse::Mode::Shared);
    ADOConnection1 = new Connection(QStringLiteral("ADOConnection1"), shop, StoreSchema::shop(), this);
    kolvatur = new Connection(QStringLiteral("kolvatur"), cars, StoreSchema::cars(), this);
    ADOConnection1->open();
    kolvatur->open();
    // These three calls cannot change places: the sources take the dataset pointers, and the links
    // need both datasets and sources. The links are also set before any rows are loaded.
    createDatasets();
    createDataSources();
    linkDetails();
    if (loading == Loading::Background) {
        m_preload = new SnapshotPreload(openedAtLoad(), this);
        // The archive is read once and held once for both datasets that
        // show it whole: a million lines twice was a third of the memory.
        m_preload->share(ADOTable1, ADOQuery2, ADOQuery2->selectText(), ShopStatements::archiveListFromTable());
    } else {
        openAtLoad();
    }
}

TDataModule3::~TDataModule3()
{
    // Reads still running use the connections' dialects: they end first.
    delete m_preload;
    m_preload = nullptr;
    // Destroying another instance must not clear the pointer to the module in use.
    if (DataModule3 == this)
        DataModule3 = nullptr;
}

Dataset* TDataModule3::statement(const QString& name, Connection* connection, ShopStatement which)
{
    const StatementDef def = ShopStatements::definition(which, connection->dialect());
    // As a direct child of the module the dataset is found by postPendingChanges(); with another
    // parent its pending changes would be passed over.
    auto* ds = new Dataset(name, connection, this);
    ds->setSql(def.lines);
    if (!def.updateTable.isEmpty())
        ds->setUpdateTable(def.updateTable, def.keyField, def.columns);
    ds->setFieldDefaults(def.fieldDefaults);
    return ds;
}

Dataset* TDataModule3::table(const QString& name, Connection* connection, const QString& tableName)
{
    auto* ds = new Dataset(name, connection, this);
    ds->setTableName(tableName);
    return ds;
}

void TDataModule3::createDatasets()
{
    ADOQuery1 = statement(QStringLiteral("ADOQuery1"), ADOConnection1, ShopStatement::ClientList);
    ADOQuery2 = statement(QStringLiteral("ADOQuery2"), ADOConnection1, ShopStatement::ArchiveList);
    ADOQuery3 = statement(QStringLiteral("ADOQuery3"), ADOConnection1, ShopStatement::AddClient);
    ADOQuery4 = statement(QStringLiteral("ADOQuery4"), ADOConnection1, ShopStatement::ArchiveInsert);
    // No statement belongs to this dataset and it gets no text here, so its user has to set one
    // before running it.
    ADOQuery5 = new Dataset(QStringLiteral("ADOQuery5"), ADOConnection1, this);
    ADOQuery6 = statement(QStringLiteral("ADOQuery6"), ADOConnection1, ShopStatement::ArchiveTotal);
    ADOQuery7 = statement(QStringLiteral("ADOQuery7"), ADOConnection1, ShopStatement::OrderTotal);
    ADOQuery8 = statement(QStringLiteral("ADOQuery8"), ADOConnection1, ShopStatement::OrderWithClients);
    ADOQuery9 = statement(QStringLiteral("ADOQuery9"), ADOConnection1, ShopStatement::ClearOrder);

    ADOTable1 = table(QStringLiteral("ADOTable1"), ADOConnection1, QStringLiteral("orderAll"));
    ADOTable2 = table(QStringLiteral("ADOTable2"), ADOConnection1, QStringLiteral("orderNow"));
    ADOTable3 = table(QStringLiteral("ADOTable3"), ADOConnection1, QStringLiteral("customer"));
    ADOTable4 = table(QStringLiteral("ADOTable4"), ADOConnection1, QStringLiteral("IP"));
    Table1 = table(QStringLiteral("Table1"), kolvatur, QStringLiteral("kolvaturParadox"));
    Query1 = statement(QStringLiteral("Query1"), kolvatur, ShopStatement::AddCar);
    Query2 = statement(QStringLiteral("Query2"), kolvatur, ShopStatement::DeleteCars);
}

void TDataModule3::createDataSources()
{
    // The position in this list gives each source its object name through n, so a pair must stand
    // at the place its number says: the third one becomes "DataSource3", bound to ADOTable1.
    const std::pair<DataSource**, Dataset*> bindings[] = {
        {&DataSource1, ADOQuery1}, {&DataSource2, Table1},    {&DataSource3, ADOTable1},
        {&DataSource4, ADOQuery2}, {&DataSource5, ADOTable2}, {&DataSource6, ADOQuery6},
        {&DataSource7, ADOQuery7}, {&DataSource8, ADOTable3}, {&DataSource9, ADOQuery8},
    };
    int n = 1;
    for (const auto& [source, dataset] : bindings) {
        *source = new DataSource(QStringLiteral("DataSource%1").arg(n++), this);
        (*source)->setDataSet(dataset);
    }
}

void TDataModule3::linkDetails()
{
    // Cars of the client: the range of index _CUST, whose first field is IdCust.
    Table1->setIndexFieldNames(QStringLiteral("IdCust"));
    // The master is the client list, ADOQuery1: while it stands on the row with Номер 7, Table1 is
    // limited to cars whose IdCust is 7.
    Table1->setMasterSource(DataSource1);
    Table1->setMasterFields(QStringLiteral("Номер"));

    ADOTable1->setIndexFieldNames(QStringLiteral("idcust"));
    ADOTable1->setMasterSource(DataSource1);
    ADOTable1->setMasterFields(QStringLiteral("Номер"));

    ADOTable2->setIndexFieldNames(QStringLiteral("idcust"));
    // The rows of orderNow follow the customer table, ADOTable3, and not the client list. That is
    // why the master field here is Idcust instead of Номер.
    ADOTable2->setMasterSource(DataSource8);
    ADOTable2->setMasterFields(QStringLiteral("Idcust"));
}

void TDataModule3::postPendingChanges()
{
    // If one dataset throws, the loop ends there: those already posted stay written and the
    // remaining ones are not tried.
    for (Dataset* ds : findChildren<Dataset*>(Qt::FindDirectChildrenOnly))
        if (ds->active())
            ds->postPending();
}

QList<Dataset*> TDataModule3::openedAtLoad() const
{
    // Both ways of loading use this list, so they open the same datasets. The client list stands
    // before its details ADOTable1 and Table1, whereas ADOTable2 stands before its master
    // ADOTable3. A dataset not listed stays closed after start-up.
    return {ADOQuery1, ADOQuery2, ADOQuery6, ADOQuery7, ADOQuery8, ADOTable1, ADOTable2, ADOTable3, Table1};
}

void TDataModule3::openAtLoad()
{
    for (Dataset* ds : openedAtLoad())
        ds->open();
}

// Opened in the same order as openAtLoad(), so the links take effect alike.
void TDataModule3::finishLoading()
{
    // A synchronous start, or a second call, finds nothing to install.
    if (!m_preload)
        return;
    // Called from the preload's own signal: it goes once that has returned.
    SnapshotPreload* preload = std::exchange(m_preload, nullptr);
    // The deletion is scheduled before install(), which may throw, so the preload is freed either
    // way. The member is already null by then, so a failed install is not repeated by another
    // call.
    preload->deleteLater();
    preload->install();
}
