/*
 * Checks that a .raw file, found through a .png name, loads as 1024 x 512 RGB32F whatever its
 * length: a row is 1024 * 12 = 12288 bytes, and everything after the 16 stored bytes is zero.
 */
#include "image_test_env.h"
#include "qxc/image.h"

namespace {

using QXC::Image;

using QxcRawReader = ImageTest;

TEST_F(QxcRawReader, FixedSizeAndAShortFileFillsItsLength) {
    Write("sky.raw", std::string(12, '\x3f') + "tail");
    Image image;
    ASSERT_TRUE(image.Load("sky.png"));
    EXPECT_EQ(image.fileName, "sky.raw");
    EXPECT_EQ(image.format, QXC::FORMAT_RGB32F);
    EXPECT_EQ(image.width, 1024u);
    EXPECT_EQ(image.height, 512u);
    EXPECT_EQ(image.rowPitch, 12288u);
    EXPECT_EQ(image.faceSize, 6291456u);
    EXPECT_EQ(image.dataSize, 6291456u);
    EXPECT_EQ(image.mipCount, 0u);
    EXPECT_EQ(image.data[0], 0x3f);
    EXPECT_EQ(image.data[15], 'l');
    EXPECT_EQ(image.data[16], 0);
    EXPECT_EQ(image.data[6291455], 0);
}

} // namespace
