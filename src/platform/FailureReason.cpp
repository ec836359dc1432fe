/*
 * Turns an errno value into message text; 0 gives no reason and leaves the bare sentence.
 */
#include "platform/FailureReason.h"

#include <cstring>

std::string FailureReason(int error) {
    if (error == 0) {
        return std::string();
    }
    return std::strerror(error);
}

std::string WriteFailedMessage(int error) {
    std::string reason = FailureReason(error);
    return reason.empty() ? "Write failed!" : "Write failed! " + reason + ".";
}
