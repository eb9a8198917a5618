// The publisher's side of update signatures:
//   plodwise-sign keygen SECRET       writes SECRET (owner-only) and SECRET.pub; prints the
//                                     public key for the publisherKey setting
//   plodwise-sign sign SECRET FILE    writes FILE.sig, the detached signature of FILE
//   plodwise-sign verify PUBLIC FILE  exit status 0 when FILE.sig holds for the public key (hex)
#include "updater/signature.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

using namespace plodwise;

namespace {

// It returns the exit status, so callers can write return fail(...).
int fail(const QString& message) {
    std::fprintf(stderr, "plodwise-sign: %s\n", qPrintable(message));
    return 1;
}

bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions rights) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The rights are set before anything is written, so the secret is never readable by others.
    file.setPermissions(rights);
    return file.write(bytes) == bytes.size() && file.commit();
}

int keygen(const QString& secretPath) {
    // An existing file at the path is never replaced, so a key already in use cannot be lost.
    if (QFile::exists(secretPath))
        return fail(QStringLiteral("%1 exists; refusing to overwrite a key").arg(secretPath));
    const signature::KeyPair pair = signature::generateKeyPair();
    // Both keys are stored as hex text with a trailing newline. The public hex is also printed to
    // stdout.
    const QByteArray publicHex = pair.publicKey.toHex();
    if (!writeFile(secretPath, pair.secretKey.toHex() + '\n',
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !writeFile(secretPath + QStringLiteral(".pub"), publicHex + '\n',
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther))
        return fail(QStringLiteral("cannot write %1").arg(secretPath));
    std::printf("%s\n", publicHex.constData());
    return 0;
}

int sign(const QString& secretPath, const QString& path) {
    QFile secretFile(secretPath);
    if (!secretFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the key %1").arg(secretPath));
    // trimmed removes the newline that keygen appends. The size check rejects any file whose hex
    // does not decode to kSecretKeyBytes bytes.
    const QByteArray secret = QByteArray::fromHex(secretFile.readAll().trimmed());
    if (secret.size() != signature::kSecretKeyBytes)
        return fail(QStringLiteral("%1 is not a key made by plodwise-sign keygen").arg(secretPath));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(path));
    const qint64 size = file.size();
    // The file is memory-mapped rather than read. An empty file skips mapping, leaving data null
    // and size 0, so it is signed as an empty message.
    const uchar* data = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !data)
        return fail(QStringLiteral("cannot read %1").arg(path));
    // fromRawData does not copy, so message relies on the mapping, which stays valid while file is
    // open until sign returns.
    const QByteArray message =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!writeFile(path + QStringLiteral(".sig"), signature::sign(message, secret),
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther))
        return fail(QStringLiteral("cannot write %1.sig").arg(path));
    return 0;
}

int verify(const QString& publicHex, const QString& path) {
    const QByteArray key = signature::publicKeyFromHex(publicHex);
    // An empty result from publicKeyFromHex means the text was rejected.
    if (key.isEmpty())
        return fail(QStringLiteral("the public key must be 64 hexadecimal characters"));
    QFile sigFile(path + QStringLiteral(".sig"));
    // Reading one byte past kSignatureBytes keeps an overlong .sig longer than a signature instead
    // of cutting it to fit. A missing .sig yields an empty array.
    const QByteArray sig = sigFile.open(QIODevice::ReadOnly)
                               ? sigFile.read(signature::kSignatureBytes + 1)
                               : QByteArray();
    if (!signature::verifyFile(path, sig, key))
        return fail(QStringLiteral("%1.sig does not hold for %1").arg(path));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name, so args[0] is the subcommand.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("keygen"))
        return keygen(args[1]);
    if (args.size() == 3 && args[0] == QLatin1String("sign"))
        return sign(args[1], args[2]);
    if (args.size() == 3 && args[0] == QLatin1String("verify"))
        return verify(args[1], args[2]);
    std::fprintf(stderr, "usage: plodwise-sign keygen SECRET | sign SECRET FILE | "
                         "verify PUBLIC-HEX FILE\n");
    // Any other command or argument count prints usage and exits with 2.
    return 2;
}
