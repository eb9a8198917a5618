#pragma once

#include "api/api_client.h"

#include <memory>

namespace plodwise {

class FeedbackApi {
public:
    explicit FeedbackApi(std::shared_ptr<ApiClient> client);

    // kind: "issue" or "suggestion". Throws FeedbackRateLimited when sent too often.
    QCoro::Task<void> submit(QString body, QString kind);

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace plodwise
