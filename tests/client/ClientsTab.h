#pragma once
// The whole program on a throwaway shop, past its splash, with the main
// window shown on the clients tab: where the clients tab tests begin.
#include "ShopFixture.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QTimer>

inline bool startOnClientsTab(const ShopFixture& shop)
{
    if (!Startup::createAll(*shop.settings))
        return false;
    Form1->Timer1->stop();
    Form2->PageControl1->setCurrentWidget(Form2->TabSheet1);
    Form2->show();
    return true;
}
