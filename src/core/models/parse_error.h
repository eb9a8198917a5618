#pragma once

#include <QString>
#include <stdexcept>

namespace plodwise {

// An answer or stored value that was accepted but has the wrong shape.
class ParseError : public std::runtime_error {
public:
    // `key` names the offending JSON member; empty when the whole value is wrong.
    ParseError(const QString& key, const QString& problem)
        : std::runtime_error(
              (key.isEmpty() ? problem : QStringLiteral("\"%1\": %2").arg(key, problem))
                  .toStdString())
        , m_key(key) {}

    const QString& key() const { return m_key; }

private:
    QString m_key;
};

} // namespace plodwise
