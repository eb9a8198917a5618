#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace plodwise {

// A key-value store kept as one JSON object in one file. Every change is written through
// before the call returns, atomically (a crash never leaves a torn file) and readable by the
// owner only.
class PrefsFile {
public:
    // Reads the file; a missing file is an empty store. A file that is not a JSON object is
    // moved aside to "<name>.corrupt" and the store starts empty. Throws StoreError when the
    // file exists but cannot be read.
    static PrefsFile load(const QString& path);

    const QString& path() const { return m_path; }
    // Undefined when absent.
    QJsonValue value(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }

    // Both throw StoreError and leave memory and disk unchanged when the write fails.
    void set(const QString& key, const QJsonValue& value);
    void remove(const QString& key);

private:
    explicit PrefsFile(QString path, QJsonObject values);
    void write(const QJsonObject& values) const;

    QString m_path;
    QJsonObject m_values;
};

} // namespace plodwise
