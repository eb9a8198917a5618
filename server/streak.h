#pragma once

#include "http.h"
#include "services.h"

namespace plodwise::server {

// One streak record per account. Its start date is the account's creation date; a PUT stores
// the completed dates as sent (each a real date, duplicates folded) and stamps lastVisitDate
// with today.
class Streaks {
public:
    explicit Streaks(Services services)
        : m_s(services) {}

    Response get(const Session& session);
    Response put(const RequestContext& request, const Session& session);

private:
    QJsonObject load(qint64 userId);
    Services m_s;
};

} // namespace plodwise::server
