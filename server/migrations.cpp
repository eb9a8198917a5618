/*
 * Keeps the database schema as an ordered list of versions, each a list of SQL statements, and
 * applies the versions a database lacks in order. migrateTo holds a PostgreSQL advisory lock
 * around the work so that servers starting together migrate one at a time. migrateLocked creates
 * the schema_migrations bookkeeping table, reads the highest version recorded there and refuses a
 * database newer than this build. It then runs each later version together with its
 * schema_migrations row in one transaction call. Before a statement runs, its {id} placeholder
 * becomes the dialect's auto-numbered key column.
 */
#include "migrations.h"

#include "database.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

namespace plodwise::server {

namespace {

// {id} stands for the dialect's auto-numbered primary key.
const QList<QStringList>& migrations() {
    // Version n is the entry at index n - 1. A database only runs versions above the highest it
    // has recorded, so a change to an earlier entry never reaches databases already past it; new
    // steps belong in a new entry at the end.
    static const QList<QStringList> list{
        // 1: accounts, devices and tokens, tasks, streaks, codes, rate events, feedback
        {
            QStringLiteral("CREATE TABLE users ("
                           " id {id},"
                           " email TEXT UNIQUE,"
                           " password_hash TEXT,"
                           " is_guest INTEGER NOT NULL,"
                           " created_at BIGINT NOT NULL,"
                           " created_date TEXT NOT NULL,"
                           " sync_version BIGINT NOT NULL DEFAULT 1)"),
            QStringLiteral("CREATE TABLE devices ("
                           " id {id},"
                           " user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " device_key TEXT NOT NULL,"
                           " client TEXT NOT NULL,"
                           " os_name TEXT NOT NULL,"
                           " last_login_at BIGINT NOT NULL,"
                           " created_at BIGINT NOT NULL,"
                           " UNIQUE (user_id, device_key))"),
            QStringLiteral("CREATE TABLE tokens ("
                           " hash TEXT PRIMARY KEY,"
                           " user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " device_id BIGINT NOT NULL REFERENCES devices(id) ON DELETE CASCADE,"
                           " created_at BIGINT NOT NULL)"),
            QStringLiteral("CREATE INDEX tokens_user ON tokens (user_id)"),
            QStringLiteral("CREATE INDEX tokens_device ON tokens (device_id)"),
            QStringLiteral("CREATE TABLE tasks ("
                           " id {id},"
                           " user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " title TEXT NOT NULL,"
                           " description TEXT,"
                           " task_type TEXT NOT NULL,"
                           " created_date TEXT NOT NULL,"
                           " due_date TEXT,"
                           " postponed_from TEXT,"
                           " target_count INTEGER NOT NULL,"
                           " checked_count INTEGER NOT NULL,"
                           " completed_date TEXT,"
                           " last_checked_date TEXT,"
                           " completed_at BIGINT,"
                           " repeat_kind TEXT,"
                           " repeat_weekdays TEXT,"
                           " repeat_month_day INTEGER,"
                           " sort_order BIGINT NOT NULL,"
                           " updated_at BIGINT NOT NULL,"
                           " reminder_at BIGINT)"),
            QStringLiteral("CREATE INDEX tasks_user_order ON tasks (user_id, sort_order, id)"),
            QStringLiteral("CREATE TABLE streaks ("
                           " user_id BIGINT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
                           " start_date TEXT NOT NULL,"
                           " completed_dates TEXT NOT NULL,"
                           " last_visit_date TEXT)"),
            QStringLiteral("CREATE TABLE codes ("
                           " id {id},"
                           " email TEXT NOT NULL,"
                           " purpose TEXT NOT NULL,"
                           " salt TEXT NOT NULL,"
                           " code_hash TEXT NOT NULL,"
                           " expires_at BIGINT NOT NULL,"
                           " tries INTEGER NOT NULL DEFAULT 0,"
                           " UNIQUE (email, purpose))"),
            QStringLiteral("CREATE TABLE rate_events ("
                           " id {id},"
                           " bucket TEXT NOT NULL,"
                           " at BIGINT NOT NULL)"),
            QStringLiteral("CREATE INDEX rate_events_bucket ON rate_events (bucket, at)"),
            QStringLiteral("CREATE TABLE feedback ("
                           " id {id},"
                           " user_id BIGINT REFERENCES users(id) ON DELETE SET NULL,"
                           " kind TEXT NOT NULL,"
                           " body TEXT NOT NULL,"
                           " page_url TEXT,"
                           " created_at BIGINT NOT NULL)"),
        },
        // 2: the time of day a reminder was set for, beside the instant of its occurrence
        {
            QStringLiteral("ALTER TABLE tasks ADD COLUMN reminder_time TEXT"),
        },
        // 3: the private address of an account's calendar feed, kept only as a hash
        {
            QStringLiteral("CREATE TABLE calendar_links ("
                           " user_id BIGINT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
                           " secret_hash TEXT NOT NULL UNIQUE,"
                           " created_at BIGINT NOT NULL)"),
        },
    };
    return list;
}

} // namespace

// The version number is the count of entries: three entries make the newest version 3.
int latestSchemaVersion() {
    return int(migrations().size());
}

namespace {

void migrateLocked(Database& db, int target) {
    // This table is created outside any version. On a fresh database MAX(version) is NULL,
    // COALESCE turns it into 0, and the loop starts at version 1.
    db.execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migrations ("
                                 " version INTEGER PRIMARY KEY,"
                                 " applied_at BIGINT NOT NULL)"));
    // SQLite's AUTOINCREMENT integer or a PostgreSQL identity column. Either way id is the primary
    // key and is filled in on insert when no value is given.
    const QString idColumn =
        db.kind() == Database::Kind::Postgres
            ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
            : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    const int current =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM schema_migrations"))
            .toInt();
    // The check is against the newest known version, not the target. A database at 3 migrated with
    // target 2 therefore just skips the loop, while one at 4 under a build that knows 3 throws.
    if (current > latestSchemaVersion())
        throw DbError("the database was written by a newer server");
    const auto& list = migrations();
    // With current 1 and target 3, versions 2 and 3 run in that order, each in its own transaction
    // call. A target at or below current runs nothing.
    for (int version = current + 1; version <= target; ++version) {
        // The schema_migrations row is written after every statement of the version, inside the
        // same transaction call, so a version is recorded only once all its statements have run.
        db.transaction([&] {
            // The statement is taken by value, so replace() edits a copy and the static list keeps
            // its {id} placeholders for later calls.
            for (QString statement : list[version - 1])
                db.execScript(statement.replace(QLatin1String("{id}"), idColumn));
            // applied_at is in milliseconds since the epoch.
            db.run(QStringLiteral("INSERT INTO schema_migrations (version, applied_at) "
                                  "VALUES (?, ?)"),
                   {version, QDateTime::currentMSecsSinceEpoch()});
        });
    }
}

} // namespace

void migrate(Database& db) {
    migrateTo(db, latestSchemaVersion());
}

void migrateTo(Database& db, int version) {
    // Several servers may start at once against one PostgreSQL: one migrates, the others wait.
    const bool postgres = db.kind() == Database::Kind::Postgres;
    // pg_advisory_lock blocks while another session holds the same key. A server that waits here
    // then reads the versions the first one recorded and has nothing left to apply.
    if (postgres)
        db.execScript(QStringLiteral("SELECT pg_advisory_lock(7291001)"));
    try {
        // The target is clamped to the list, so asking for 5 when three versions exist migrates to
        // 3.
        migrateLocked(db, std::min(version, latestSchemaVersion()));
    } catch (...) {
        if (postgres)
            db.execScript(QStringLiteral("SELECT pg_advisory_unlock(7291001)"));
        throw;
    }
    if (postgres)
        db.execScript(QStringLiteral("SELECT pg_advisory_unlock(7291001)"));
}

} // namespace plodwise::server
