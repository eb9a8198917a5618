/*
 * Shared checks for the plain endpoints. expect returns only when the status is one of the
 * accepted ones; otherwise it throws ApiException with the status and the prefix followed by the
 * body text. object and task read an accepted body and throw ParseError unless it is a JSON
 * object.
 */
#include "api/responses.h"

namespace plodwise::responses {

void expect(const ApiResponse& response, std::initializer_list<int> accepted, const char* prefix) {
    for (int status : accepted) {
        if (response.status == status)
            return;
    }
    throw ApiException(response.status, QLatin1String(prefix) + bodyText(response.body));
}

QJsonObject object(const ApiResponse& response) {
    if (!response.body.isObject())
        throw ParseError(QString(), QStringLiteral("expected a JSON object in the answer"));
    return response.body.toObject();
}

Task task(const ApiResponse& response) {
    return Task::fromJson(object(response));
}

} // namespace plodwise::responses
