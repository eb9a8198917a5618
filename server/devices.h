#pragma once

#include "http.h"
#include "services.h"

namespace plodwise::server {

// The installations signed in to the account: one per device id that holds a live token.
class Devices {
public:
    explicit Devices(Services services)
        : m_s(services) {}

    Response list(const Session& session);
    // Signs the device out at once: its tokens are deleted.
    Response revoke(const Session& session, qint64 deviceId);

private:
    Services m_s;
};

} // namespace plodwise::server
