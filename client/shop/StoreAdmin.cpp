/*
 * Creates the shop store first and then the car store from the configured parameters, and returns
 * their locations in that order.
 */
#include "StoreAdmin.h"

#include "StoreSchema.h"
#include "Unit3.h"

QStringList StoreAdmin::createStores(const Settings& settings)
{
    Connection shop(QStringLiteral("init-shop"), shopStoreParams(settings), StoreSchema::shop());
    shop.create();
    Connection cars(QStringLiteral("init-cars"), carStoreParams(settings), StoreSchema::cars());
    cars.create();
    return {shop.location(), cars.location()};
}
