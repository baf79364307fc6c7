// kelvo-cli --deploy and --test-url: the deployment engine from the command
// line, so that a deployment can be scripted.
#pragma once

#include <string>

#include "CliOptions.h"

// Exit codes as the rest of kelvo-cli: 0 success, 1 failure, 2 usage error.
int RunDeployAction(const kelvocli::CliOptions& o);
// Reads a password from standard input after prompt, without echo on a terminal.
std::string AskPassword(const std::string& prompt);
int RunTestUrlAction(const kelvocli::CliOptions& o);
