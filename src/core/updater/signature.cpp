/*
 * Wraps libsodium's Ed25519 detached signatures. Each function checks its key and signature sizes
 * first, and every function that calls libsodium runs sodium_init before it. verifyFile maps the
 * file instead of reading it. generateKeyPair and sign fill buffers allocated at their exact
 * sizes.
 */
#include "updater/signature.h"

#include <QFile>
#include <cctype>
#include <sodium.h>
#include <stdexcept>

namespace plodwise::signature {
namespace {

void initSodium() {
    // sodium_init returns a negative value only on failure; calling it again after it has already
    // succeeded is allowed.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QByteArray publicKeyFromHex(const QString& hex) {
    // The trimmed text must be exactly 64 hex characters. Any other character returns empty rather
    // than reaching fromHex.
    const QByteArray text = hex.trimmed().toLatin1();
    if (text.size() != 2 * kPublicKeyBytes)
        return {};
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    }
    return QByteArray::fromHex(text);
}

bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey) {
    if (signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes)
        return false;
    initSodium();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // Mapped rather than read, so a large archive costs no copy in memory.
    const uchar* data = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !data)
        return false;
    static const unsigned char empty = 0;
    // libsodium returns 0 only when the signature matches these exact bytes under this key.
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(signature.constData()), data ? data : &empty,
               static_cast<unsigned long long>(size),
               reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

KeyPair generateKeyPair() {
    initSodium();
    KeyPair pair{QByteArray(kPublicKeyBytes, Qt::Uninitialized),
                 QByteArray(kSecretKeyBytes, Qt::Uninitialized)};
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.secretKey.data()));
    return pair;
}

QByteArray sign(const QByteArray& message, const QByteArray& secretKey) {
    // A wrong key size throws, unlike verifyFile, which answers false.
    if (secretKey.size() != kSecretKeyBytes)
        throw std::invalid_argument("an Ed25519 secret key is 64 bytes");
    initSodium();
    QByteArray out(kSignatureBytes, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(out.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return out;
}

} // namespace plodwise::signature
