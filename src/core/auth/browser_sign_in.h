#pragma once

#include "platform/url_opener.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <stdexcept>

namespace plodwise {

// The loopback server could not be started.
class BrowserSignInError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Signs in through the web browser: opens the sign-in page with a one-off loopback port,
// state and device id, and waits for the page to hand back a token with the same state.
// Completes with the token, or nothing when none came in time; the port is closed either way.
QCoro::Task<std::optional<QString>>
signInWithBrowser(QString deviceId, QUrl signInPage, UrlOpener& opener,
                  std::chrono::milliseconds timeout = std::chrono::seconds(180));

// 24 lower-case hexadecimal digits from the system's secure random source.
QString randomSignInState();

// The page the browser shows once the token has arrived.
QByteArray signInSuccessPage();

} // namespace plodwise
