/*
 * Lists the devices of the session's account and signs one of them out, both through the shared
 * database handle in Services. list answers a JSON array, and revoke answers 204, or 404 when the
 * device is unknown.
 */
#include "devices.h"

#include "database.h"

#include <QJsonArray>

namespace plodwise::server {

Response Devices::list(const Session& session) {
    QJsonArray array;
    // Only devices that still hold at least one token are listed, newest login first. The id
    // breaks ties, so devices with equal timestamps keep a fixed order.
    m_s.db.each(
        QStringLiteral("SELECT d.id, d.client, d.os_name, d.last_login_at FROM devices d"
                       " WHERE d.user_id = ? AND EXISTS"
                       " (SELECT 1 FROM tokens t WHERE t.device_id = d.id)"
                       " ORDER BY d.last_login_at DESC, d.id DESC"),
        {session.userId}, [&](const Row& row) {
            const QString client = row.value("client").toString();
            const qint64 id = row.value("id").toLongLong();
            // Ids go out as strings. isCurrent compares each row with the session's own device id,
            // so the caller can tell which entry it is using right now.
            array.append(QJsonObject{
                {QStringLiteral("id"), QString::number(id)},
                {QStringLiteral("isCurrent"), id == session.deviceId},
                {QStringLiteral("deviceType"), QStringLiteral("desktop")},
                {QStringLiteral("browserName"),
                 client == QLatin1String("desktop") ? QStringLiteral("Plodwise Desktop") : client},
                {QStringLiteral("osName"), row.value("os_name").toString()},
                {QStringLiteral("lastLoginAt"), row.value("last_login_at").toLongLong()},
                {QStringLiteral("lastLoginCity"), QJsonValue()},
                {QStringLiteral("lastLoginCountry"), QJsonValue()}});
        });
    return Response::json(array);
}

Response Devices::revoke(const Session& session, qint64 deviceId) {
    m_s.db.transaction([&] {
        // The user_id condition means another account's device id deletes nothing and answers 404,
        // exactly like an id that does not exist. Throwing inside the transaction means the token
        // delete below is never reached.
        if (m_s.db.run(QStringLiteral("DELETE FROM devices WHERE id = ? AND user_id = ?"),
                       {deviceId, session.userId}) == 0)
            throw HttpError::notFound(QStringLiteral("There is no such device."));
        // The foreign key removes the tokens too; said again for databases without it.
        m_s.db.run(QStringLiteral("DELETE FROM tokens WHERE device_id = ?"), {deviceId});
    });
    return Response::noContent();
}

} // namespace plodwise::server
