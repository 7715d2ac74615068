/*
 * Checks SaveTGA, which writes pixels as an uncompressed 24-bit TGA, and ConvertRowsToBGR, which
 * reorders channels and rows in memory. Saved files are compared byte by byte, or loaded again
 * through Image to show that writer and reader agree on row order. The header does not mark the
 * top row as first, so a reader takes the first stored row as the bottom one; the last argument of
 * SaveTGA decides whether rows are written as given or reversed.
 */
#include <fstream>
#include <iterator>
#include <vector>

#include "image_test_env.h"
#include "qxc/image.h"
#include "qxc/image_files.h"

namespace {

using QXC::Image;
using Bytes = std::vector<std::uint8_t>;

using QxcTgaWriter = ImageTest;

// A file that cannot be opened gives an empty vector, so callers assert that the save succeeded
// before they skip the 18 header bytes.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(QxcTgaWriter, TwoRgbaPixelsAreWrittenAsBgr) {
    const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string path = Root() + "shot.tga";
    ASSERT_TRUE(QXC::SaveTGA(path, 2, 1, pixels, QXC::FORMAT_RGBA8888, true));
    // The header is zero except for the type (2, uncompressed), the low bytes of width and height,
    // and the 24 bits per pixel. Alpha values 4 and 8 are dropped.
    Bytes expected(18, 0);
    expected[2] = 2;
    expected[12] = 2;
    expected[14] = 1;
    expected[16] = 24;
    expected.insert(expected.end(), {3, 2, 1, 7, 6, 5});
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(QxcTgaWriter, RowOrderFollowsTheFlag) {
    // Two rows of one RGB pixel: row 0 (1, 2, 3), row 1 (4, 5, 6).
    const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    const std::string bottomUp = Root() + "up.tga";
    const std::string topDown = Root() + "down.tga";
    ASSERT_TRUE(QXC::SaveTGA(bottomUp, 1, 2, pixels, QXC::FORMAT_RGB888, true));
    ASSERT_TRUE(QXC::SaveTGA(topDown, 1, 2, pixels, QXC::FORMAT_RGB888, false));
    const Bytes up = ReadAll(bottomUp);
    const Bytes down = ReadAll(topDown);
    EXPECT_EQ(Bytes(up.begin() + 18, up.end()), Bytes({3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(Bytes(down.begin() + 18, down.end()), Bytes({6, 5, 4, 3, 2, 1}));
}

TEST_F(QxcTgaWriter, SavedFileReadsBack) {
    Image source(3, 2, QXC::FORMAT_RGB888);
    for (std::uint64_t i = 0; i < source.dataSize; ++i) {
        // The 18 values run from 1 to 171 without wrapping, so each byte is distinct and a swapped
        // row or channel shows.
        source.data[i] = static_cast<std::uint8_t>(10 * i + 1);
    }
    // SaveTGA does not create folders, so the target must exist first.
    std::filesystem::create_directories(DataRoot());
    // The source has its top row first, so false reverses the rows for the file and loading turns
    // them back.
    ASSERT_TRUE(QXC::SaveTGA(DataRoot() + "back.tga", 3, 2, source.data.get(), source.format, false));
    Image image;
    ASSERT_TRUE(image.Load("back.png"));
    EXPECT_EQ(image.fileName, "back.tga");
    EXPECT_EQ(image.format, QXC::FORMAT_RGB888);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(Bytes(image.data.get(), image.data.get() + image.dataSize),
              Bytes(source.data.get(), source.data.get() + source.dataSize));
}

// rowBytes is the distance between source rows and stride the distance between output rows. A
// negative stride puts the first source row last: (1, 2, 3), (4, 5, 6) in RGB becomes 6, 5, 4, 3,
// 2, 1. The 0xee padding must not reach the output.
TEST_F(QxcTgaWriter, ConvertRowsToBgrFormatsAndStrides) {
    const std::uint8_t rgb[] = {1, 2, 3, 0xee, 4, 5, 6, 0xee};  // two rows, one padding byte each
    const std::uint8_t bgr[] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t rgba[] = {1, 2, 3, 9, 4, 5, 6, 9};
    struct Case { const char* name; const std::uint8_t* pixels; unsigned rowBytes; int format; int stride; Bytes out; };
    const Case cases[] = {
        {"RGB888 with padded rows", rgb, 4, QXC::FORMAT_RGB888, 3, {3, 2, 1, 6, 5, 4}},
        {"RGB888 turned over", rgb, 4, QXC::FORMAT_RGB888, -3, {6, 5, 4, 3, 2, 1}},
        {"BGR888 copied", bgr, 3, QXC::FORMAT_BGR888, 3, {1, 2, 3, 4, 5, 6}},
        {"BGR888 turned over", bgr, 3, QXC::FORMAT_BGR888, -3, {4, 5, 6, 1, 2, 3}},
        {"RGBA8888 drops alpha", rgba, 4, QXC::FORMAT_RGBA8888, 3, {3, 2, 1, 6, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<std::uint8_t[]> out = QXC::ConvertRowsToBGR(1, 2, c.pixels, c.rowBytes, c.format, c.stride);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Bytes(out.get(), out.get() + 6), c.out);
    }
    // A format without a conversion gives null, not an empty buffer.
    EXPECT_EQ(QXC::ConvertRowsToBGR(1, 2, rgba, 4, QXC::FORMAT_RGB565, 3), nullptr);
}

TEST_F(QxcTgaWriter, FailuresReturnFalse) {
    const std::uint8_t pixels[] = {1, 2, 3, 4};
    EXPECT_FALSE(QXC::SaveTGA(Root() + "565.tga", 1, 1, pixels, QXC::FORMAT_RGB565, true));
    // An unsupported format is refused silently and before a file is created, unlike the open and
    // write failures below, which are logged with the path.
    EXPECT_TRUE(Os().Lines().empty());
    EXPECT_FALSE(std::filesystem::exists(Root() + "565.tga"));

    const std::string noFolder = Root() + "missing/shot.tga";
    EXPECT_FALSE(QXC::SaveTGA(noFolder, 1, 1, pixels, QXC::FORMAT_RGB888, true));
    EXPECT_TRUE(Os().Logged("Failed to open file for write: " + noFolder));

    // The full device accepts the open and fails the flush.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(QXC::SaveTGA("/dev/full", 1, 1, pixels, QXC::FORMAT_RGB888, true));
        EXPECT_TRUE(Os().Logged("Failed to write file: /dev/full"));
    }
}

} // namespace
