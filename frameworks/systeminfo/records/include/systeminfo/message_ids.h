#pragma once
// Identifiers of the messages the benchmark service reports to the user interface. Each names a
// message and is the stem of its dictionary entries: "<id>Title" and "<id>Body" where the
// dictionaries hold them. Only the texts matter; compare them, never their addresses.

#include <string>

namespace sysinf::messages {

inline const std::string kAlreadyRunning = "AlreadyRunning";
inline const std::string kBatteryConnected = "BatteryConnected";
inline const std::string kBenchmarkError = "BenchmarkError";
// A plain dictionary key; also the error text of a result whose test could not be created.
inline const std::string kCannotCreateTest = "STATUS_CANNOT_CREATE_TEST";
// Not an error: a damaged results file was moved aside; the message text is its new path.
inline const std::string kDamagedResults = "DamagedResults";
inline const std::string kDatabaseError = "DatabaseError";
inline const std::string kEmailTakenDialog = "EmailTakenDialog";
inline const std::string kFocusLost = "FocusLost";
inline const std::string kInternalError = "InternalError";
inline const std::string kInvalidCredentials = "InvalidCredentials";
inline const std::string kInvalidEmailDialog = "InvalidEmailDialog";
inline const std::string kNetworkError = "NetworkError";
inline const std::string kOutdatedDialog = "OutdatedDialog";
inline const std::string kPrimaryScreen = "PrimaryScreen";
inline const std::string kSyncErrorDialog = "SyncErrorDialog";
inline const std::string kUsernameTakenDialog = "UsernameTakenDialog";

} // namespace sysinf::messages
