/*
 * Pins down the text reported for each status number and the messages carried by the file
 * exceptions. The status checks run from one table, while the exception checks cover message
 * building, catching by base class and copying.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qxc/io_exception.h"
#include "qxc/status.h"

namespace {

struct StatusCase { const char* name; int status; const char* text; };
// Both 0 and 24 report an empty text, so an empty result does not mean success alone. Gaps such as
// 7 and 11, and numbers outside the range on either side, share one fallback text.
const StatusCase kStatusCases[] = {
    {"success reports nothing", 0, ""},
    {"first named failure", 1, "OUT_OF_VMEMORY"},
    {"file not found", 3, "FILE_NOT_FOUND"},
    {"gap below ten", 7, "UNDEFINED_ERROR"},
    {"gap at eleven", 11, "UNDEFINED_ERROR"},
    {"system memory", 10, "OUT_OF_MEMORY"},
    {"interrupted reports nothing", 24, ""},
    {"scene version text", 25, "Invalid scene version"},
    {"context text keeps its spelling", 26, "Unable to initalize GPU context"},
    {"beyond the table", 27, "UNDEFINED_ERROR"},
    {"negative", -1, "UNDEFINED_ERROR"},
};

TEST(QxcStatusText, EachValueHasItsReportText) {
    for (const StatusCase& c : kStatusCases) {
        EXPECT_STREQ(QXC::GetStatusText(c.status), c.text) << c.name;
    }
}

TEST(QxcIOExceptions, MessagesAreBuiltFromTheirArguments) {
    EXPECT_STREQ(QXC::FileNotExistsException("").what(), "The file does not exist=");
    EXPECT_STREQ(QXC::FileNotExistsException("a/b.txt").what(), "The file does not exist=a/b.txt");
    EXPECT_STREQ(QXC::FileNotValidWorkingDirectoryException("").what(), "Invalid working directory: ");
    EXPECT_STREQ(QXC::FileNotEnoughtMemory("QXC_IO_NO_ENOUGHT_MEMORY").what(), "QXC_IO_NO_ENOUGHT_MEMORY");
}

TEST(QxcIOExceptions, DerivedExceptionsAreCaughtAsTheBase) {
    try {
        throw QXC::FileNotExistsException("x");
    } catch (const QXC::IOException& e) {
        EXPECT_STREQ(e.what(), "The file does not exist=x");
    }
}

// The copy must own its text: a pointer into the original's storage would dangle after the reset.
TEST(QxcIOExceptions, CopyKeepsTheMessageAfterTheOriginalIsGone) {
    auto original = std::make_unique<QXC::IOException>(std::string("parse failed"));
    QXC::IOException copy(*original);
    original.reset();
    EXPECT_STREQ(copy.what(), "parse failed");
}

} // namespace
