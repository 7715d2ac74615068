/*
 * Tests the ASTC import, both directly through ImportASTC and through Image::Load.
 * WriteAstcWithLevels puts a top level and its numbered mip files under the data root, and the
 * importer has to join them into one buffer. The failure tests begin with an intact chain, damage
 * one file of it and then check the null result and what was logged.
 */
#include <cstring>

#include "image_test_env.h"
#include "qxc/image.h"
#include "qxc/image_files.h"

namespace {

using QXC::Image;
using namespace QXC::Testing;

using QxcAstcReader = ImageTest;

// Square blocks filled with one constant colour, so a test can compare any block of the joined
// data with the same 16 bytes.
AstcFixture Astc(std::uint8_t block, std::uint32_t width, std::uint32_t height) {
    AstcFixture astc;
    astc.blockWidth = block;
    astc.blockHeight = block;
    astc.width = width;
    astc.height = height;
    astc.block = AstcConstantBlock(200, 100, 50, 255);
    return astc;
}

// Halving 256 down to 1 gives nine levels, yet the chain has ten. From 4 x 4 on a level fits in
// one block, which is why the sum below ends in four single blocks.
TEST_F(QxcAstcReader, SixBySixBlocksJoinTenLevelsAsFormat14) {
    const std::uint64_t total = WriteAstcWithLevels(DataRoot(), "textures/rock.astc", Astc(6, 256, 256));
    std::uint64_t size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mips = 0;
    const std::unique_ptr<std::uint8_t[]> levels = QXC::ImportASTC("textures/rock.astc", size, width, height, mips);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(size, total);
    EXPECT_EQ(width, 256u);
    EXPECT_EQ(height, 256u);
    // Counts the levels below the top one.
    EXPECT_EQ(mips, 9u);
    // 43 x 43 blocks of 16 bytes, then the 128 x 128 level.
    EXPECT_EQ(total, 29584u + 22u * 22u * 16u + 11u * 11u * 16u + 6u * 6u * 16u + 3u * 3u * 16u + 2u * 2u * 16u + 4u * 16u);
    const std::array<std::uint8_t, 16> block = AstcConstantBlock(200, 100, 50, 255);
    // The second level must begin right after the 43 x 43 blocks of the first; a file header left
    // in between would shift it.
    EXPECT_EQ(std::memcmp(levels.get() + 29584, block.data(), 16), 0);
    EXPECT_EQ(std::memcmp(levels.get() + size - 16, block.data(), 16), 0);

    Image image;
    // Asks for a .png name although the fixture wrote .astc files; the fileName check below shows
    // which one was loaded.
    ASSERT_TRUE(image.Load("textures/rock.png"));
    EXPECT_EQ(image.format, 14);
    EXPECT_EQ(image.mipCount, 9u);
    EXPECT_EQ(image.dataSize, total);
    EXPECT_EQ(image.fileName, "textures/rock.astc");
    // Stays 1 in the image although the file's blocks are 6 pixels wide.
    EXPECT_EQ(image.blockWidth, 1);
}

TEST_F(QxcAstcReader, LevelNamesAreCutAtTheFirstDot) {
    // The first dot is in the directory name, so the level files land beside a.b rather than in
    // it. Mip 9 exists even for a 16 x 16 image, which reaches 1 x 1 at mip 4.
    WriteAstcWithLevels(DataRoot(), "textures/a.b/rock.astc", Astc(8, 16, 16));
    EXPECT_TRUE(std::filesystem::exists(DataRoot() + "textures/a_mip_1.astc"));
    EXPECT_TRUE(std::filesystem::exists(DataRoot() + "textures/a_mip_9.astc"));
    std::uint64_t size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mips = 0;
    // Succeeds only if the importer cuts the name just as the fixture does.
    EXPECT_NE(QXC::ImportASTC("textures/a.b/rock.astc", size, width, height, mips), nullptr);
}

TEST_F(QxcAstcReader, BrokenFilesFailWithTheirMessages) {
    // spoil is a plain function pointer, so the lambdas cannot capture and receive the root as an
    // argument.
    struct Case { const char* name; void (*spoil)(const std::string& root); const char* message; };
    const Case cases[] = {
        {"missing level",
         [](const std::string& root) { std::filesystem::remove(root + "rock_mip_4.astc"); },
         "Missing ASTC mipmaps!!!"},
        {"level shorter than its header promises",
         [](const std::string& root) { std::filesystem::resize_file(root + "rock_mip_2.astc", 16 + 15); },
         "Failed to read file rock_mip_2.astc\n"},
        {"top level short",
         [](const std::string& root) { std::filesystem::resize_file(root + "rock.astc", 20); },
         "Failed to read file rock.astc\n"},
        {"block width 2",
         [](const std::string& root) {
             // The three numbers in the expected message are the block's width, height and depth.
             AstcFixture bad = Astc(2, 8, 8);
             WriteFixtureFile(root + "rock.astc", MakeAstc(bad));
         },
         "File rock.astc not recognized 2 2 1\n"},
        {"level block depth 2",
         [](const std::string& root) {
             // Width and height are valid here, so the depth alone causes the refusal.
             AstcFixture bad = Astc(4, 8, 8);
             bad.blockDepth = 2;
             WriteFixtureFile(root + "rock_mip_1.astc", MakeAstc(bad));
         },
         "File rock_mip_1.astc not recognized 4 4 2\n"},
        {"level above 1 GiB",
         [](const std::string& root) {
             // The header of a 16777215 x 16777215 level, without its blocks.
             const std::string header = MakeAstc(Astc(4, 0, 0)).substr(0, 7);
             // The seven bytes kept are the magic and the block size; the nine added are three
             // 24-bit sizes. The explicit length 9 is needed because the text contains zero bytes.
             // At 4 x 4 this means 4194304 blocks each way, far above the limit.
             WriteFixtureFile(root + "rock_mip_3.astc", header + std::string("\xff\xff\xff\xff\xff\xff\x01\x00\x00", 9));
         },
         "rock_mip_3.astc: pixel data above the size limit"},
        {"zero width", [](const std::string& root) { WriteFixtureFile(root + "rock.astc", MakeAstc(Astc(4, 0, 8))); },
         "rock.astc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, which restores whatever the previous one removed or cut.
        WriteAstcWithLevels(DataRoot(), "rock.astc", Astc(4, 32, 32));
        c.spoil(DataRoot());
        // Cleared after the damage and before the import, so a message from an earlier case cannot
        // satisfy this one.
        Os().ClearLines();
        std::uint64_t size = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t mips = 0;
        EXPECT_EQ(QXC::ImportASTC("rock.astc", size, width, height, mips), nullptr);
        EXPECT_TRUE(Os().Logged(c.message)) << (Os().Lines().empty() ? "" : Os().Lines()[0]);
    }
}

TEST_F(QxcAstcReader, WrongMagicFailsSilently) {
    WriteAstcWithLevels(DataRoot(), "rock.astc", Astc(4, 8, 8));
    // Sixteen bytes are a full header, so the test reaches the magic check instead of failing on a
    // short read.
    Write("rock.astc", std::string(16, '\0'));
    std::uint64_t size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mips = 0;
    EXPECT_EQ(QXC::ImportASTC("rock.astc", size, width, height, mips), nullptr);
    // Unlike the cases above, a wrong magic returns null without logging a line.
    EXPECT_TRUE(Os().Lines().empty());
}

} // namespace
