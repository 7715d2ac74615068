/*
 * Checks how a captured frame becomes a TGA file, without touching the disk. The fixture installs
 * a global logger with a capturing sink and sets a write folder; the tests then call the save
 * function with a recording writer in place of the real one. They compare the arguments that
 * reached the writer and the exact log line for success, a failed write and an unusable frame.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hexrt/log.h"
#include "testbase/screenshot_file.h"
#include "qxc/file.h"

namespace {

// Puts the numeric severity in front of the text, so one string comparison checks both: captures
// are expected at 3, failures at 5.
class CapturingSink : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        lines.push_back(std::to_string(message.severity()) + " " + message.text());
    }
    std::vector<std::string> lines;
};

struct WrittenTga {
    std::string path;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
    bool flip = false;
};

class SaveScreenshotFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto logger = std::make_shared<hexrt::log::Logger>();
        sink_ = std::make_shared<CapturingSink>();
        logger->addSink(sink_);
        hexrt::log::Logger::setTheGlobal(logger);
        QXC::File::ClearDataPaths();
        QXC::File::SetWritePath("/tmp/vantrel-out");
    }
    // The logger and the data paths are process-wide, so they are reset here to keep them out of
    // later tests.
    void TearDown() override {
        hexrt::log::Logger::setTheGlobal(nullptr);
        QXC::File::ClearDataPaths();
    }

    // The writer notes its arguments before it answers, so a write told to fail is still counted.
    // It captures the fixture by pointer and must not outlive it.
    ORQ::TgaWriter Recorder(bool succeed) {
        return [this, succeed](const std::string& path, uint32_t width, uint32_t height,
                               const std::vector<uint8_t>& rgb, bool flip) {
            written_.push_back({path, width, height, rgb, flip});
            return succeed;
        };
    }

    std::shared_ptr<CapturingSink> sink_;
    std::vector<WrittenTga> written_;
};

TEST_F(SaveScreenshotFileTest, DropsAlphaAndWritesFlippedIntoTheWriteFolder) {
    // Two RGBA pixels in one row: the alpha bytes 255 and 128 must vanish, leaving six of the
    // eight bytes.
    const ORQ::FramePixels pixels{2, 1, {1, 2, 3, 255, 4, 5, 6, 128}};
    ORQ::SaveScreenshotFile("scr_gl_test_000040", true, pixels, Recorder(true));
    ASSERT_EQ(written_.size(), 1u);
    EXPECT_EQ(written_[0].path, "/tmp/vantrel-out/scr_gl_test_000040.tga");
    EXPECT_EQ(written_[0].width, 2u);
    EXPECT_EQ(written_[0].height, 1u);
    EXPECT_EQ(written_[0].rgb, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(written_[0].flip);
    EXPECT_EQ(sink_->lines, std::vector<std::string>{"3 Screenshot captured: /tmp/vantrel-out/scr_gl_test_000040.tga"});
}

TEST_F(SaveScreenshotFileTest, FailedWriteIsLogged) {
    ORQ::SaveScreenshotFile("scr_x_000000", true, {1, 1, {9, 9, 9, 9}}, Recorder(false));
    EXPECT_EQ(written_.size(), 1u);
    EXPECT_EQ(sink_->lines, std::vector<std::string>{"5 Can not save screenshot: /tmp/vantrel-out/scr_x_000000.tga"});
}

TEST_F(SaveScreenshotFileTest, NothingWrittenWithoutAWholeFrame) {
    struct Case {
        const char* name;
        bool captured;
        ORQ::FramePixels pixels;
    };
    // The last case is one byte short: 2 x 2 pixels at four bytes each need 16, and 15 are given.
    const Case kCases[] = {
        {"read-back failed", false, {1, 1, {1, 2, 3, 4}}},
        {"zero width", true, {0, 1, {1, 2, 3, 4}}},
        {"zero height", true, {1, 0, {1, 2, 3, 4}}},
        {"no bytes", true, {1, 1, {}}},
        {"fewer bytes than the size needs", true, {2, 2, std::vector<uint8_t>(15, 7)}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The sink gathers lines across the cases, so it is emptied here. The written list needs
        // no clearing, since it has to stay empty throughout.
        sink_->lines.clear();
        ORQ::SaveScreenshotFile("scr_x_000000", c.captured, c.pixels, Recorder(true));
        EXPECT_TRUE(written_.empty());
        EXPECT_EQ(sink_->lines, std::vector<std::string>{"5 Could not capture screen to scr_x_000000"});
    }
}

} // namespace
