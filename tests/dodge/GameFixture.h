#pragma once

// A fresh game window per test, shown headless with its timer stopped, so a
// test plays the ticks itself by calling Timer1Timer.

#include "Unit2.h"

#include <QPoint>
#include <memory>

std::unique_ptr<TForm2> startStoppedGame();

// The player out of every enemy's reach, so ticks run without game over.
void parkPlayerAway();

// The window's outer size as the platform reports it now.
QSize outerSize(const TForm2 &form);
