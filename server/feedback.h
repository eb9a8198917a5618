#pragma once

#include "http.h"
#include "services.h"

namespace plodwise::server {

// Stores feedback messages; more than the configured number per account and hour answers 429.
class Feedback {
public:
    explicit Feedback(Services services)
        : m_s(services) {}

    Response submit(const RequestContext& request, const Session& session);

private:
    Services m_s;
};

} // namespace plodwise::server
