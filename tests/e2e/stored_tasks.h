#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace testing {

// What the server holds of each task, by title: the members the program writes. The server's
// own members (id, dates of creation and change, counts, order) are left out.
inline QHash<QString, QJsonObject> storedByTitle(const QJsonArray& tasks) {
    static const QStringList written{"text",        "description", "type",       "dueDate",
                                     "targetCount", "repeat",      "reminderAt", "reminderTime"};
    QHash<QString, QJsonObject> stored;
    for (const QJsonValue& value : tasks) {
        const QJsonObject task = value.toObject();
        QJsonObject kept;
        for (const QString& key : written) {
            if (task.contains(key) && !task.value(key).isNull())
                kept.insert(key, task.value(key));
        }
        stored.insert(task.value("text").toString(), kept);
    }
    return stored;
}

inline QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

} // namespace testing
