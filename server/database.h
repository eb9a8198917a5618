#pragma once

#include "options.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace plodwise::server {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database cannot be reached (a PostgreSQL restart or failover). Nothing of the failed
// work was committed; the connection is opened again on a later call.
class DbUnavailable : public DbError {
public:
    using DbError::DbError;
};

// One row of a result, read by column name.
class Row {
public:
    // The value of the named column; throws DbError when the result has no such column.
    QVariant value(const char* column) const;

private:
    friend class Database;
    struct Columns {
        std::vector<QByteArray> names;
    };
    Row(std::shared_ptr<const Columns> columns, const QSqlQuery* live, QVariantList kept)
        : m_columns(std::move(columns))
        , m_live(live)
        , m_kept(std::move(kept)) {}
    int indexOf(const char* column) const;

    std::shared_ptr<const Columns> m_columns;
    const QSqlQuery* m_live;        // the statement's current row, while it is open
    QVariantList m_kept;            // or the values, kept after the statement was closed
    mutable std::size_t m_next = 0; // where the next name is likely: reads follow the columns
};

// One connection to SQLite or PostgreSQL. Every statement is prepared once, cached, and run
// with bound values; nothing is ever pasted into SQL text. A PostgreSQL connection that was
// lost makes the call throw DbUnavailable and is opened again by a later call.
class Database {
public:
    enum class Kind { Sqlite, Postgres };

    // `location` is a file path or a postgres:// URL. Throws DbError when it cannot connect.
    // `sync` applies to SQLite only; PostgreSQL commits are durable when they return.
    explicit Database(const QString& location, SqliteSync sync = SqliteSync::Full);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Kind kind() const { return m_kind; }

    // Runs a statement that returns no rows; the number of rows it changed.
    int run(const QString& sql, const QVariantList& values = {});
    // The first column of the first row (e.g. of INSERT … RETURNING id); throws when empty.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // The first row, or nothing.
    std::optional<Row> one(const QString& sql, const QVariantList& values = {});
    // Calls `row` for every row while the statement is open.
    void each(const QString& sql, const QVariantList& values,
              const std::function<void(const Row&)>& row);

    // Runs `work` in a transaction: committed when it returns, rolled back when it throws.
    template<typename Work>
    auto transaction(Work&& work) {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                commit();
            } else {
                auto result = work();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Plain statements without values, for schema changes.
    void execScript(const QString& sql);

    // Calls `then` once everything this connection has committed so far is on disk (true), or
    // with false when the sync failed. An answer that may show a write goes out only from
    // here, so nothing answered with success is lost in a power cut. With SQLite and
    // SqliteSync::Full the commits themselves do not sync: the callers that arrive while
    // requests are handled together wait for one shared sync, made once the event loop is
    // free again. Otherwise (nothing to sync, PostgreSQL, SqliteSync::Normal) `then` runs at
    // once.
    void whenDurable(std::function<void(bool)> then);

    // Writes a consistent copy of the SQLite database at `database` to `target`, which must
    // not exist, and syncs it; another process may be serving the database meanwhile. Throws
    // DbError.
    static void backupSqlite(const QString& database, const QString& target);

private:
    struct Statement {
        QSqlQuery query;
        std::shared_ptr<const Row::Columns> columns; // known after the first run
    };

    Statement& prepared(const QString& sql, const QVariantList& values);
    // Opens a lost connection again, at most every few hundred milliseconds.
    void ensureOpen();
    // Throws DbUnavailable when the connection is gone, otherwise DbError.
    [[noreturn]] void fail(const QString& what, const QSqlError& error);
    bool connectionLost() const;
    void begin();
    void commit();
    void rollback();
    // Whether commits since the last sync still wait for one.
    bool unsynced() const;
    // Syncs SQLite's write-ahead log, which holds every commit since the last checkpoint.
    bool syncLog();
    void syncWaiting();

    Kind m_kind = Kind::Sqlite;
    QString m_connectionName;
    QSqlDatabase m_db;
    QHash<QString, std::shared_ptr<Statement>> m_statements;
    bool m_lost = false;
    QElapsedTimer m_lastAttempt;
    // SQLite with SqliteSync::Full: commits are synced in groups by whenDurable().
    bool m_groupSync = false;
    bool m_schemaChanged = false; // statements that change no rows but the file
    qint64 m_syncedChanges = 0;   // SQLite's count of changed rows at the last sync
    std::vector<std::function<void(bool)>> m_waiting;
    QTimer m_syncSoon;
};

} // namespace plodwise::server
