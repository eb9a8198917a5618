#pragma once

#include "api/api_client.h"
#include "models/task.h"

#include <initializer_list>

// Shared steps of the plain endpoints: check the status, read the body.
namespace plodwise::responses {

// Throws ApiException(status, prefix + body as text) unless the status is accepted.
void expect(const ApiResponse& response, std::initializer_list<int> accepted, const char* prefix);

// The body as a JSON object; ParseError otherwise.
QJsonObject object(const ApiResponse& response);

Task task(const ApiResponse& response);

} // namespace plodwise::responses
