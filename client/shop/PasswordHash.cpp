/*
 * Wraps libsodium's password hashing for Qt strings, passing passwords as UTF-8 and hashes as
 * Latin-1. Each public function initialises the library first, and verifying checks the form of
 * the stored hash before it compares.
 */
#include "PasswordHash.h"

#include <sodium.h>
#include <stdexcept>

namespace {
void initSodium()
{
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure; the static keeps the outcome for later calls.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}
}

QString PasswordHash::make(const QString& password)
{
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("Out of memory while hashing the password");
    return QString::fromLatin1(hash);
}

bool PasswordHash::verify(const QString& hash, const QString& password)
{
    initSodium();
    if (!isHash(hash))
        return false;
    const QByteArray stored = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

bool PasswordHash::isHash(const QString& text)
{
    initSodium();
    // A hash with its closing zero fills at most crypto_pwhash_STRBYTES, so a text that long
    // cannot be one.
    if (text.isEmpty() || text.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray stored = text.toLatin1();
    // -1 is libsodium's word for "not a hash string it knows".
    return crypto_pwhash_str_needs_rehash(stored.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != -1;
}
