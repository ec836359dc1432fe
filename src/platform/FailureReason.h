#pragma once
// The system's reason for a failure, as the messages show it.

#include <string>

// strerror's text for `error` ("Permission denied"); empty for 0.
std::string FailureReason(int error);
// "Write failed!", followed by the reason when one is known:
// "Write failed! Permission denied.".
std::string WriteFailedMessage(int error);
