/*
 * Pins the exact text of the message identifiers in its table and checks that no two of them are
 * equal.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "systeminfo/message_ids.h"

namespace {

namespace msg = sysinf::messages;

struct Case {
    // A pointer, so the table copies no string while static objects are being initialised.
    const std::string* constant;
    const char* text;
};

const Case kCases[] = {
    {&msg::kAlreadyRunning, "AlreadyRunning"},
    {&msg::kBatteryConnected, "BatteryConnected"},
    {&msg::kBenchmarkError, "BenchmarkError"},
    {&msg::kCannotCreateTest, "STATUS_CANNOT_CREATE_TEST"},
    {&msg::kDatabaseError, "DatabaseError"},
    {&msg::kEmailTakenDialog, "EmailTakenDialog"},
    {&msg::kFocusLost, "FocusLost"},
    {&msg::kInternalError, "InternalError"},
    {&msg::kInvalidCredentials, "InvalidCredentials"},
    {&msg::kInvalidEmailDialog, "InvalidEmailDialog"},
    {&msg::kNetworkError, "NetworkError"},
    {&msg::kOutdatedDialog, "OutdatedDialog"},
    {&msg::kPrimaryScreen, "PrimaryScreen"},
    {&msg::kSyncErrorDialog, "SyncErrorDialog"},
    {&msg::kUsernameTakenDialog, "UsernameTakenDialog"},
};

} // namespace

TEST(MessageIds, FifteenExactDistinctTexts) {
    std::set<std::string> seen;
    for (const Case& c : kCases) {
        EXPECT_EQ(*c.constant, c.text);
        // The set drops repeats, so its size falls below the row count as soon as two identifiers
        // share a text.
        seen.insert(*c.constant);
    }
    EXPECT_EQ(std::size(kCases), 15u);
    EXPECT_EQ(seen.size(), 15u);
}
