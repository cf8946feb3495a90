#pragma once
// The edit-mode password as libsodium keeps it: a salted, slow hash, so the
// configuration never holds the password itself.
#include <QString>

namespace PasswordHash {
// The hash to store for the password; throws std::runtime_error when libsodium cannot run.
QString make(const QString& password);
// True when the password is the one hashed; false for any other text or a broken hash.
bool verify(const QString& hash, const QString& password);
// True when the text is a hash libsodium can check against.
bool isHash(const QString& text);
}
