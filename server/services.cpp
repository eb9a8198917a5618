/*
 * Shared endpoint helpers: today's date from the clock, the account change-counter bump, and
 * optional values made bindable.
 */
#include "services.h"

#include "database.h"
#include "logic/dates.h"
#include "platform/clock.h"

namespace plodwise::server {

QString todayIso(const Clock& clock) {
    return dateIso(clock.now());
}

void bumpSyncVersion(Database& db, qint64 userId) {
    db.run(QStringLiteral("UPDATE users SET sync_version = sync_version + 1 WHERE id = ?"),
           {userId});
}

QVariant nullable(const std::optional<QString>& value) {
    // An empty QVariant of the given metatype is null but keeps its type for binding.
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}

QVariant nullable(const std::optional<qint64>& value) {
    return value ? QVariant(qlonglong(*value)) : QVariant(QMetaType::fromType<qlonglong>());
}

} // namespace plodwise::server
