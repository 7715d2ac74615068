// The texture-fill test's images as the build writes them, read back through the library's
// image loader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "dx11tests/etc1.h"
#include "dx11tests/fill_pictures.h"
#include "dx11tests/fill_textures.h"
#include "dx11tests/image2d.h"
#include "qxc/file.h"
#include "bc1_decoder.h"

namespace {

// Peak signal to noise in dB of the colour channels of two pictures of the same size.
double Psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t pixels) {
    // Sums the squared differences of red, green and blue; every fourth byte is alpha and is left
    // out.
    double sum = 0;
    for (std::size_t i = 0; i < pixels * 4; ++i) {
        if (i % 4 != 3) {
            const double d = double(a[i]) - double(b[i]);
            sum += d * d;
        }
    }
    // Three bytes of each pixel were counted, hence three samples per pixel.
    const double mean = sum / (pixels * 3.0);
    // Equal pictures have a mean of 0, which cannot be divided by, so they report 99 dB. A mean
    // squared error of 65.025, about 8 steps per channel, gives 10 * log10(65025 / 65.025) = 30
    // dB.
    return mean == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// The first level of BC1 blocks as RGBA8888 (width and height multiples of 4).
std::vector<std::uint8_t> DecodeBC1(const std::uint8_t* blocks, unsigned width, unsigned height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (unsigned by = 0; by < height / 4; ++by) {
        for (unsigned bx = 0; bx < width / 4; ++bx) {
            // Blocks are 8 bytes each and stored row by row. In a picture 8 pixels wide, block (1,
            // 1) starts at byte (1 * 2 + 1) * 8 = 24.
            const std::vector<std::uint8_t> block = dx11::testing::DecodeBC1Block(blocks + (by * (width / 4) + bx) * 8);
            for (unsigned i = 0; i < 16; ++i) {
                // Moves one pixel from block order to picture order: i = 6 is column 2, row 1 of
                // its block.
                std::copy_n(&block[4 * i], 4, &pixels[((by * 4 + i / 4) * std::size_t(width) + bx * 4 + i % 4) * 4]);
            }
        }
    }
    return pixels;
}

// The data paths and the working directory are set through static calls and outlive a test, so the
// paths are cleared both before and after each one.
class FillTextures : public ::testing::Test {
protected:
    void SetUp() override {
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(DX11_DATA);
    }
    void TearDown() override { QXC::File::ClearDataPaths(); }
};

// Loads all eight files and checks each header, the extent of its mip chain and the first level's
// pixels against a freshly drawn picture.
TEST_F(FillTextures, EveryTypeHoldsBothImagesWithTheirMipChains) {
    struct Picture {
        const char* file;
        dx11::RgbaPicture picture;
        unsigned extraLevels;
    };
    // Halving a side of 512 nine times reaches 1, and a side of 256 takes eight halvings.
    const Picture pictures[] = {{"Monoscope.pvr", dx11::MakeTestCard(dx11::kTestCardSize), 9},
                                {"LowLevelLightMap.pvr", dx11::MakeLightMap(dx11::kLightMapSize), 8}};
    struct Expected {
        const char* folder;
        std::int32_t format;
        double leastPsnr; // of the first level against the drawn picture
    };
    // The ETC1to888 files are expected to load as ETC1, since they are stored in that format. The
    // block formats lose detail, so they are held to a noise limit instead of equal bytes.
    const Expected types[] = {{"fill/images_888", QXC::FORMAT_RGBA8888, 99.0},
                              {"fill/images_DXT1", QXC::FORMAT_DXT1, 30.0},
                              {"fill/images_ETC1", QXC::FORMAT_ETC1, 30.0},
                              {"fill/images_ETC1to888", QXC::FORMAT_ETC1, 30.0}};
    for (const Expected& type : types) {
        for (const Picture& picture : pictures) {
            SCOPED_TRACE(std::string(type.folder) + "/" + picture.file);
            QXC::Image2D image;
            ASSERT_TRUE(image.Load(std::string(type.folder) + "/" + picture.file));
            EXPECT_EQ(image.format, type.format);
            EXPECT_EQ(image.width, picture.picture.width);
            EXPECT_EQ(image.height, picture.picture.height);
            EXPECT_EQ(image.extraLevels, picture.extraLevels);
            // The data ends with the 1 x 1 level.
            const QXC::MipLevel last = image.GetMipLevel(picture.extraLevels);
            // The end of this level is compared with the end of the data below, which shows that
            // no level is cut short and nothing trails the chain.
            ASSERT_NE(last.data, nullptr);
            EXPECT_EQ(last.width, 1u);
            EXPECT_EQ(last.data + last.size, image.data.get() + image.dataSize);

            const std::size_t pixels = std::size_t(image.width) * image.height;
            // The first level lies at the start of the data, so its pixels need no offset.
            if (type.format == QXC::FORMAT_RGBA8888) {
                EXPECT_EQ(std::vector<std::uint8_t>(image.data.get(), image.data.get() + pixels * 4),
                          picture.picture.pixels);
            } else {
                std::vector<std::uint8_t> decoded(pixels * 4);
                if (type.format == QXC::FORMAT_ETC1) {
                    QXC::DecodeETC1ToRGBA8888(image.data.get(), decoded.data(), image.width, image.height);
                } else {
                    decoded = DecodeBC1(image.data.get(), image.width, image.height);
                }
                // Measured over the whole first level, so a few poor blocks may pass while a wrong
                // block order or swapped channels would pull the figure down.
                EXPECT_GT(Psnr(decoded.data(), picture.picture.pixels.data(), pixels), type.leastPsnr);
            }
        }
    }
}

// Reads the uncompressed file, so single pixels can be compared exactly and without decoding.
TEST_F(FillTextures, TheCardShowsItsBarsAndCornersWhereTheyBelong) {
    QXC::Image2D card;
    ASSERT_TRUE(card.Load("fill/images_888/Monoscope.pvr"));
    const unsigned size = card.width;
    // Takes u and v as fractions of the side, which must stay below 1 to remain inside the
    // picture. The product is cut to a whole pixel: 0.1 of a side of 512 is 51.2, so pixel 51.
    const auto pixel = [&](float u, float v) {
        const std::uint8_t* p = card.data.get() + (std::size_t(v * size) * size + std::size_t(u * size)) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Eight bars of equal width; the added half below samples the middle of each, away from its
    // edges.
    const float barWidth = (dx11::kCardBarsRight - dx11::kCardBarsLeft) / 8;
    // Off the centre cross, which runs through the middle of the bars.
    const float barRow = dx11::kCardBarsTop + 0.02f;
    for (int bar = 0; bar < 8; ++bar) {
        SCOPED_TRACE(bar);
        EXPECT_EQ(pixel(dx11::kCardBarsLeft + (bar + 0.5f) * barWidth, barRow),
                  (std::vector<int>{dx11::kCardBars[bar][0], dx11::kCardBars[bar][1], dx11::kCardBars[bar][2]}));
    }
    // Row 0 is the top of the picture, so a small v lies near the top: red and green above, blue
    // and yellow below.
    EXPECT_EQ(pixel(0.1f, 0.1f), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(0.9f, 0.1f), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(pixel(0.1f, 0.9f), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(pixel(0.9f, 0.9f), (std::vector<int>{255, 255, 0}));
}

TEST_F(FillTextures, TheLightMapTilesWithoutASeam) {
    // Stepping across the wrap changes the colour no more than any step inside the map.
    const unsigned size = 64;
    // Drawn in memory at a small size, so this test needs none of the written files.
    const dx11::RgbaPicture map = dx11::MakeLightMap(size);
    int insideStep = 0;
    int seamStep = 0;
    const auto step = [&](unsigned x0, unsigned y0, unsigned x1, unsigned y1, bool acrossSeam) {
        // Keeps the largest step of any colour channel, apart for steps inside the map and steps
        // over its edge.
        for (int c = 0; c < 3; ++c) {
            int& largest = acrossSeam ? seamStep : insideStep;
            largest = std::max(largest, std::abs(map.at(x1, y1)[c] - map.at(x0, y0)[c]));
        }
    };
    for (unsigned y = 0; y < size; ++y) {
        for (unsigned x = 0; x < size; ++x) {
            // The modulo joins the last column to the first: x = 63 is compared with x = 0 and
            // counts as a seam step. The next line does the same for rows.
            step(x, y, (x + 1) % size, y, x == size - 1);
            step(x, y, x, (y + 1) % size, y == size - 1);
        }
    }
    // A flat map would have no step anywhere and pass the seam check without showing anything.
    EXPECT_GT(insideStep, 0);
    EXPECT_LE(seamStep, insideStep);
}

TEST_F(FillTextures, AFolderThatCannotBeMadeIsReported) {
    std::ostringstream errors;
    // Below a regular file no folder can be made.
    EXPECT_FALSE(dx11::WriteFillTextures(std::string(DX11_DATA) + "/fill.stamp", errors));
    // The types are written in table order, so the 888 folder is the first that cannot be made and
    // the one the message names.
    EXPECT_NE(errors.str().find("fill.stamp/fill/images_888"), std::string::npos) << errors.str();
}

} // namespace
