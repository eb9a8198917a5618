#pragma once

#include <QByteArray>
#include <QString>

namespace plodwise {

// Detached Ed25519 signatures (libsodium): a file is trusted when `<file>.sig` holds the 64-byte
// signature of its exact contents by the publisher's key.
namespace signature {

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSecretKeyBytes = 64;
inline constexpr int kSignatureBytes = 64;

// The 32-byte public key from its hex text; empty when the text is not one.
QByteArray publicKeyFromHex(const QString& hex);

// Whether `signature` is a valid signature of the file's contents by `publicKey`. False, never
// an exception, for a missing file, a signature of the wrong length or a key of the wrong size.
bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey);

struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};
KeyPair generateKeyPair();
// The detached signature of `message`; `secretKey` must be kSecretKeyBytes long.
QByteArray sign(const QByteArray& message, const QByteArray& secretKey);

} // namespace signature
} // namespace plodwise
