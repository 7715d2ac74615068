/*
 * Turns a fatal message's id into an exit status; an id that matches no branch ends as
 * kExitInternalError, so a new id needs its own branch to be told apart.
 */
#include "ui/ExitStatus.h"

#include <systeminfo/message_ids.h>

namespace QtUI {

ExitStatus exitStatusOfFatalMessage(const QString& messageId) {
    namespace messages = sysinf::messages;
    const std::string id = messageId.toStdString();
    if (id == messages::kNetworkError || id == messages::kOutdatedDialog) {
        return kExitNetworkError;
    }
    if (id == messages::kSyncErrorDialog) {
        return kExitDataError;
    }
    if (id == messages::kDatabaseError) {
        return kExitStoreError;
    }
    return kExitInternalError;
}

} // namespace QtUI
