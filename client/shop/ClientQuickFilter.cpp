#include "ClientQuickFilter.h"

#include "DataSource.h"
#include "DatabaseError.h"
#include "Dataset.h"

namespace {
const QString ClientKey = QStringLiteral("Номер");
const QString CarOwner = QStringLiteral("IdCust");
const QString CarVin = QStringLiteral("Vin");

QString heldText(const Dataset& ds, int row, int field)
{
    return field < 0 ? QString() : ds.heldValue(row, field).toString();
}
}

ClientQuickFilter::ClientQuickFilter(Dataset* clients, Dataset* cars, QObject* parent)
    : QObject(parent), m_clients(clients), m_cars(cars)
{
    setObjectName(QStringLiteral("ClientQuickFilter"));
    // Reading a list again changes what it holds. The clients' rows are
    // matched in their own opening, before they show; an edited row is only
    // matched at the next keystroke, so a row never vanishes while typed in.
    connect(clients, &Dataset::opened, this, &ClientQuickFilter::onClientsOpened);
    connect(cars, &Dataset::opened, this, &ClientQuickFilter::onCarsOpened);
    for (Dataset* ds : {clients, cars})
        connect(ds, &Dataset::posted, this, [this] { m_stale = true; });
}

ClientQuickFilter::~ClientQuickFilter() = default;

void ClientQuickFilter::setText(const QString& text)
{
    if (text == m_text)
        return;
    const bool was = filtering();
    m_text = text;
    if (!filtering()) {
        if (was)
            m_clients->setRowFilter({});
        return;
    }
    if (m_stale)
        rebuild();
    *m_hits = m_find.find(m_text);
    applyFilter();
}

void ClientQuickFilter::applyFilter()
{
    // Rows added after the index was built (a new client being typed) show.
    // The hits are shared, not reached through this object, so the filter
    // stays sound whichever of the two goes first.
    m_clients->setRowFilter([hits = m_hits](int row) { return std::size_t(row) >= hits->size() || (*hits)[std::size_t(row)]; });
}

// Clients are numbered as the client list holds them, so a hit is a held row.
void ClientQuickFilter::rebuild()
{
    m_find.clear();
    m_stale = false;
    if (!m_clients->active())
        return;
    const Dataset& clients = *m_clients;
    const int key = clients.fieldIndex(ClientKey);
    const int fields[] = {clients.fieldIndex(QStringLiteral("Имя")), clients.fieldIndex(QStringLiteral("Фамилия")),
                          clients.fieldIndex(QStringLiteral("телефон")), clients.fieldIndex(QStringLiteral("Доп.телефон"))};
    const bool carsHeld = m_cars && m_cars->active();
    m_find.reserve(clients.heldRowCount(), carsHeld ? m_cars->heldRowCount() : 0);
    for (int r = 0; r < clients.heldRowCount(); ++r)
        m_find.addClient(key < 0 ? -1 : clients.heldValue(r, key).toLongLong(), heldText(clients, r, fields[0]),
                         heldText(clients, r, fields[1]), heldText(clients, r, fields[2]), heldText(clients, r, fields[3]));
    if (!carsHeld)
        return;
    const Dataset& cars = *m_cars;
    const int owner = cars.fieldIndex(CarOwner);
    const int vin = cars.fieldIndex(CarVin);
    if (owner < 0 || vin < 0)
        return;
    for (int r = 0; r < cars.heldRowCount(); ++r)
        if (!cars.heldRowDeleted(r))
            m_find.addCar(qint64(cars.heldValue(r, owner).toDouble()), heldText(cars, r, vin));
}

// Runs inside the client list's opening, before its rows are chosen: the
// filter it is about to apply must see this snapshot's hits.
void ClientQuickFilter::onClientsOpened()
{
    m_stale = true;
    if (!filtering())
        return;
    rebuild();
    *m_hits = m_find.find(m_text);
}

// Cars read again may find other clients by VIN; the client list changes
// only when they do, so reading the cars does not move the clients needlessly.
void ClientQuickFilter::onCarsOpened()
{
    m_stale = true;
    if (!filtering() || !m_clients->active())
        return;
    rebuild();
    std::vector<char> hits = m_find.find(m_text);
    if (hits == *m_hits)
        return;
    *m_hits = std::move(hits);
    // Inside the cars' opening signal nothing may throw: a client change that
    // cannot be written keeps the list as it was until the next keystroke.
    try {
        applyFilter();
    } catch (const DatabaseError& e) {
        qWarning("%s", e.what());
    }
}
