/*
 * One SQLite or PostgreSQL connection that caches prepared statements by their SQL text and hands
 * results out as Rows. Every query goes through prepared(). It first lets ensureOpen() reopen a
 * PostgreSQL session that fail() marked lost, then binds the values by position and runs the
 * statement; run, scalar, one and each then read the result and finish it. For SQLite with
 * SqliteSync::Full, whenDurable() queues callbacks, and a zero-delay timer later runs one
 * write-ahead-log sync for all of them.
 */
#include "database.h"

#include "platform/paths.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

namespace plodwise::server {

namespace {

// Numbers each connection so that its name in Qt's connection registry is unique across instances
// and threads.
QAtomicInteger<int> connectionCounter;

bool isPostgresUrl(const QString& location) {
    return location.startsWith(QLatin1String("postgres://")) ||
           location.startsWith(QLatin1String("postgresql://"));
}

// The libpq options that may be passed through the URL's query.
QString connectOptions(const QUrlQuery& query) {
    // Any key outside this list makes the constructor throw.
    static const QStringList allowed{
        QStringLiteral("sslmode"),         QStringLiteral("sslrootcert"),
        QStringLiteral("sslcert"),         QStringLiteral("sslkey"),
        QStringLiteral("connect_timeout"), QStringLiteral("application_name")};
    QStringList options;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!allowed.contains(key))
            throw DbError(
                QStringLiteral("unsupported database URL option %1").arg(key).toStdString());
        // The options are joined with semicolons, so a semicolon or space inside a value could
        // split it into a further option.
        if (value.contains(u';') || value.contains(u' '))
            throw DbError(
                QStringLiteral("bad value for database URL option %1").arg(key).toStdString());
        options.append(key + u'=' + value);
    }
    return options.join(u';');
}

// The least time between two reconnection attempts; calls in between fail at once.
constexpr qint64 reconnectIntervalMs = 250;

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    // Null when the driver's handle is not a SQLite one, as with PostgreSQL.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

QVariant Row::value(const char* column) const {
    const int index = indexOf(column);
    // A live row reads the open query's current record; a kept row reads its copied values at the
    // same index.
    return m_live ? m_live->value(index) : m_kept.at(index);
}

int Row::indexOf(const char* column) const {
    const auto& names = m_columns->names;
    // The search starts where the last hit left off and wraps around. For columns id, name, due,
    // reading id, then name, then due finds each on the first try. A later read of id goes from
    // index 3, which wraps to 0.
    for (std::size_t tried = 0; tried < names.size(); ++tried) {
        const std::size_t at = (m_next + tried) % names.size();
        if (names[at] == column) {
            m_next = at + 1;
            return int(at);
        }
    }
    throw DbError(std::string("the result has no column ") + column);
}

Database::Database(const QString& location, SqliteSync sync)
    : m_connectionName(
          QStringLiteral("plodwise-server-%1").arg(connectionCounter.fetchAndAddRelaxed(1))) {
    // The URL prefix decides the backend; anything else is taken as a SQLite file path.
    if (isPostgresUrl(location)) {
        m_kind = Kind::Postgres;
        const QUrl url(location, QUrl::StrictMode);
        if (!url.isValid())
            throw DbError("the database URL is not valid");
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        QUrlQuery query(url);
        // A socket folder may be given as ?host=/run/postgresql.
        QString host = url.host();
        // host is taken out of the query because connectOptions() accepts no such key and would
        // throw.
        if (query.hasQueryItem(QStringLiteral("host"))) {
            host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
            query.removeAllQueryItems(QStringLiteral("host"));
        }
        // Connecting blocks the event loop: an unreachable host must not hold it for minutes.
        if (!query.hasQueryItem(QStringLiteral("connect_timeout")))
            query.addQueryItem(QStringLiteral("connect_timeout"), QStringLiteral("5"));
        m_db.setHostName(host);
        m_db.setPort(url.port(5432));
        m_db.setUserName(url.userName(QUrl::FullyDecoded));
        if (!url.password().isEmpty())
            m_db.setPassword(url.password(QUrl::FullyDecoded));
        // The database name is the URL path without its leading slash: /plodwise gives plodwise.
        m_db.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
        m_db.setConnectOptions(connectOptions(query));
        if (!m_db.open())
            throw DbError(QStringLiteral("cannot connect to PostgreSQL: %1")
                              .arg(m_db.lastError().text())
                              .toStdString());
        execScript(QStringLiteral("SET client_min_messages TO WARNING"));
    } else {
        m_kind = Kind::Sqlite;
        const QFileInfo file(location);
        QDir().mkpath(file.absolutePath());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setDatabaseName(file.absoluteFilePath());
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!m_db.open())
            throw DbError(QStringLiteral("cannot open %1: %2")
                              .arg(file.absoluteFilePath(), m_db.lastError().text())
                              .toStdString());
        QFile::setPermissions(file.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner);
        execScript(QStringLiteral("PRAGMA journal_mode=WAL"));
        // With Full the commits do not sync either: whenDurable() syncs the log once for all
        // the answers that wait for it. In WAL mode NORMAL still syncs around checkpoints, so
        // a cut never corrupts the file; it can only lose commits that no sync covered.
        execScript(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // SQLite keeps foreign-key enforcement per connection and off by default, so it is
        // switched on at each open.
        execScript(QStringLiteral("PRAGMA foreign_keys=ON"));
        m_groupSync = sync == SqliteSync::Full;
        if (m_groupSync) {
            // A zero-interval single-shot timer fires once control returns to the event loop,
            // after the requests being handled now. Starting it again while it is pending only
            // reschedules it.
            m_syncSoon.setSingleShot(true);
            m_syncSoon.setInterval(0);
            QObject::connect(&m_syncSoon, &QTimer::timeout, [this] { syncWaiting(); });
        }
    }
}

Database::~Database() {
    // Cached queries are released before the connection closes. The handle is dropped before
    // removeDatabase(), which expects no QSqlDatabase copy of the connection to be alive.
    m_statements.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool Database::connectionLost() const {
    if (m_kind != Kind::Postgres)
        return false;
    const QVariant handle = m_db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return true;
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    return !connection || PQstatus(connection) == CONNECTION_BAD;
}

void Database::fail(const QString& what, const QSqlError& error) {
    const QString text = QStringLiteral("%1: %2").arg(what, error.text());
    // Only a PostgreSQL session found bad sets m_lost, so that ensureOpen() reopens it on the next
    // call. Any other failure throws a plain DbError and leaves the connection as it is.
    if (connectionLost()) {
        qWarning("database connection lost (%s); it is opened again on demand", qPrintable(text));
        m_lost = true;
        throw DbUnavailable(text.toStdString());
    }
    throw DbError(text.toStdString());
}

void Database::ensureOpen() {
    if (!m_lost)
        return;
    // Within 250 ms of the last attempt, a call throws at once, so a stream of requests does not
    // each block on a connect. The timer starts before the attempt, so a failed attempt also
    // spaces out the next one.
    if (m_lastAttempt.isValid() && m_lastAttempt.elapsed() < reconnectIntervalMs)
        throw DbUnavailable("the database connection is lost; reconnecting");
    m_lastAttempt.start();
    // Prepared statements belong to the lost session.
    m_db.close();
    m_statements.clear();
    if (!m_db.open())
        throw DbUnavailable(
            QStringLiteral("cannot reconnect: %1").arg(m_db.lastError().text()).toStdString());
    m_lost = false;
    qInfo("database connection restored");
    // The new session needs the notice setting again. This nested execScript finds m_lost already
    // false and does not recurse.
    execScript(QStringLiteral("SET client_min_messages TO WARNING"));
}

void Database::execScript(const QString& sql) {
    ensureOpen();
    m_schemaChanged = true;
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        fail(QStringLiteral("statement failed"), query.lastError());
}

bool Database::unsynced() const {
    sqlite3* handle = sqliteHandle(m_db);
    // The connection is unsynced when a script ran, or when SQLite has counted row changes since
    // the snapshot taken at the last successful sync.
    return m_schemaChanged || (handle && sqlite3_total_changes64(handle) != m_syncedChanges);
}

bool Database::syncLog() {
    sqlite3* handle = sqliteHandle(m_db);
    if (!handle)
        return false;
    // The count is taken first, but it becomes m_syncedChanges only once the sync has succeeded.
    const qint64 changes = sqlite3_total_changes64(handle);
    // In WAL mode SQLite hands out the log file here; its first sync also syncs the folder
    // that holds it.
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK)
        return false;
    // With no log file open there is nothing to sync, and the sync counts as done.
    if (log && log->pMethods && log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK)
        return false;
    m_syncedChanges = changes;
    m_schemaChanged = false;
    return true;
}

void Database::whenDurable(std::function<void(bool)> then) {
    // When other callers are waiting, a newcomer joins the queue even if nothing is unsynced, so
    // callbacks still run in the order they arrived.
    if (!m_groupSync || (m_waiting.empty() && !unsynced())) {
        then(true);
        return;
    }
    m_waiting.push_back(std::move(then));
    m_syncSoon.start();
}

void Database::syncWaiting() {
    // Answers queued while the log is synced wait for the next sync.
    std::vector<std::function<void(bool)>> waiting;
    waiting.swap(m_waiting);
    const bool synced = syncLog();
    if (!synced)
        qWarning("cannot sync the database log: %s; the waiting answers report a failure",
                 std::strerror(errno));
    // Every queued callback gets the same result. A failed sync leaves the snapshot and flag
    // untouched, so the next whenDurable() tries again.
    for (auto& then : waiting)
        then(synced);
}

void Database::backupSqlite(const QString& database, const QString& target) {
    if (!QFileInfo(database).isFile())
        throw DbError(QStringLiteral("there is no database at %1").arg(database).toStdString());
    const QFileInfo out(target);
    if (out.exists())
        throw DbError(
            QStringLiteral("%1 exists already; name a new file").arg(target).toStdString());
    // Written beside the target and renamed into place, so a backup cut short never passes for
    // a whole one; created for the owner alone, as it holds the password and token hashes.
    const QString partial = out.absoluteFilePath() + QStringLiteral(".partial");
    // A partial file left by an earlier attempt is removed first, so that O_EXCL can succeed.
    QFile::remove(partial);
    // Creating the empty file first fixes its mode at 0600 before any data is written; VACUUM INTO
    // accepts an existing empty file.
    const int fd = ::open(QFile::encodeName(partial).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("cannot create %1: %2")
                          .arg(partial, QString::fromLocal8Bit(std::strerror(errno)))
                          .toStdString());
    ::close(fd);
    try {
        // A separate connection with SqliteSync::Normal. It is closed when this block ends, before
        // the file is renamed.
        Database source(database, SqliteSync::Normal);
        // A reader of the log: the serving process goes on meanwhile.
        source.run(QStringLiteral("VACUUM INTO ?"), {partial});
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // The partial copy is synced, renamed to the target, and then its folder is synced; on any
    // failure the partial file is removed.
    if (!syncToDisk(partial) ||
        ::rename(QFile::encodeName(partial).constData(),
                 QFile::encodeName(out.absoluteFilePath()).constData()) != 0 ||
        !syncToDisk(out.absolutePath())) {
        // errno is read before QFile::remove can change it.
        const QString error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        throw DbError(QStringLiteral("cannot store %1: %2").arg(target, error).toStdString());
    }
}

Database::Statement& Database::prepared(const QString& sql, const QVariantList& values) {
    ensureOpen();
    // The cache is keyed by the exact SQL text, so two spellings of one query are prepared twice.
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto statement = std::make_shared<Statement>(Statement{QSqlQuery(m_db), nullptr});
        statement->query.setForwardOnly(true);
        // A statement that fails to prepare is never cached, because fail() throws before the
        // insert.
        if (!statement->query.prepare(sql))
            fail(QStringLiteral("cannot prepare statement"), statement->query.lastError());
        it = m_statements.insert(sql, std::move(statement));
    }
    Statement& statement = **it;
    QSqlQuery& query = statement.query;
    // Values bind to the ? placeholders by position: the first value to the first ?.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        // The query is finished before throwing, so the cached statement is idle for its next use.
        query.finish();
        fail(QStringLiteral("statement failed"), error);
    }
    // Column names are read once, after the first successful run, and shared by every Row the
    // statement produces.
    if (!statement.columns) {
        auto columns = std::make_shared<Row::Columns>();
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            columns->names.push_back(record.fieldName(i).toLatin1());
        statement.columns = std::move(columns);
    }
    // The reference stays valid until the cache is cleared, which ensureOpen() does on reconnect.
    // Each caller finishes the query before it returns.
    return statement;
}

int Database::run(const QString& sql, const QVariantList& values) {
    QSqlQuery& query = prepared(sql, values).query;
    const int affected = query.numRowsAffected();
    query.finish();
    return affected;
}

QVariant Database::scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery& query = prepared(sql, values).query;
    if (!query.next()) {
        query.finish();
        // An empty result is an error here, unlike in one(), which returns nothing.
        throw DbError("statement returned no row");
    }
    QVariant value = query.value(0);
    query.finish();
    return value;
}

std::optional<Row> Database::one(const QString& sql, const QVariantList& values) {
    Statement& statement = prepared(sql, values);
    QSqlQuery& query = statement.query;
    if (!query.next()) {
        query.finish();
        return std::nullopt;
    }
    // The values are copied so that the Row outlives the finished query.
    QVariantList kept;
    const auto columns = int(statement.columns->names.size());
    kept.reserve(columns);
    for (int i = 0; i < columns; ++i)
        kept.append(query.value(i));
    query.finish();
    return Row(statement.columns, nullptr, std::move(kept));
}

void Database::each(const QString& sql, const QVariantList& values,
                    const std::function<void(const Row&)>& row) {
    Statement& statement = prepared(sql, values);
    QSqlQuery& query = statement.query;
    // One Row bound to the live query serves every call and shows whichever record is current. A
    // callback must not keep it past its own call.
    const Row current(statement.columns, &query, {});
    try {
        while (query.next())
            row(current);
    } catch (...) {
        // The query is finished on a throw too, so the cached statement is not left in the middle
        // of a result.
        query.finish();
        throw;
    }
    query.finish();
}

void Database::begin() {
    ensureOpen();
    if (!m_db.transaction())
        fail(QStringLiteral("cannot begin a transaction"), m_db.lastError());
}

void Database::commit() {
    if (!m_db.commit())
        fail(QStringLiteral("cannot commit"), m_db.lastError());
}

void Database::rollback() {
    // A lost session is gone together with its open transaction, so no rollback is sent.
    if (!m_lost)
        m_db.rollback();
}

} // namespace plodwise::server
