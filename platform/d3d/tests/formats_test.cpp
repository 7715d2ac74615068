// The format table agrees with itself and with the clear packer.

#include "formats.h"

#include <gtest/gtest.h>

namespace {

TEST(Formats, TableIsConsistent) {
    int known = 0;
    // Codes without a table entry give null and are skipped, so the count after the loop is needed
    // to keep an almost empty table from passing.
    for (int code = 1; code <= 132; ++code) {
        const auto format = static_cast<DXGI_FORMAT>(code);
        const d3dref::FormatInfo* info = d3dref::formatInfo(format);
        if (!info) continue;
        ++known;
        const d3dref::FormatInfo* family = d3dref::formatInfo(info->family);
        ASSERT_NE(family, nullptr) << code;
        EXPECT_EQ(family->family, info->family) << code << ": a family names itself";
        EXPECT_EQ(family->bytesPerElement, info->bytesPerElement) << code << ": members share the element size";
        if (info->isTypeless) {
            EXPECT_EQ(info->family, format) << code << ": a typeless format heads its family";
        }
        if (family->isTypeless) {
            EXPECT_TRUE(d3dref::isViewFormatCompatible(info->family, format)) << code;
        }
        // 16 bytes hold the widest element a clear can write, four channels of 32 bits.
        BYTE element[16] = {};
        const FLOAT color[4] = {1, 1, 1, 1};
        EXPECT_EQ(d3dref::packColor(format, color, element), info->isRenderable) << code << ": renderable means a clear can pack it";
        EXPECT_FALSE(info->isRenderable && info->isDepth) << code;
    }
    EXPECT_GT(known, 80);
}

TEST(Formats, Pitches) {
    const d3dref::FormatInfo& bc1 = *d3dref::formatInfo(DXGI_FORMAT_BC1_UNORM);
    // BC1 stores 4 x 4 texels in 8 bytes: 8 texels are two blocks, 16 bytes, and 2 texels still
    // take one block, 8 bytes. Likewise one texel row needs one block row.
    EXPECT_EQ(d3dref::rowPitchOf(bc1, 8), 16u);
    EXPECT_EQ(d3dref::rowPitchOf(bc1, 2), 8u) << "a partial block is a whole block";
    EXPECT_EQ(d3dref::rowCountOf(bc1, 1), 1u);
    const d3dref::FormatInfo& rgba = *d3dref::formatInfo(DXGI_FORMAT_R8G8B8A8_UNORM);
    // Without blocks the pitch is per texel, 5 x 4 = 20, and rows are counted one by one.
    EXPECT_EQ(d3dref::rowPitchOf(rgba, 5), 20u);
    EXPECT_EQ(d3dref::rowCountOf(rgba, 5), 5u);
}

} // namespace
