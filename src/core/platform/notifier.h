#pragma once

#include <QString>

namespace plodwise {

// How a ringing reminder reaches the user outside the window: a sound and a system
// notification.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void chime() = 0;
    virtual void showToast(const QString& title, const QString& body) = 0;
};

} // namespace plodwise
