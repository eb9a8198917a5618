#pragma once

#include "api/api_client.h"
#include "models/device.h"

#include <memory>

namespace plodwise {

// The installations signed in to the account.
class DeviceApi {
public:
    explicit DeviceApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<QList<DeviceItem>> list();
    // Signs that installation out.
    QCoro::Task<void> revoke(QString id);

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace plodwise
