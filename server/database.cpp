#include "database.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

namespace plodwise::server {

namespace {

QAtomicInteger<int> connectionCounter;

[[noreturn]] void fail(const QString& what, const QSqlError& error) {
    throw DbError(QStringLiteral("%1: %2").arg(what, error.text()).toStdString());
}

bool isPostgresUrl(const QString& location) {
    return location.startsWith(QLatin1String("postgres://")) ||
           location.startsWith(QLatin1String("postgresql://"));
}

// The libpq options that may be passed through the URL's query.
QString connectOptions(const QUrlQuery& query) {
    static const QStringList allowed{
        QStringLiteral("sslmode"),         QStringLiteral("sslrootcert"),
        QStringLiteral("sslcert"),         QStringLiteral("sslkey"),
        QStringLiteral("connect_timeout"), QStringLiteral("application_name")};
    QStringList options;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!allowed.contains(key))
            throw DbError(
                QStringLiteral("unsupported database URL option %1").arg(key).toStdString());
        if (value.contains(u';') || value.contains(u' '))
            throw DbError(
                QStringLiteral("bad value for database URL option %1").arg(key).toStdString());
        options.append(key + u'=' + value);
    }
    return options.join(u';');
}

} // namespace

Database::Database(const QString& location)
    : m_connectionName(
          QStringLiteral("plodwise-server-%1").arg(connectionCounter.fetchAndAddRelaxed(1))) {
    if (isPostgresUrl(location)) {
        m_kind = Kind::Postgres;
        const QUrl url(location, QUrl::StrictMode);
        if (!url.isValid())
            throw DbError("the database URL is not valid");
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        QUrlQuery query(url);
        // A socket folder may be given as ?host=/run/postgresql.
        QString host = url.host();
        if (query.hasQueryItem(QStringLiteral("host"))) {
            host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
            query.removeAllQueryItems(QStringLiteral("host"));
        }
        m_db.setHostName(host);
        m_db.setPort(url.port(5432));
        m_db.setUserName(url.userName(QUrl::FullyDecoded));
        if (!url.password().isEmpty())
            m_db.setPassword(url.password(QUrl::FullyDecoded));
        m_db.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
        m_db.setConnectOptions(connectOptions(query));
        if (!m_db.open())
            fail(QStringLiteral("cannot connect to PostgreSQL"), m_db.lastError());
        execScript(QStringLiteral("SET client_min_messages TO WARNING"));
    } else {
        m_kind = Kind::Sqlite;
        const QFileInfo file(location);
        QDir().mkpath(file.absolutePath());
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setDatabaseName(file.absoluteFilePath());
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!m_db.open())
            fail(QStringLiteral("cannot open %1").arg(file.absoluteFilePath()), m_db.lastError());
        QFile::setPermissions(file.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner);
        execScript(QStringLiteral("PRAGMA journal_mode=WAL"));
        execScript(QStringLiteral("PRAGMA synchronous=NORMAL"));
        execScript(QStringLiteral("PRAGMA foreign_keys=ON"));
    }
}

Database::~Database() {
    m_statements.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::execScript(const QString& sql) {
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        fail(QStringLiteral("statement failed"), query.lastError());
}

QSqlQuery& Database::prepared(const QString& sql, const QVariantList& values) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto query = std::make_shared<QSqlQuery>(m_db);
        query->setForwardOnly(true);
        if (!query->prepare(sql))
            fail(QStringLiteral("cannot prepare statement"), query->lastError());
        it = m_statements.insert(sql, std::move(query));
    }
    QSqlQuery& query = **it;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        fail(QStringLiteral("statement failed"), error);
    }
    return query;
}

int Database::run(const QString& sql, const QVariantList& values) {
    QSqlQuery& query = prepared(sql, values);
    const int affected = query.numRowsAffected();
    query.finish();
    return affected;
}

QVariant Database::scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery& query = prepared(sql, values);
    if (!query.next()) {
        query.finish();
        throw DbError("statement returned no row");
    }
    QVariant value = query.value(0);
    query.finish();
    return value;
}

std::optional<QVariantList> Database::one(const QString& sql, const QVariantList& values) {
    QSqlQuery& query = prepared(sql, values);
    if (!query.next()) {
        query.finish();
        return std::nullopt;
    }
    QVariantList row;
    const int columns = query.record().count();
    row.reserve(columns);
    for (int i = 0; i < columns; ++i)
        row.append(query.value(i));
    query.finish();
    return row;
}

void Database::each(const QString& sql, const QVariantList& values,
                    const std::function<void(const QSqlQuery&)>& row) {
    QSqlQuery& query = prepared(sql, values);
    try {
        while (query.next())
            row(query);
    } catch (...) {
        query.finish();
        throw;
    }
    query.finish();
}

void Database::begin() {
    if (!m_db.transaction())
        fail(QStringLiteral("cannot begin a transaction"), m_db.lastError());
}

void Database::commit() {
    if (!m_db.commit())
        fail(QStringLiteral("cannot commit"), m_db.lastError());
}

void Database::rollback() {
    m_db.rollback();
}

} // namespace plodwise::server
