#include "StoreAdmin.h"

#include "StoreSchema.h"
#include "Unit3.h"

namespace {
ConnectionParams withPassword(ConnectionParams params, const QString& password)
{
    if (!password.isEmpty())
        params.password = password;
    return params;
}
}

QStringList StoreAdmin::createStores(const Settings& settings, const QString& serverPassword)
{
    // The server's maintenance database, where a missing one is created, needs the password too.
    Connection shop(QStringLiteral("init-shop"), withPassword(shopStoreParams(settings), serverPassword), StoreSchema::shop());
    shop.create();
    Connection cars(QStringLiteral("init-cars"), withPassword(carStoreParams(settings), serverPassword), StoreSchema::cars());
    cars.create();
    return {shop.location(), cars.location()};
}
