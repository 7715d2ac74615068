// The frame statistics: what a frame takes from the test's counters, the file's title, summary,
// columns and rows, and writing it into the write folder.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <qxc/file.h>
#include <qxc/os.h>

#include "dx11tests/frame_statistics.h"

namespace {

using ORQ::FrameStatistics;
using ORQ::TestDescriptor;

// The counters of a test, answering set values and noting which were asked, in order.
struct CounterSource {
    // Each getter adds its own letter to `asked`, so one string comparison checks both which
    // counters were read and their order.
    std::uint32_t getVertexCount() { asked += "v"; return 10; }
    std::uint32_t getPrimitiveCount() { asked += "p"; return 20; }
    std::uint32_t getDrawCalls() { asked += "d"; return 3; }
    std::int32_t getTextureCount() { asked += "t"; return 4; }
    float getPixelCoverage() { asked += "c"; return coverage; }
    std::int32_t getSamplesPassed() { asked += "s"; return 5000; }
    std::int32_t getInstructionCount() { asked += "i"; return 77; }

    // Negative by default, which AddFrame takes as "unknown"; a test sets 0 or more to have
    // samples and instructions read as well.
    float coverage = -1.0f;
    std::string asked;
};

// A platform object that collects log lines, so a test can check what was reported and how often.
class LinesOS : public QXC::OS {
public:
    void Sleep(int) override {}
    double GetTimeMs() override { return 0.0; }
    const char* GetTag() override { return ""; }
    void Reserved9() override {}
    void Log(const char* format, ...) override {
        // vsnprintf cuts a message at 511 characters plus the terminator, so a long line is
        // shortened and never overruns the buffer.
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        lines.emplace_back(text);
    }
    std::vector<std::string> lines;
};

// Builds a frame directly, bypassing the counters and the coverage gate of AddFrame, so a test can
// combine values freely. averageFps is not set and keeps its default, which the expected texts
// show as 0.
FrameStatistics::Frame FrameOf(double frameTimeMs, std::uint32_t vertices, std::uint32_t primitives,
                               std::uint32_t draws, std::int32_t textures, std::int32_t samples, float coverage,
                               std::int32_t instructions) {
    FrameStatistics::Frame frame;
    frame.frameTimeMs = frameTimeMs;
    frame.vertexCount = vertices;
    frame.primitiveCount = primitives;
    frame.drawCalls = draws;
    frame.textureCount = textures;
    frame.samplesPassed = samples;
    frame.pixelCoverage = coverage;
    frame.instructionCount = instructions;
    return frame;
}

// Pads on the left as setw does with right alignment; text wider than the column is returned
// whole. Comparing before subtracting keeps the unsigned difference from wrapping round.
std::string Right(const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// Empty lines are kept as empty strings, so line positions match the text. The last element is the
// last table row, since the text has no line break after it.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The default window has 1000 pixels, so expected overdraw rates are simply samples divided by
// 1000. The "Auto" texture type appears as DXT1 in titles.
TestDescriptor Descriptor(std::int32_t width = 100, std::int32_t height = 10) {
    TestDescriptor descriptor;
    descriptor.SetTestName("dx_fangor").SetTextureType("Auto").SetWindowWidth(width).SetWindowHeight(height);
    return descriptor;
}

} // namespace

TEST(FrameStatistics, AddFrameAsksCoverageFirstAndGatesSamplesAndInstructionsOnIt) {
    const TestDescriptor descriptor = Descriptor();
    FrameStatistics statistics(&descriptor);
    CounterSource unknown;  // the base's -1.0 coverage
    statistics.AddFrame(16.5, unknown);
    // The missing "s" and "i" show that a coverage of -1 stops AddFrame from asking for samples
    // and instructions.
    EXPECT_EQ(unknown.asked, "vpdtc");
    CounterSource exact;
    // Zero is a known coverage, so it is the smallest value that opens the gate.
    exact.coverage = 0.0f;
    statistics.AddFrame(17.0, exact);
    EXPECT_EQ(exact.asked, "vpdtcsi");

    const auto& frames = statistics.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frameTimeMs, 16.5);
    // AddFrame does not derive an fps from the frame time; the field is still at its default.
    EXPECT_EQ(frames[0].averageFps, 0.0f);
    EXPECT_EQ(frames[0].vertexCount, 10u);
    EXPECT_EQ(frames[0].primitiveCount, 20u);
    EXPECT_EQ(frames[0].drawCalls, 3u);
    EXPECT_EQ(frames[0].textureCount, 4);
    EXPECT_EQ(frames[0].pixelCoverage, -1.0f);
    // The source would have answered 5000 and 77, so the zeros prove that the frame's defaults
    // were left in place.
    EXPECT_EQ(frames[0].samplesPassed, 0);
    EXPECT_EQ(frames[0].instructionCount, 0);
    EXPECT_EQ(frames[1].samplesPassed, 5000);
    EXPECT_EQ(frames[1].instructionCount, 77);
}

// A single frame is below the two that a summary needs, so the header has to follow the title's
// empty line at once. The whole text is compared, which also fixes the missing line break at the
// end.
TEST(FrameStatistics, OneFrameWritesTitleColumnsAndOneRow) {
    const TestDescriptor descriptor = Descriptor();
    FrameStatistics statistics(&descriptor);
    statistics.Add(FrameOf(16.25, 300, 100, 12, 5, 2000, 0.0f, 640));

    std::string expected = "dx_fangor DXT1 100x10\n\n";
    for (const char* label : {"Frame", "Frame time", "Avg FPS", "Vertex count", "Primitive count", "Pixel Coverage",
                              "Draw calls", "Texture count", "Samples passed", "Overdraw rate"}) {
        expected += Right(label, 20);
    }
    expected += Right("Texture memory BW in MiB", 40) + Right("Shader instruction count", 40);
    // From 2000 samples, overdraw is 2000 / 1000 = 2.00000 and bandwidth is 2000 * 0.5 / 1048576,
    // about 0.00095. Integer columns show no decimals.
    expected += "\n" + Right("0", 20) + Right("16.25000", 20) + Right("0.00000", 20) + Right("300", 20) +
                Right("100", 20) + Right("0.00000", 20) + Right("12", 20) + Right("5", 20) + Right("2000", 20) +
                Right("2.00000", 20) + Right("0.00095", 40) + Right("640", 40);
    EXPECT_EQ(statistics.Text(), expected);
}

TEST(FrameStatistics, Titles) {
    // Screen modes 1 and 2 add a word to the title, while 0 and the unlisted 3 add none. A step
    // time shows only above zero, so both -1 and 0 appear among the cases.
    struct Case {
        std::int32_t screenMode;
        std::int32_t frameStepMs;
        const char* texture;
        const char* title;
    };
    const Case cases[] = {
        {0, -1, "Auto", "dx_fangor DXT1 100x10"},
        {1, 0, "888", "dx_fangor 888 100x10 offscreen"},
        {2, 40, "ETC1to888", "dx_fangor ETC1to888 100x10 hybrid fixed frame step time (ms): 40"},
        {0, 16, "DXT1", "dx_fangor DXT1 100x10 fixed frame step time (ms): 16"},
        {3, -1, "", "dx_fangor  100x10"},
    };
    for (const Case& c : cases) {
        TestDescriptor descriptor = Descriptor();
        descriptor.SetScreenMode(c.screenMode).SetFrameStepTime(c.frameStepMs).SetTextureType(c.texture);
        // No frames are added: the title does not depend on them, and Text() has to work with an
        // empty list.
        FrameStatistics statistics(&descriptor);
        const std::string text = statistics.Text();
        EXPECT_EQ(text.substr(0, text.find('\n')), c.title);
        // Two line breaks in a row mean that an empty line separates the title from what follows.
        EXPECT_EQ(text.substr(text.find('\n'), 2), "\n\n");
    }
}

// Three frames whose values peak in frame 1, or fall steadily for the instructions, so that
// minimum, maximum and closest frame can be told apart by their numbers.
TEST(FrameStatistics, SummaryOfSeveralFrames) {
    const TestDescriptor descriptor = Descriptor();
    FrameStatistics statistics(&descriptor);
    // A zero frame time in frame 0 exercises the Positive rule: the minimum moves from 0 to 20 to
    // 10, and the average is (20 + 10) / 2 = 15. Both later frames are 5 away from it, so the
    // earlier one, frame 1, is named.
    statistics.Add(FrameOf(0.0, 100, 50, 10, 4, 2000, 0.0f, 300));
    statistics.Add(FrameOf(20.0, 300, 150, 30, 8, 4000, 0.0f, 100));
    // Zero instructions still count as known: (300 + 100 + 0) / 3 = 133.33333, and frame 1 is
    // closest at a distance of 33.33. Zero samples likewise give an average of 2000, which frame 0
    // meets exactly.
    statistics.Add(FrameOf(10.0, 200, 100, 20, 6, 0, 0.0f, 0));
    const std::vector<std::string> lines = LinesOf(statistics.Text());

    // Four lines per quantity, the last one empty, in the order Text() writes them. With eleven
    // quantities this makes 44 lines.
    const std::vector<std::string> summary = {
        // A zero first frame time gives way to the first positive one; the average skips frame 0.
        "Min frame time (ms) : 10.00000 at frame: 2",
        "Max frame time (ms) : 20.00000 at frame: 1",
        "Avg frame time (ms) : 15.00000 closest frame to avg: 1",
        "",
        // Nothing fills the fps: the non-positive minimum keeps moving on, no closest frame.
        "Min avg fps : 0.00000 at frame: 2",
        "Max avg fps : 0.00000 at frame: 0",
        "Avg avg fps : 0.00000 closest frame to avg: -1",
        "",
        "Min vertex count : 100 at frame: 0",
        "Max vertex count : 300 at frame: 1",
        "Avg vertex count : 200.00000 closest frame to avg: 2",
        "",
        "Min primitive count : 50 at frame: 0",
        "Max primitive count : 150 at frame: 1",
        "Avg primitive count : 100.00000 closest frame to avg: 2",
        "",
        "Min pixel coverage : 0.00000 at frame: 0",
        "Max pixel coverage : 0.00000 at frame: 0",
        "Avg pixel coverage : 0.00000 closest frame to avg: 0",
        "",
        "Min draw calls : 10 at frame: 0",
        "Max draw calls : 30 at frame: 1",
        "Avg draw calls : 20.00000 closest frame to avg: 2",
        "",
        "Min texture count : 4 at frame: 0",
        "Max texture count : 8 at frame: 1",
        "Avg texture count : 6.00000 closest frame to avg: 2",
        "",
        "Min samples passed : 0 at frame: 2",
        "Max samples passed : 4000 at frame: 1",
        "Avg samples passed : 2000.00000 closest frame to avg: 0",
        "",
        "Min overdraw rate : 0.00000 at frame: 2",
        "Max overdraw rate : 4.00000 at frame: 1",
        "Avg overdraw rate : 2.00000 closest frame to avg: 0",
        "",
        "Min texture read memory bandwidth (MiB - assume 4 bit/pixel textures) : 0.00000 at frame: 2",
        "Max texture read memory bandwidth (MiB - assume 4 bit/pixel textures) : 0.00191 at frame: 1",
        "Avg texture read memory bandwidth (MiB - assume 4 bit/pixel textures) : 0.00095 closest frame to avg: 0",
        "",
        "Min instruction count : 0 at frame: 2",
        "Max instruction count : 300 at frame: 0",
        "Avg instruction count : 133.33333 closest frame to avg: 1",
        "",
    };
    // Stops the test on a wrong count, because the checks below index into `lines` without looking
    // at its size.
    ASSERT_EQ(lines.size(), 2 + summary.size() + 4);  // title, empty line, summary, header, 3 rows
    EXPECT_EQ(lines[0], "dx_fangor DXT1 100x10");
    EXPECT_EQ(lines[1], "");
    for (std::size_t i = 0; i < summary.size(); ++i) {
        EXPECT_EQ(lines[2 + i], summary[i]) << "summary line " << i;
    }
    // Only the first column is checked, to show that the header comes right after the summary and
    // that the last row belongs to frame 2.
    EXPECT_EQ(lines[2 + summary.size()].substr(0, 20), Right("Frame", 20));
    EXPECT_EQ(lines.back().substr(0, 20), Right("2", 20));
}

TEST(FrameStatistics, UnknownCountersGiveNoAverageOrClosestFrame) {
    const TestDescriptor descriptor = Descriptor();
    FrameStatistics statistics(&descriptor);
    // The base's answers: texture count -1, coverage -1 (so samples and instructions 0).
    struct BaseCounters {
        std::uint32_t getVertexCount() { return 0; }
        std::uint32_t getPrimitiveCount() { return 0; }
        std::uint32_t getDrawCalls() { return 0; }
        std::int32_t getTextureCount() { return -1; }
        float getPixelCoverage() { return -1.0f; }
        // This and the next getter return -1, yet the frames hold 0 for both, because the negative
        // coverage keeps AddFrame from calling them.
        std::int32_t getSamplesPassed() { return -1; }
        std::int32_t getInstructionCount() { return -1; }
    } base;
    // Texture count and coverage start their average at -1 and gain nothing from the second frame.
    // Samples and instructions were never asked, so they average a known 0 and name frame 0. The
    // frame time leaves frame 0 out and averages 17.
    statistics.AddFrame(16.0, base);
    statistics.AddFrame(17.0, base);
    const std::string text = statistics.Text();
    EXPECT_NE(text.find("Avg texture count : -1.00000 closest frame to avg: -1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Avg pixel coverage : -1.00000 closest frame to avg: -1\n"), std::string::npos);
    EXPECT_NE(text.find("Avg samples passed : 0.00000 closest frame to avg: 0\n"), std::string::npos);
    EXPECT_NE(text.find("Avg instruction count : 0.00000 closest frame to avg: 0\n"), std::string::npos);
    EXPECT_NE(text.find("Avg frame time (ms) : 17.00000 closest frame to avg: 1\n"), std::string::npos);

    // A negative first sample count starts the average at -1 and hides the closest frames that
    // depend on it.
    FrameStatistics negative(&descriptor);
    // Added directly, so the negative sample count gets past the coverage gate. The average is -1
    // + 0 / 2 = -1; overdraw and bandwidth are negative in this frame too and start at -1 in the
    // same way.
    negative.Add(FrameOf(16.0, 0, 0, 0, 0, -1, 0.0f, 0));
    negative.Add(FrameOf(16.0, 0, 0, 0, 0, 0, 0.0f, 0));
    const std::string negativeText = negative.Text();
    EXPECT_NE(negativeText.find("Avg samples passed : -1.00000 closest frame to avg: -1\n"), std::string::npos)
        << negativeText;
    EXPECT_NE(negativeText.find("Avg overdraw rate : -1.00000 closest frame to avg: -1\n"), std::string::npos);
    EXPECT_NE(negativeText.find("(MiB - assume 4 bit/pixel textures) : -1.00000 closest frame to avg: -1\n"),
              std::string::npos);
}

TEST(FrameStatistics, WindowOfFourPixelsOrLessHasNoOverdrawRate) {
    // The products are 4, 1 and 0 pixels: the limit itself, two negative sides whose product is
    // positive, and an empty window with one large side.
    for (const auto& [width, height] : {std::pair{2, 2}, std::pair{-1, -1}, std::pair{0, 1080}}) {
        const TestDescriptor descriptor = Descriptor(width, height);
        FrameStatistics statistics(&descriptor);
        statistics.Add(FrameOf(16.0, 0, 0, 0, 0, 400, 0.0f, 0));
        statistics.Add(FrameOf(17.0, 0, 0, 0, 0, 800, 0.0f, 0));
        const std::vector<std::string> lines = LinesOf(statistics.Text());
        const std::string text = statistics.Text();
        // Both frames have the rate -1, and a tie does not move an extreme, so minimum and maximum
        // both stay at frame 0.
        EXPECT_NE(text.find("Min overdraw rate : -1.00000 at frame: 0\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Max overdraw rate : -1.00000 at frame: 0\n"), std::string::npos);
        // Column 10 of each row.
        for (std::size_t row = lines.size() - 2; row < lines.size(); ++row) {
            EXPECT_EQ(lines[row].substr(9 * 20, 20), Right("-1.00000", 20)) << lines[row];
        }
    }
}

// Runs in one sequence on a shared folder and platform object: a first save, a save over the same
// file, a save that cannot open, and one without the platform object. The order matters, since
// each step builds on the state left by the one before.
TEST(FrameStatistics, SaveWritesIntoTheWriteFolderAndReportsAFailedOpen) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and `folder`
    // then holds the real name.
    std::string folder = ::testing::TempDir() + "dx11_statsXXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    // The raw pointer is kept beside g_os so that the collected lines can be read through the
    // derived type.
    LinesOS* os = new LinesOS;
    QXC::g_os = os;

    const TestDescriptor descriptor = Descriptor();
    FrameStatistics statistics(&descriptor);
    statistics.Add(FrameOf(16.0, 1, 2, 3, 4, 5, 0.0f, 6));
    QXC::File::SetWritePath(folder);
    // A fixed number of seconds makes the name predictable, so the test can open the file itself.
    const std::string name = ORQ::StatisticsFileName(1700000000);
    EXPECT_EQ(name, "statistics_1700000000.txt");
    statistics.Save(name);
    // Binary mode reads the bytes unchanged, so the comparison with Text() covers line breaks as
    // well.
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), statistics.Text());
    // Saving again replaces the file.
    statistics.Add(FrameOf(17.0, 1, 2, 3, 4, 5, 0.0f, 6));
    statistics.Save(name);
    std::ifstream again(folder + "/" + name, std::ios::binary);
    std::stringstream rewritten;
    rewritten << again.rdbuf();
    EXPECT_EQ(rewritten.str(), statistics.Text());
    // Neither successful save may log anything; this also makes sure that the line expected
    // further down comes from the failed one.
    EXPECT_TRUE(os->lines.empty());

    // A write folder below a plain file cannot be created.
    std::ofstream(folder + "/blocker") << "x";
    QXC::File::SetWritePath(folder + "/blocker");
    statistics.Save(name);
    // Compares the whole list, so the failure must be reported exactly once.
    EXPECT_EQ(os->lines, (std::vector<std::string>{"error at saveInTextFile"}));

    // The log lines are compared before this point, because `os` must not be used once the object
    // has been released.
    QXC::OS::Release(&QXC::g_os);
    // Without the platform object a failed open is silent.
    statistics.Save(name);
    QXC::File::ClearDataPaths();

    // The name depends on the current time, so only its fixed start and end can be checked. rfind
    // with position 0 matches at the very beginning only.
    const std::string current = ORQ::StatisticsFileName();
    EXPECT_EQ(current.rfind("statistics_", 0), 0u);
    EXPECT_EQ(current.substr(current.size() - 4), ".txt");
}
