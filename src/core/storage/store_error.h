#pragma once

#include <QString>
#include <stdexcept>

namespace plodwise {

// Local persistence failed: a file could not be read or written, or a stored value has
// another type than the program ever writes.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

} // namespace plodwise
