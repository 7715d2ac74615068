// Cube environment maps from small generated face files on the reference device: the file names,
// the texture and view they make, the face bytes as uploaded, and the face sets that are refused.

#include <d3d11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dx11tests/cube_env_map.h"
#include "dx11tests/testing/shader_library_fixture.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/image_fixture_writers.h"

namespace {

constexpr std::uint32_t kRgba8888 = 18;
constexpr std::uint32_t kRgb888 = 21;
constexpr std::uint32_t kRgb565 = 2;
constexpr std::uint32_t kDxt1 = 32;
// Combined by OR with a format number in the same flags field.
constexpr std::uint32_t kMipsPresent = 0x100;

// Fills a face with a pattern that depends on the seed, so that swapped or shifted faces show up
// in a byte comparison. Seed 2 starts with 63, 66, 69; values wrap at 256.
std::string Payload(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 3 + seed * 31 + 1);
    return bytes;
}

// The faces are square and the data size is taken from the payload, so the header always agrees
// with the bytes that follow. The mips argument counts the levels beyond the first: 0 for a single
// level, 1 when one smaller level is appended.
std::string Pvr(std::uint32_t flags, std::uint32_t side, const std::string& payload, std::uint32_t mips = 0) {
    QXC::Testing::LegacyPvrFixture pvr;
    pvr.width = side;
    pvr.height = side;
    pvr.flags = flags;
    pvr.mipCount = mips;
    pvr.dataSize = static_cast<std::uint32_t>(payload.size());
    pvr.payload = payload;
    return QXC::Testing::MakeLegacyPvr(pvr);
}

// Face 0 gives "envmaps/envmap007_8515.pvr" and face 5 ends in "851a". The 007 belongs to the
// number 7 that the tests pass to CubeEnvMap::Load, so the two must change together. The index is
// not checked and must be 0 to 5.
std::string FaceName(int face) {
    static const char* const codes[] = {"8515", "8516", "8517", "8518", "8519", "851a"};
    return std::string("envmaps/envmap007_") + codes[face] + ".pvr";
}

class CubeEnvMapTest : public dx11testing::ShaderLibraryFixture {
protected:
    void SetUp() override {
        dx11testing::ShaderLibraryFixture::SetUp();
        // Made after the base set-up and dropped before the base tear-down, so the folder exists
        // only while the fixture is fully set up.
        folder_ = std::make_unique<QXC::Testing::DataFolder>();
    }
    void TearDown() override {
        folder_.reset();
        dx11testing::ShaderLibraryFixture::TearDown();
    }
    // Load hands over a raw pointer that the caller owns; a refused face set gives a null pointer
    // here.
    std::unique_ptr<CubeEnvMap> Load() { return std::unique_ptr<CubeEnvMap>(CubeEnvMap::Load(7, "envmaps/")); }
    ID3D11Texture2D* TextureOf(const CubeEnvMap& map) {
        ID3D11Resource* resource = nullptr;
        map.GetView()->GetResource(&resource);
        // GetResource adds a reference, which is given back at once. The returned pointer is
        // therefore borrowed and valid only as long as the map's view lives.
        resource->Release();
        return static_cast<ID3D11Texture2D*>(resource);
    }

    std::unique_ptr<QXC::Testing::DataFolder> folder_;
};

TEST_F(CubeEnvMapTest, SixRgbaFacesMakeOneCubeTexture) {
    std::vector<std::string> payloads;
    for (int face = 0; face < 6; ++face) {
        // Two by two texels of 4 bytes make 16 bytes. The payloads are kept for the comparison
        // with the uploaded faces below.
        payloads.push_back(Payload(2 * 2 * 4, face));
        folder_->Write(FaceName(face), Pvr(kRgba8888, 2, payloads.back()));
    }
    std::unique_ptr<CubeEnvMap> map = Load();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->GetView(), nullptr);
    EXPECT_EQ(map->position.x, 0.0f);

    D3D11_TEXTURE2D_DESC desc{};
    TextureOf(*map)->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.MipLevels, 1u);
    EXPECT_EQ(desc.ArraySize, 6u);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(desc.Usage, D3D11_USAGE_DEFAULT);
    EXPECT_EQ(desc.BindFlags, static_cast<UINT>(D3D11_BIND_SHADER_RESOURCE));
    EXPECT_EQ(desc.MiscFlags, static_cast<UINT>(D3D11_RESOURCE_MISC_TEXTURECUBE));
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    map->GetView()->GetDesc(&view);
    EXPECT_EQ(view.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(view.ViewDimension, D3D11_SRV_DIMENSION_TEXTURECUBE);
    EXPECT_EQ(view.TextureCube.MostDetailedMip, 0u);
    EXPECT_EQ(view.TextureCube.MipLevels, 1u);
    for (UINT face = 0; face < 6; ++face) {
        // With a single mip level the subresource index equals the face index, so this reads the
        // faces in the order in which their files were written.
        const std::vector<BYTE> bytes = host_.inspection()->ResourceBytes(TextureOf(*map), face);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), payloads[face]) << "face " << face;
    }

    // The view holds the only reference on the texture.
    const UINT textures = live("Texture2D");
    map.reset();
    EXPECT_EQ(live("Texture2D"), textures - 1);
}

TEST_F(CubeEnvMapTest, RgbFacesAreExpandedToRgba) {
    // Four texels of 3 bytes are 12 bytes, all equal to the face number.
    for (int face = 0; face < 6; ++face) folder_->Write(FaceName(face), Pvr(kRgb888, 2, std::string(12, char(face))));
    const std::unique_ptr<CubeEnvMap> map = Load();
    ASSERT_NE(map, nullptr);
    const std::vector<BYTE> bytes = host_.inspection()->ResourceBytes(TextureOf(*map), 5);
    // Face 5 holds twelve fives, so each texel becomes 5, 5, 5 with an added alpha of 255.
    const std::vector<BYTE> expected = {5, 5, 5, 255, 5, 5, 5, 255, 5, 5, 5, 255, 5, 5, 5, 255};
    EXPECT_EQ(bytes, expected);
}

TEST_F(CubeEnvMapTest, Dxt1FacesKeepTheirFirstLevelAsBc1) {
    // 256 x 256: 64 rows of 64 blocks of 8 bytes, a row pitch of 512 bytes; the second face has a
    // further level, which is not uploaded.
    const std::size_t levelSize = 256 / 4 * 256 / 4 * 8;
    std::vector<std::string> levels;
    for (int face = 0; face < 6; ++face) {
        levels.push_back(Payload(levelSize, face));
        const bool withMip = face == 1;
        // Face 1 gets 8192 more bytes for its 128 x 128 level, so its file carries 40960 bytes of
        // payload. Only the first 32768 are stored in levels, which is what the upload has to
        // match.
        folder_->Write(FaceName(face), Pvr(kDxt1 | (withMip ? kMipsPresent : 0), 256,
                                           withMip ? levels.back() + Payload(128 / 4 * 128 / 4 * 8, 9) : levels.back(),
                                           withMip ? 1 : 0));
    }
    const std::unique_ptr<CubeEnvMap> map = Load();
    ASSERT_NE(map, nullptr);
    D3D11_TEXTURE2D_DESC desc{};
    TextureOf(*map)->GetDesc(&desc);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_BC1_UNORM);
    // Stays 1 although one face file announces a further level.
    EXPECT_EQ(desc.MipLevels, 1u);
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    map->GetView()->GetDesc(&view);
    EXPECT_EQ(view.Format, DXGI_FORMAT_BC1_UNORM);
    for (UINT face = 0; face < 6; ++face) {
        const std::vector<BYTE> bytes = host_.inspection()->ResourceBytes(TextureOf(*map), face);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), levels[face]) << "face " << face;
    }
}

TEST_F(CubeEnvMapTest, RefusedFaceSetsGiveNoMapAndLeaveNothingBehind) {
    struct Case {
        const char* what;
        int face;             // the face that differs
        std::string content;  // empty: the file is missing
    };
    // Each case spoils one face of an otherwise good set of 2 x 2 RGBA faces. The spoiled face is
    // never face 0, so at least two good faces come before it in number.
    const Case cases[] = {
        {"a missing face", 3, ""},
        {"a face of another size", 4, Pvr(kRgba8888, 4, Payload(64, 4))},
        {"a DXT1 face among RGBA ones", 2, Pvr(kDxt1, 4, Payload(8, 2))},
        {"a face that cannot be expanded", 5, Pvr(kRgb565, 2, Payload(8, 5))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps a file of the previous case from standing in for the
        // missing face.
        QXC::Testing::DataFolder folder;
        for (int face = 0; face < 6; ++face) {
            if (face != c.face) {
                folder.Write(FaceName(face), Pvr(kRgba8888, 2, Payload(16, face)));
            } else if (!c.content.empty()) {
                folder.Write(FaceName(face), c.content);
            }
        }
        // Counts objects of all kinds, so a texture or view left over from a partly loaded set
        // would be noticed whatever its type.
        const UINT before = host_.inspection()->LiveObjectCount();
        EXPECT_EQ(CubeEnvMap::Load(7, "envmaps/"), nullptr);
        EXPECT_EQ(host_.inspection()->LiveObjectCount(), before);
    }
}

} // namespace
