#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace plodwise::server {

// Limits of the abuse guards. Each window is counted in the database, so several server
// processes on one PostgreSQL share them.
struct RateLimits {
    int loginFailuresPerEmail = 5;
    int loginFailuresPerAddress = 20;
    int loginWindowSeconds = 15 * 60;
    int codeCooldownSeconds = 60;
    int codesPerAddressPerHour = 20;
    int guestsPerAddressPerHour = 30;
    int feedbackPerHour = 5;
    // Imports per account per hour: each one may parse and store thousands of tasks.
    int importsPerHour = 20;
    // Calendar feed fetches per client IP address per hour (calendar programs poll a few
    // times an hour; every fetch counts, also one of an unknown address).
    int calendarFetchesPerAddressPerHour = 120;
};

// Where mail goes when it does not go to the outbox folder.
struct SmtpSettings {
    QString host;
    quint16 port = 587;
    bool implicitTls = false; // smtps:// (port 465); otherwise STARTTLS is required
    QString user;
    QString password;
    QString from;
};

// How SQLite commits reach the disk.
enum class SqliteSync {
    // Every answer that follows a write waits until the write is on disk; the answers of
    // requests handled together share one sync.
    Full,
    // Commits reach the disk later (at checkpoints): a power cut or an operating-system crash
    // can lose the last writes that were already answered with success.
    Normal,
};

struct ServerOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8787;
    // A file path (SQLite) or a postgres:// URL.
    QString database;
    SqliteSync sqliteSync = SqliteSync::Full;
    // Set: write a consistent copy of the SQLite database to this file and exit, instead of
    // serving.
    QString backupFile;
    QString outboxDir;
    // A folder of published releases served under /updates/; empty: none.
    QString releasesDir;
    std::optional<SmtpSettings> smtp;
    QString tlsCertificate;
    QString tlsKey;
    // Empty turns the check off.
    QString desktopKey = QStringLiteral("56f66e62c8da46ed5111d7fff81924bb6a38ecaad8cc2f36");
    // IANA id; empty means the machine's zone.
    QString timeZone;
    qint64 maxBodyBytes = 256 * 1024;
    // The address the server is reached at from outside (https://plodwise.example.com), for
    // the links it hands out; empty: http(s)://<listen address>:<port>.
    QString publicUrl;
    RateLimits limits;
    // Tasks one account may hold; creating one more answers 409.
    int maxTasksPerAccount = 10000;
    // Proxies (load balancers) whose X-Forwarded-For names the client; from anyone else the
    // header is ignored.
    QList<QPair<QHostAddress, int>> trustedProxies; // as QHostAddress::parseSubnet gives them
    // Password hashing runs on this many worker threads, off the event loop.
    int passwordThreads = 0; // 0: one fewer than the cores, 1 to 4
    // Sign-ins (and other password work) one client address may have waiting at once.
    int passwordJobsPerAddress = 4;
    // Keep each account's last list answer until its data or the day changes, and each
    // task's JSON until its row or the day changes (off only to measure the uncached path).
    bool cacheTaskLists = true;
    // Argon2id cost. Only code (the tests) may lower it; the command line keeps the floor.
    quint64 passwordOpsLimit = 2;
    quint64 passwordMemLimitBytes = 19 * 1024 * 1024;
};

// Budget of one element of an import body: the largest task in compact JSON (120 + 500
// characters of up to 4 UTF-8 bytes each, every member at its longest) is about 3 KiB.
constexpr qint64 importBytesPerTask = 4 * 1024;
// The largest body of POST /api/tasks/import: room for a full account's tasks.
qint64 importBodyLimit(const ServerOptions& options);
// The base of the links the server hands out, without a trailing slash.
QString publicBaseUrl(const ServerOptions& options, quint16 listeningPort);

// The default data folder of the server: the SQLite file and the outbox live here.
QString defaultDataDir();

// Reads the command line. Returns the options, or nothing after printing help, the version
// or an error (exitCode tells which).
std::optional<ServerOptions> parseCommandLine(const QStringList& arguments, int* exitCode);

} // namespace plodwise::server
