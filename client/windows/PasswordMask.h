#pragma once
// Masks a password entry the shop's way: every typed character shows as the digit 5.
class QLineEdit;

namespace PasswordMask {
void apply(QLineEdit* edit);
}
