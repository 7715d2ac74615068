#pragma once
// The program's exit statuses: one per kind of fatal error, so that a script tells a failure
// from a normal quit. `vantrel --help` and the README list them.

#include <QString>

namespace QtUI {

enum ExitStatus : int {
    // Quit by the user, or by SIGTERM or SIGINT.
    kExitNormal = 0,
    // An unexpected error ("Internal error"), also a standard exception escaping start-up.
    kExitInternalError = 1,
    // The community service cannot be reached, or refused this version of the program.
    kExitNetworkError = 2,
    // The test data could not be synchronised (no data server, or a failed download).
    kExitDataError = 3,
    // The results store cannot be opened or written.
    kExitStoreError = 4,
    // The user declined the synchronisation of the test data.
    kExitSynchronizationRefused = 5,
};

// The status a fatal message of the service ends the program with; its identifier names the
// kind. An unknown identifier counts as an internal error.
ExitStatus exitStatusOfFatalMessage(const QString& messageId);

} // namespace QtUI
