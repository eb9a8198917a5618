#pragma once

#include "api/api_client.h"

#include <QUrl>
#include <memory>

namespace plodwise {

// The account's private calendar feed address. The server keeps only a hash of it, so it
// cannot say which address is current: it is known only right after it was made.
class CalendarApi {
public:
    explicit CalendarApi(std::shared_ptr<ApiClient> client);

    // Makes a new address; any earlier one stops working.
    QCoro::Task<QUrl> makeLink();
    // The address stops working (also fine when there is none).
    QCoro::Task<void> revokeLink();

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace plodwise
