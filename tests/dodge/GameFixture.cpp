/*
 * Builds and shows a game window whose timer is stopped before the event loop can deliver a tick,
 * and offers helpers for placing and measuring.
 */
#include "GameFixture.h"

#include <QTest>
#include <QTimer>

std::unique_ptr<TForm2> startStoppedGame()
{
    auto form = std::make_unique<TForm2>();
    form->Timer1->stop();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qWarning("game window was not exposed");
    return form;
}

void parkPlayerAway()
{
    Player->move(-1000, -1000);
}

QSize outerSize(const TForm2 &form)
{
    return form.frameGeometry().size();
}
