#pragma once

#include "api/auth_api.h"
#include "api/device_api.h"
#include "api/feedback_api.h"
#include "api/streak_api.h"
#include "api/task_api.h"
#include "models/user.h"
#include "storage/local_store.h"

#include <memory>

namespace plodwise {

// Whether the user must be asked to sign in before anything is loaded.
enum class AuthGate { needsAuth, ready };

// The session bundle: one API client shared by every endpoint object, and the signed-in
// user as the server reported it when the session was made.
struct Services {
    LocalStore store;
    std::shared_ptr<ApiClient> client;
    AuthApi auth;
    TaskApi tasks;
    StreakApi streak;
    DeviceApi devices;
    FeedbackApi feedback;
    CurrentUser user;
};

using ServicesPtr = std::shared_ptr<Services>;

} // namespace plodwise
