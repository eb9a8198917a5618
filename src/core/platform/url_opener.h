#pragma once

#include <QUrl>

namespace plodwise {

// Opens addresses in the user's default browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when no browser could be asked.
    virtual bool open(const QUrl& url) = 0;
};

// The desktop's opener (xdg-open); the address is passed as one argument, never to a shell.
class XdgUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

} // namespace plodwise
