/*
 * Starts the server process: it parses the options, then either writes a SQLite backup and exits,
 * or builds a clock in the chosen time zone, starts the Server with it and runs the Qt event loop.
 * Bad options exit with 2, a failed backup or start with 1, and help or a finished backup with 0.
 */
#include "database.h"
#include "options.h"
#include "server.h"
#include "zoned_clock.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <csignal>
#include <cstdio>

using namespace plodwise::server;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("plodwise-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PLODWISE_VERSION));

    int exitCode = 0;
    // A null result with exitCode 0 means help was printed. With 2, the arguments were rejected
    // and the reason is already on stderr.
    const auto options = parseCommandLine(QCoreApplication::arguments(), &exitCode);
    if (!options)
        return exitCode;

    if (!options->backupFile.isEmpty()) {
        try {
            Database::backupSqlite(options->database, options->backupFile);
        } catch (const DbError& e) {
            std::fprintf(stderr, "plodwise-server: backup failed: %s\n", e.what());
            return 1;
        }
        std::fprintf(stderr, "plodwise-server: %s holds a copy of %s\n",
                     qPrintable(options->backupFile), qPrintable(options->database));
        return 0;
    }

    // An empty --time-zone falls back to the machine's zone. parseCommandLine has already refused
    // names QTimeZone does not know.
    const ZonedClock clock(options->timeZone.isEmpty() ? QTimeZone::systemTimeZone()
                                                       : QTimeZone(options->timeZone.toUtf8()));
    Server server(*options, clock);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "plodwise-server: %s\n", qPrintable(error));
        return 1;
    }
    // With SIGPIPE ignored, writing to a socket whose peer has gone away fails with an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // A database URL starting with postgres is reported only as PostgreSQL, not printed.
    const bool postgres = options->database.startsWith(QLatin1String("postgres"));
    std::fprintf(stderr, "plodwise-server: serving http%s://%s:%u (API under /api), database %s\n",
                 options->tlsCertificate.isEmpty() ? "" : "s",
                 qPrintable(options->address.toString()), server.port(),
                 postgres ? "PostgreSQL" : qPrintable(options->database));
    return QCoreApplication::exec();
}
