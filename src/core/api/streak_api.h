#pragma once

#include "api/api_client.h"
#include "models/streak.h"

#include <memory>

namespace plodwise {

class StreakApi {
public:
    explicit StreakApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<StreakData> get();
    // Uploads the whole record; completes with the record the server stored.
    QCoro::Task<StreakData> put(StreakData data);

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace plodwise
