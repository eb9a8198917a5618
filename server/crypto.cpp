/*
 * Wraps libsodium for password hashing, random tokens and codes, and their stored hashes.
 * Passwords use argon2id strings that carry their own parameters and salt, which verifyPassword
 * and needsRehash read back. Tokens and codes come from randombytes and are stored as unkeyed
 * BLAKE2b-256 hashes of 64 hex characters.
 */
#include "crypto.h"

#include <new>
#include <sodium.h>

namespace plodwise::server::crypto {

bool initialize() {
    return sodium_init() >= 0;
}

QString hashPassword(const QString& password, PasswordCost cost) {
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Every failure of the call, whatever its cause, surfaces as std::bad_alloc.
    if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()), cost.opsLimit,
                              size_t(cost.memLimitBytes), crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::bad_alloc();
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& encodedHash, const QString& password) {
    const QByteArray stored = encodedHash.toLatin1();
    // The verify call reads a NUL-terminated string that must fit its STRBYTES buffer, so an empty
    // or overlong hash is rejected first.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) ==
           0;
}

bool needsRehash(const QString& encodedHash, PasswordCost cost) {
    const QByteArray stored = encodedHash.toLatin1();
    return crypto_pwhash_str_needs_rehash(stored.constData(), cost.opsLimit,
                                          size_t(cost.memLimitBytes)) != 0;
}

QString newToken() {
    unsigned char bytes[32];
    // 32 bytes are 256 bits, and unpadded base64url turns them into ceil(256 / 6) = 43 characters.
    randombytes_buf(bytes, sizeof bytes);
    const QByteArray raw(reinterpret_cast<const char*>(bytes), sizeof bytes);
    // Only the stack buffer is wiped; `raw` and the returned text still hold the token.
    sodium_memzero(bytes, sizeof bytes);
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString tokenHash(const QString& token) {
    const QByteArray utf8 = token.toUtf8();
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(utf8.constData()),
                       quint64(utf8.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

QString newCode() {
    // randombytes_uniform gives 0 to 999999 without modulo bias. The number is zero-padded to six
    // digits, so 4217 becomes "004217".
    return QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QLatin1Char('0'));
}

QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    // Hex doubles the length: 16 bytes give 32 characters.
    return QString::fromLatin1(raw.toHex());
}

QString codeHash(const QString& salt, const QString& code) {
    // The hashed text is "salt:code", so one code under two salts gives unrelated hashes.
    const QByteArray input = (salt + u':' + code).toUtf8();
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(input.constData()),
                       quint64(input.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    // Only the length can show through timing; inputs of equal length are compared in full.
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace plodwise::server::crypto
