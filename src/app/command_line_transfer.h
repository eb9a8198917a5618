#pragma once

#include "platform/deployment_settings.h"
#include "start_options.h"

namespace plodwise {

// `plodwise export` and `plodwise import`: the account signed in on this computer, without a
// window and without the one-program claim, so they also run beside the open program. They
// never write its preferences (see the copy in command_line_transfer.cpp). Results go to
// standard output, failures to standard error, both in the saved interface language. Needs a
// QCoreApplication; returns the exit status: 0 done, 1 failed.
int runTransferCommand(const StartOptions& options, const DeploymentSettings& settings);

} // namespace plodwise
