#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace plodwise::server {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One connection to SQLite or PostgreSQL. Every statement is prepared once, cached, and run
// with bound values; nothing is ever pasted into SQL text.
class Database {
public:
    enum class Kind { Sqlite, Postgres };

    // `location` is a file path or a postgres:// URL. Throws DbError when it cannot connect.
    explicit Database(const QString& location);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Kind kind() const { return m_kind; }

    // Runs a statement that returns no rows; the number of rows it changed.
    int run(const QString& sql, const QVariantList& values = {});
    // The first column of the first row (e.g. of INSERT … RETURNING id); throws when empty.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // The first row, or nothing.
    std::optional<QVariantList> one(const QString& sql, const QVariantList& values = {});
    // Calls `row` for every row while the statement is open.
    void each(const QString& sql, const QVariantList& values,
              const std::function<void(const QSqlQuery&)>& row);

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

private:
    QSqlQuery& prepared(const QString& sql, const QVariantList& values);
    void begin();
    void commit();
    void rollback();

    Kind m_kind = Kind::Sqlite;
    QString m_connectionName;
    QSqlDatabase m_db;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
};

} // namespace plodwise::server
