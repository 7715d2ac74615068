/*
 * Checks the decoding of Radiance HDR files at two levels. All cases but the last hand bytes to
 * QXC::ReadRadianceHDR through a fixture that writes them to a file, reads it by full path and
 * copies the result into floats; the last one goes through Image and its search of the data paths.
 * Rows are built as RGBE bytes, and a small reference conversion turns the same bytes into the
 * expected floats. Damaged scanlines and damaged headers are tested apart, because the reader
 * reports success for the first and failure for the second.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image_test_env.h"
#include "qxc/image.h"
#include "qxc/image_files.h"

namespace {

using QXC::Image;
using namespace QXC::Testing;

using QxcHdrReader = ImageTest;

// Four floats per pixel, row after row; pixels stays empty when ok is false.
struct Decoded {
    bool ok = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<float> pixels;
};

class QxcHdrFile : public ImageTest {
protected:
    Decoded Read(const std::string& bytes) {
        Write("t.hdr", bytes);
        Decoded decoded;
        std::unique_ptr<std::uint8_t[]> pixels;
        decoded.ok = QXC::ReadRadianceHDR(DataRoot() + "t.hdr", decoded.width, decoded.height, pixels);
        if (decoded.ok) {
            // The reader hands out raw bytes that hold four floats per pixel, so a 3 x 2 image
            // gives 24 floats, or 96 bytes.
            decoded.pixels.resize(static_cast<std::size_t>(decoded.width) * decoded.height * 4);
            std::memcpy(decoded.pixels.data(), pixels.get(), decoded.pixels.size() * sizeof(float));
        }
        return decoded;
    }
};

// Pixel p of a width-w row pattern: values that give runs and literals in every component.
std::vector<std::uint8_t> Pattern(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgbe;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // At width 40 red is 128 up to x = 19 and then climbs by 3 per pixel from 60 + y. The
            // exponent 0 at x = 1 puts one black pixel into each row.
            rgbe.push_back(static_cast<std::uint8_t>(x < width / 2 ? 128 : x * 3 + y));
            rgbe.push_back(64);
            rgbe.push_back(static_cast<std::uint8_t>(x));
            rgbe.push_back(x == 1 ? 0 : 136);
        }
    }
    return rgbe;
}

std::vector<float> Expected(const std::vector<std::uint8_t>& rgbe) {
    std::vector<float> out;
    for (std::size_t i = 0; i < rgbe.size(); i += 4) {
        const bool zero = rgbe[i + 3] == 0;
        // Exponent 136 is the neutral one: the colour bytes come out unchanged, and 137 doubles
        // them. Exponent 0 means black whatever the colour bytes are.
        const float f = zero ? 0.0f : std::ldexp(1.0f, rgbe[i + 3] - 136);
        out.insert(out.end(), {rgbe[i] * f, rgbe[i + 1] * f, rgbe[i + 2] * f, 0.0f});
    }
    return out;
}

TEST_F(QxcHdrFile, FlatAndRunLengthScanlinesDecode) {
    struct Case { const char* name; std::uint32_t width, height; bool runLength; };
    // A row of 8 pixels is wide enough for run-length coding, so the reader has to recognise the
    // flat one by its first bytes, here 128 and 64 instead of 2 and 2.
    const Case cases[] = {
        {"flat below 8 pixels", 3, 2, false},
        {"flat at 8 pixels", 8, 2, false},
        {"run-length", 40, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadianceFixture hdr;
        hdr.width = c.width;
        hdr.height = c.height;
        hdr.rgbe = Pattern(c.width, c.height);
        hdr.runLength = c.runLength;
        const Decoded decoded = Read(MakeRadiance(hdr));
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.pixels, Expected(hdr.rgbe));
    }
}

TEST_F(QxcHdrFile, ExponentConversion) {
    // The explicit length 4 matters for the last pixel, whose exponent byte is zero and would
    // otherwise end the string early.
    const Decoded decoded = Read(RadianceHeader("-Y 1 +X 3") + std::string("\x80\x40\x20\x88", 4) +
                                 std::string("\x80\x40\x20\x89", 4) + std::string("\x80\x40\x20\x00", 4));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.pixels, std::vector<float>({128.0f, 64.0f, 32.0f, 0.0f, 256.0f, 128.0f, 64.0f, 0.0f, 0, 0, 0, 0}));
}

TEST_F(QxcHdrFile, OldStyleRepeatsAndAPlainFirstPixel) {
    // The record (1, 1, 1, 2) copies the pixel before it twice.
    const std::string repeats = std::string("\x0a\x14\x1e\x88", 4) + std::string("\x01\x01\x01\x02", 4) +
                                std::string("\x05\x05\x05\x88", 4);
    const Decoded flat = Read(RadianceHeader("-Y 1 +X 4") + repeats);
    ASSERT_TRUE(flat.ok);
    EXPECT_EQ(flat.pixels, Expected({10, 20, 30, 136, 10, 20, 30, 136, 10, 20, 30, 136, 5, 5, 5, 136}));

    // A scanline of 8 starting with 2 but not a run-length header: the four bytes are pixel 0.
    std::string line = std::string("\x02\x03\x04\x88", 4);
    // Seven more pixels fill the row. Their bytes 1, 2, 3 are no repeat record, which needs three
    // ones.
    for (int i = 0; i < 7; ++i) {
        line += std::string("\x01\x02\x03\x88", 4);
    }
    const Decoded plain = Read(RadianceHeader("-Y 1 +X 8") + line);
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.pixels[0], 2.0f);
    EXPECT_EQ(plain.pixels[4], 1.0f);
    EXPECT_EQ(plain.pixels[28], 1.0f);
}

// A bad scanline ends the reading: earlier rows decoded, later ones zero, still a success.
TEST_F(QxcHdrFile, BadScanlinesEndTheReadingInsideTheBuffer) {
    RadianceFixture good;
    good.width = 16;
    good.height = 1;
    good.rgbe = Pattern(16, 1);
    good.runLength = true;
    // Removing the header leaves the coded row alone. This works only while MakeRadiance writes a
    // header as long as the one RadianceHeader gives for the same size.
    const std::string firstRow = MakeRadiance(good).substr(RadianceHeader("-Y 1 +X 16").size());
    const std::string header = RadianceHeader("-Y 3 +X 16");
    // In a run-length row a count byte above 128 is a run of count - 128: 0xff asks for 127 values
    // where 16 fit, and 0x90 asks for 16 but the file ends before the value. Literals of 8 and 9
    // add up to 17. Repeat records in succession shift their counts by 8 more bits each, so 1 copy
    // is followed by 255 << 8.
    const struct { const char* name; std::string secondRow; } cases[] = {
        {"run past the end", std::string("\x02\x02\x00\x10", 4) + "\xff\x01"},
        {"literals past the end", std::string("\x02\x02\x00\x10", 4) + "\x08" + std::string(8, '\1') + "\x09" +
                                      std::string(9, '\1')},
        {"repeat with no previous pixel", std::string("\x01\x01\x01\x05", 4) + std::string(64, '\x20')},
        {"repeat past the end", std::string("\x10\x10\x10\x88", 4) + std::string("\x01\x01\x01\x20", 4)},
        {"growing repeats past the end",
         std::string("\x10\x10\x10\x88", 4) + std::string("\x01\x01\x01\x01", 4) + std::string("\x01\x01\x01\xff", 4) +
             std::string("\x01\x01\x01\xff", 4) + std::string("\x01\x01\x01\xff", 4) + std::string("\x01\x01\x01\xff", 4)},
        {"end of file", std::string("\x02\x02\x00\x10", 4) + "\x90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Read(header + firstRow + c.secondRow);
        ASSERT_TRUE(decoded.ok);
        const std::vector<float> expected = Expected(good.rgbe);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), decoded.pixels.begin()));
        // Pixels decoded before the fault must not show either: "repeat past the end" begins with
        // a valid pixel, yet its whole row is expected to be zero.
        EXPECT_TRUE(std::all_of(decoded.pixels.begin() + 16 * 4, decoded.pixels.end(), [](float v) { return v == 0; }));
    }
}

TEST_F(QxcHdrFile, BadHeadersAreRefused) {
    // In the last case 2000000000 x 2000000000 pixels of 16 bytes are 6.4e19 bytes, more than 64
    // bits can hold, so a plain product would wrap.
    const struct { const char* name; std::string bytes; } cases[] = {
        {"bottom-up orientation", RadianceHeader("+Y 512 +X 1024") + std::string(16, '\0')},
        {"one number", RadianceHeader("-Y 512") + std::string(16, '\0')},
        {"resolution line above 208 bytes", RadianceHeader("-Y 1 +X 1" + std::string(220, ' ')) + "abcd"},
        {"zero width", RadianceHeader("-Y 1 +X 0")},
        {"negative height", RadianceHeader("-Y -4 +X 4")},
        {"no signature", "#?RGBE\n\n-Y 1 +X 1\nabcd"},
        {"no empty line", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n-Y 1 +X 1\n"},
        {"resolution line without newline", "#?RADIANCE\n\n-Y 1 +X 1"},
        {"huge image", RadianceHeader("-Y 2000000000 +X 2000000000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Read(c.bytes).ok);
    }
    // The counterpart just inside the limit: 9 characters and 190 blanks make 199, while the
    // refused line above has 229.
    EXPECT_TRUE(Read(RadianceHeader("-Y 1 +X 1" + std::string(190, ' ')) + "abcd").ok);
}

TEST_F(QxcHdrReader, LoadHdrTriesEachDataPath) {
    QXC::File::AddDataPath("second");
    RadianceFixture hdr;
    hdr.width = 2;
    hdr.height = 1;
    hdr.rgbe = {128, 64, 32, 136, 2, 2, 2, 136};
    // Write would put the file below data/, so the path is given in full. With nothing there, the
    // search has to go on to the second data path.
    WriteFixtureFile(Root() + "second/sky.hdr", MakeRadiance(hdr));
    Image image;
    ASSERT_TRUE(image.Load("sky.png"));
    EXPECT_EQ(image.fileName, "sky.hdr");
    EXPECT_EQ(image.format, 4);
    // Two pixels of 16 bytes in a single row, so pitch, face size and data size are the same
    // number.
    EXPECT_EQ(image.rowPitch, 32u);
    EXPECT_EQ(image.faceSize, 32u);
    EXPECT_EQ(image.dataSize, 32u);
    float first[4];
    std::memcpy(first, image.data.get(), sizeof(first));
    EXPECT_EQ(first[0], 128.0f);
    EXPECT_EQ(first[2], 32.0f);
    EXPECT_EQ(first[3], 0.0f);
    EXPECT_FALSE(image.LoadHDR("none.hdr"));
}

} // namespace
