/*
 * Turns the command line, with any config files merged in by expandConfigFiles, into a
 * ServerOptions value, and derives a few values from finished options. parseCommandLine declares
 * each option with its help text and default, parses, then checks the options one after another
 * through small readers for the listen address, the SMTP URL and the whole-number limits. The
 * first failure prints one line to stderr, sets exit code 2 and returns no options. The numbers
 * shown as defaults in the help come from a default RateLimits and ServerOptions' own initial
 * values, so the help states what the server uses when an option is left out. importBodyLimit and
 * publicBaseUrl work from a finished ServerOptions.
 */
#include "options.h"

#include "config_file.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUrl>
#include <cstdio>

namespace plodwise::server {

namespace {

// The prefix matches the lines main prints, so every message from the process starts the same way.
void printError(const QString& text) {
    std::fprintf(stderr, "plodwise-server: %s\n", qPrintable(text));
}

// An unset option leaves *out holding its default. A value that is not a whole number, is out of
// int range or is below min prints the reason and also leaves *out unchanged: --login-window 0
// with min 1 fails.
bool readInt(const QCommandLineParser& parser, const QString& name, int min, int* out) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < min) {
        printError(QStringLiteral("--%1 needs a whole number of at least %2").arg(name).arg(min));
        return false;
    }
    *out = value;
    return true;
}

bool readListen(const QString& text, ServerOptions& options) {
    // The split is at the last colon, so in [::1]:8787 the host is [::1] and the port 8787; the
    // brackets are stripped next. No colon (-1) or a colon first, as in ":8787", leaves no host
    // and is rejected.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    QHostAddress address;
    // setAddress takes only a literal IP address, so a host name such as localhost is rejected
    // here.
    if (!ok || port > 65535 || !address.setAddress(host))
        return false;
    // options changes only when both the host and the port parsed.
    options.address = address;
    options.port = quint16(port);
    return true;
}

std::optional<SmtpSettings> readSmtp(const QString& text, const QString& from) {
    // StrictMode rejects URLs with characters that need escaping. After that, only the smtp and
    // smtps schemes with a non-empty host are taken.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")))
        return std::nullopt;
    SmtpSettings smtp;
    smtp.host = url.host();
    smtp.implicitTls = scheme == QLatin1String("smtps");
    smtp.port = quint16(url.port(smtp.implicitTls ? 465 : 587));
    smtp.user = url.userName();
    smtp.password = url.password();
    // A password in the URL wins; the environment variable is read only when the URL has none.
    if (smtp.password.isEmpty())
        smtp.password = qEnvironmentVariable("PLODWISE_SMTP_PASSWORD");
    smtp.from = from;
    return smtp;
}

} // namespace

// The result is the larger of the general body limit and room for a full account's tasks plus 64
// KiB. If maxTasksPerAccount times importBytesPerTask plus 65536 is below maxBodyBytes,
// maxBodyBytes applies unchanged. The qint64 cast does the multiplication in 64 bits.
qint64 importBodyLimit(const ServerOptions& options) {
    return qMax(options.maxBodyBytes,
                qint64(options.maxTasksPerAccount) * importBytesPerTask + 64 * 1024);
}

QString publicBaseUrl(const ServerOptions& options, quint16 listeningPort) {
    // publicUrl was trimmed and stripped of trailing slashes during parsing, so it is returned as
    // is.
    if (!options.publicUrl.isEmpty())
        return options.publicUrl;
    QHostAddress host = options.address;
    // Listening everywhere: the machine itself is the one address that surely answers.
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4)
        host = QHostAddress::LocalHost;
    else if (host == QHostAddress::AnyIPv6)
        host = QHostAddress::LocalHostIPv6;
    const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + host.toString() + u']'
                             : host.toString();
    return QStringLiteral("%1://%2:%3")
        .arg(options.tlsCertificate.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"),
             name)
        .arg(listeningPort);
}

QString defaultDataDir() {
    // On Linux this is usually ~/.local/share, giving ~/.local/share/plodwise-server. The folder
    // is only named here, not created.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("plodwise-server"));
}

// Returns no options in three cases: after printing help (exitCode 0), on any error (2), and never
// for --version, where Qt ends the process.
std::optional<ServerOptions> parseCommandLine(const QStringList& arguments, int* exitCode) {
    *exitCode = 0;
    ServerOptions options;
    // A default RateLimits supplies the numbers quoted in the help; the real limits live in
    // options.limits.
    const RateLimits defaults;

    QCommandLineParser parser;
    // The same text at every machine: the manual page is made from it.
    parser.setApplicationDescription(
        QStringLiteral("The Plodwise server: the HTTP API under /api and the browser sign-in page "
                       "/connect.html.\n"
                       "Data lives in $XDG_DATA_HOME/plodwise-server (~/.local/share/"
                       "plodwise-server) unless --database and --outbox say otherwise."));
    parser.addHelpOption();
    parser.addVersionOption();
    // A fallback is both shown in the help and what value() returns when the option is missing.
    // isSet() still reports false then, which is why readInt keeps the struct's default instead of
    // reparsing the text. Without a fallback, value() returns an empty string.
    const auto add = [&parser](const QString& name, const QString& description,
                               const QString& valueName, const QString& fallback = {}) {
        const QString text = fallback.isEmpty()
                                 ? description
                                 : QStringLiteral("%1 Default: %2.").arg(description, fallback);
        QCommandLineOption option(name, text, valueName, fallback);
        parser.addOption(option);
    };
    add(QStringLiteral("config"),
        QStringLiteral("Read options from this file: one \"option = value\" per line, names "
                       "without the dashes, # starts a comment. Options on the command line win "
                       "over the file's."),
        QStringLiteral("file"));
    add(QStringLiteral("listen"), QStringLiteral("Address and port to serve on."),
        QStringLiteral("host:port"), QStringLiteral("127.0.0.1:8787"));
    add(QStringLiteral("database"),
        QStringLiteral("A SQLite file, or a postgres://user@host:port/dbname URL (the password "
                       "may come from PGPASSWORD). Default: plodwise.sqlite3 in the data "
                       "folder."),
        QStringLiteral("path-or-url"));
    add(QStringLiteral("sqlite-synchronous"),
        QStringLiteral("full: a write is on disk before it is answered (the answers of "
                       "requests handled together share one sync). normal: commits reach the "
                       "disk later, so a power cut or a system crash can lose the last "
                       "writes that were already answered with success; faster on slow "
                       "disks."),
        QStringLiteral("full|normal"), QStringLiteral("full"));
    add(QStringLiteral("backup"),
        QStringLiteral("Write a consistent copy of the SQLite database to this file (which "
                       "must not exist yet) and exit. Safe while another process serves the "
                       "same database."),
        QStringLiteral("file"));
    add(QStringLiteral("outbox"),
        QStringLiteral("Folder that receives one file per e-mail when no SMTP server is set. "
                       "Default: outbox in the data folder."),
        QStringLiteral("dir"));
    add(QStringLiteral("releases"),
        QStringLiteral("Folder of published releases (written by scripts/release) to serve "
                       "read-only under /updates/, manifest.json included. Default: none."),
        QStringLiteral("dir"));
    add(QStringLiteral("smtp"),
        QStringLiteral("Send mail through smtp://user@host:port (STARTTLS required) or "
                       "smtps://user@host:465. The password may come from "
                       "PLODWISE_SMTP_PASSWORD."),
        QStringLiteral("url"));
    add(QStringLiteral("smtp-from"), QStringLiteral("Sender address of the mails."),
        QStringLiteral("address"), QStringLiteral("no-reply@plodwise.invalid"));
    add(QStringLiteral("tls-cert"), QStringLiteral("PEM certificate: serve HTTPS."),
        QStringLiteral("file"));
    add(QStringLiteral("tls-key"), QStringLiteral("PEM private key for --tls-cert."),
        QStringLiteral("file"));
    // The default is ServerOptions' initial desktopKey. Passing an empty value replaces it with an
    // empty key, which turns the check off.
    add(QStringLiteral("desktop-key"),
        QStringLiteral("The key that requests claiming X-Plodwise-Client: desktop must carry "
                       "in X-Plodwise-Desktop-Key (48 hex digits); a wrong or missing key "
                       "answers 403. An empty value turns the check off."),
        QStringLiteral("hex"), options.desktopKey);
    add(QStringLiteral("time-zone"),
        QStringLiteral("IANA time zone whose calendar defines \"today\" for due dates and "
                       "daily counts. Default: the machine's zone."),
        QStringLiteral("zone"));
    add(QStringLiteral("max-body-bytes"),
        QStringLiteral("Largest request body accepted; a larger Content-Length answers 413."),
        QStringLiteral("bytes"), QString::number(options.maxBodyBytes));
    add(QStringLiteral("login-failures-per-email"),
        QStringLiteral("Failed sign-ins per e-mail address within the login window before "
                       "429."),
        QStringLiteral("n"), QString::number(defaults.loginFailuresPerEmail));
    add(QStringLiteral("login-failures-per-address"),
        QStringLiteral("Failed sign-ins per client IP address within the login window before "
                       "429."),
        QStringLiteral("n"), QString::number(defaults.loginFailuresPerAddress));
    add(QStringLiteral("login-window"), QStringLiteral("Length of the login window."),
        QStringLiteral("seconds"), QString::number(defaults.loginWindowSeconds));
    add(QStringLiteral("code-cooldown"),
        QStringLiteral("Wait between two codes for the same e-mail address and purpose."),
        QStringLiteral("seconds"), QString::number(defaults.codeCooldownSeconds));
    add(QStringLiteral("codes-per-address"),
        QStringLiteral("E-mailed codes per client IP address per hour."), QStringLiteral("n"),
        QString::number(defaults.codesPerAddressPerHour));
    add(QStringLiteral("guests-per-address"),
        QStringLiteral("Guest accounts per client IP address per hour."), QStringLiteral("n"),
        QString::number(defaults.guestsPerAddressPerHour));
    add(QStringLiteral("feedback-per-hour"),
        QStringLiteral("Feedback messages per account per hour."), QStringLiteral("n"),
        QString::number(defaults.feedbackPerHour));
    add(QStringLiteral("imports-per-hour"), QStringLiteral("Task imports per account per hour."),
        QStringLiteral("n"), QString::number(defaults.importsPerHour));
    add(QStringLiteral("calendar-fetches-per-address"),
        QStringLiteral("Calendar feed fetches per client IP address per hour."),
        QStringLiteral("n"), QString::number(defaults.calendarFetchesPerAddressPerHour));
    add(QStringLiteral("public-url"),
        QStringLiteral("The address this server is reached at from outside (behind a proxy, "
                       "the proxy's), for the calendar links it hands out. Default: "
                       "http(s)://<listen address>:<port>."),
        QStringLiteral("url"));
    add(QStringLiteral("max-tasks-per-account"),
        QStringLiteral("Tasks one account may hold; one more answers 409."), QStringLiteral("n"),
        QString::number(options.maxTasksPerAccount));
    add(QStringLiteral("trusted-proxy"),
        QStringLiteral("Address or subnet (10.0.0.0/8) of a load balancer in front of this "
                       "server; may be given more than once. Only requests from it are "
                       "taken to come from the client its X-Forwarded-For names, for the "
                       "per-address limits. Default: none, the header is ignored."),
        QStringLiteral("address"));
    // This option has no fallback. When it is missing, readInt leaves options.passwordThreads at
    // its initial value.
    add(QStringLiteral("password-threads"),
        QStringLiteral("Worker threads that hash and check passwords off the event loop. "
                       "Default: one fewer than the cores, 1 to 4."),
        QStringLiteral("n"));
    add(QStringLiteral("password-jobs-per-address"),
        QStringLiteral("Sign-ins one client address may have waiting for a password check at "
                       "once; more answer 429."),
        QStringLiteral("n"), QString::number(options.passwordJobsPerAddress));

    QString configError;
    // Config files are merged into the argument list before Qt parses it, so both go through the
    // same option checks. Command-line options win over the file's.
    const std::optional<QStringList> expanded = expandConfigFiles(arguments, &configError);
    if (!expanded) {
        printError(configError);
        *exitCode = 2;
        return std::nullopt;
    }
    if (!parser.parse(*expanded)) {
        printError(parser.errorText());
        *exitCode = 2;
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // The help is printed by hand and not through showHelp, which would end the process.
        // Returning with exit code 0 lets main return normally.
        std::fputs(qPrintable(parser.helpText()), stdout);
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        // showVersion prints the version and terminates the process, so nothing after this runs
        // for --version.
        parser.showVersion(); // exits
    }
    if (!parser.positionalArguments().isEmpty()) {
        printError(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]));
        *exitCode = 2;
        return std::nullopt;
    }

    // Returns std::nullopt, which converts to an empty std::optional<ServerOptions> at each return
    // fail(...). exitCode is captured as a pointer, so the write reaches the caller.
    const auto fail = [exitCode](const QString& text) {
        printError(text);
        *exitCode = 2;
        return std::nullopt;
    };
    // listen always has a value thanks to its fallback, so this runs even when the option is
    // missing.
    if (!readListen(parser.value(QStringLiteral("listen")), options))
        return fail(QStringLiteral("--listen needs host:port, e.g. 127.0.0.1:8787"));

    const QString dataDir = defaultDataDir();
    // The backup and outbox defaults sit in the same data folder, which is named but not created
    // here.
    options.database = parser.isSet(QStringLiteral("database"))
                           ? parser.value(QStringLiteral("database"))
                           : QDir(dataDir).filePath(QStringLiteral("plodwise.sqlite3"));
    // Matched case-insensitively: FULL and Normal are accepted.
    const QString synchronous = parser.value(QStringLiteral("sqlite-synchronous")).toLower();
    if (synchronous == QLatin1String("full"))
        options.sqliteSync = SqliteSync::Full;
    else if (synchronous == QLatin1String("normal"))
        options.sqliteSync = SqliteSync::Normal;
    else
        return fail(QStringLiteral("--sqlite-synchronous needs full or normal"));
    options.backupFile = parser.value(QStringLiteral("backup"));
    // The same postgres prefix test main uses to tell the backends apart; --backup is refused for
    // a PostgreSQL URL.
    if (!options.backupFile.isEmpty() && options.database.startsWith(QLatin1String("postgres")))
        return fail(QStringLiteral("--backup copies a SQLite database; back PostgreSQL up with "
                                   "pg_dump"));
    options.outboxDir = parser.isSet(QStringLiteral("outbox"))
                            ? parser.value(QStringLiteral("outbox"))
                            : QDir(dataDir).filePath(QStringLiteral("outbox"));
    options.releasesDir = parser.value(QStringLiteral("releases"));
    // A given releases folder must already exist as a directory at startup.
    if (!options.releasesDir.isEmpty() && !QFileInfo(options.releasesDir).isDir())
        return fail(QStringLiteral("--releases: %1 is not a folder").arg(options.releasesDir));
    // smtp-from has a fallback, so the sender is always filled in. Without --smtp, options.smtp
    // stays empty.
    if (parser.isSet(QStringLiteral("smtp"))) {
        options.smtp = readSmtp(parser.value(QStringLiteral("smtp")),
                                parser.value(QStringLiteral("smtp-from")));
        if (!options.smtp)
            return fail(QStringLiteral("--smtp needs smtp://[user@]host[:port] or smtps://…"));
    }
    options.tlsCertificate = parser.value(QStringLiteral("tls-cert"));
    options.tlsKey = parser.value(QStringLiteral("tls-key"));
    // Comparing the two emptiness flags with != fails when exactly one of them is given: a
    // certificate without a key, or a key without a certificate.
    if (options.tlsCertificate.isEmpty() != options.tlsKey.isEmpty())
        return fail(QStringLiteral("--tls-cert and --tls-key go together"));

    // Trimmed and lowercased before the check, so a key pasted with upper-case hex digits or
    // surrounding spaces is accepted.
    options.desktopKey = parser.value(QStringLiteral("desktop-key")).trimmed().toLower();
    static const QRegularExpression hex48(QStringLiteral("^[0-9a-f]{48}$"));
    if (!options.desktopKey.isEmpty() && !hex48.match(options.desktopKey).hasMatch())
        return fail(QStringLiteral("--desktop-key needs 48 hexadecimal digits"));

    if (parser.isSet(QStringLiteral("public-url"))) {
        QString base = parser.value(QStringLiteral("public-url")).trimmed();
        while (base.endsWith(u'/'))
            base.chop(1);
        const QUrl url(base, QUrl::StrictMode);
        // Only an http or https URL with a host is accepted. One with a query, a fragment or a
        // user name or password is refused.
        if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() ||
            !url.userInfo().isEmpty() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            return fail(QStringLiteral("--public-url needs an http:// or https:// address"));
        options.publicUrl = base;
    }

    options.timeZone = parser.value(QStringLiteral("time-zone"));
    // The same construction main uses to build the clock, so a zone accepted here is the one it
    // gets.
    if (!options.timeZone.isEmpty() && !QTimeZone(options.timeZone.toUtf8()).isValid())
        return fail(QStringLiteral("unknown time zone %1").arg(options.timeZone));

    // readInt writes an int, so the qint64 limit passes through this int and is copied back only
    // after every check passes.
    int maxBody = int(options.maxBodyBytes);
    RateLimits& l = options.limits;
    // The || chain stops at the first bad option. readInt has already printed its reason, so only
    // the exit code is set here.
    if (!readInt(parser, QStringLiteral("max-body-bytes"), 1024, &maxBody) ||
        !readInt(parser, QStringLiteral("login-failures-per-email"), 1, &l.loginFailuresPerEmail) ||
        !readInt(parser, QStringLiteral("login-failures-per-address"), 1,
                 &l.loginFailuresPerAddress) ||
        !readInt(parser, QStringLiteral("login-window"), 1, &l.loginWindowSeconds) ||
        !readInt(parser, QStringLiteral("code-cooldown"), 1, &l.codeCooldownSeconds) ||
        !readInt(parser, QStringLiteral("codes-per-address"), 1, &l.codesPerAddressPerHour) ||
        !readInt(parser, QStringLiteral("guests-per-address"), 1, &l.guestsPerAddressPerHour) ||
        !readInt(parser, QStringLiteral("feedback-per-hour"), 1, &l.feedbackPerHour) ||
        !readInt(parser, QStringLiteral("imports-per-hour"), 1, &l.importsPerHour) ||
        !readInt(parser, QStringLiteral("calendar-fetches-per-address"), 1,
                 &l.calendarFetchesPerAddressPerHour) ||
        !readInt(parser, QStringLiteral("max-tasks-per-account"), 1, &options.maxTasksPerAccount) ||
        !readInt(parser, QStringLiteral("password-threads"), 1, &options.passwordThreads) ||
        !readInt(parser, QStringLiteral("password-jobs-per-address"), 1,
                 &options.passwordJobsPerAddress)) {
        *exitCode = 2;
        return std::nullopt;
    }
    options.maxBodyBytes = maxBody;
    for (const QString& proxy : parser.values(QStringLiteral("trusted-proxy"))) {
        const QString subnet =
            proxy.contains(u'/')
                ? proxy
                : proxy + (proxy.contains(u':') ? QStringLiteral("/128") : QStringLiteral("/32"));
        const auto parsed = QHostAddress::parseSubnet(subnet);
        // parseSubnet returns a null address when the text is not a valid address or the prefix
        // length does not fit it.
        if (parsed.first.isNull())
            return fail(
                QStringLiteral("--trusted-proxy needs an IP address or subnet, not %1").arg(proxy));
        // Proxies are kept in the order given; a repeated one is appended again.
        options.trustedProxies.append(parsed);
    }
    return options;
}

} // namespace plodwise::server
