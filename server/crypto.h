#pragma once

#include <QString>

// Secrets: password hashes (argon2id), bearer tokens and e-mailed codes. Tokens and codes are
// only ever stored as hashes.
namespace plodwise::server::crypto {

// Must be called once before anything else; false when libsodium cannot start.
bool initialize();

struct PasswordCost {
    quint64 opsLimit;
    quint64 memLimitBytes;
};

// An argon2id hash in the encoded form (parameters and salt included). Throws std::bad_alloc
// when the memory cannot be had.
QString hashPassword(const QString& password, PasswordCost cost);
bool verifyPassword(const QString& encodedHash, const QString& password);
// True when the hash was made with a cost other than `cost` (it is redone at the next sign-in).
bool needsRehash(const QString& encodedHash, PasswordCost cost);

// 32 random bytes as unpadded base64url (43 characters).
QString newToken();
// The hash under which a token is stored and looked up (BLAKE2b-256, hex).
QString tokenHash(const QString& token);

// Six random decimal digits.
QString newCode();
QString randomHex(int bytes);
// The stored form of a code, salted so equal codes do not look equal.
QString codeHash(const QString& salt, const QString& code);

// Comparison whose time does not depend on where the texts differ.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace plodwise::server::crypto
