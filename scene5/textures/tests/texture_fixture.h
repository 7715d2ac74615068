// Textures committed on the recording back end, with every GenTexture call captured: its
// descriptor and the bytes of each level. The captured call can be told to refuse.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_ids.h"
#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/image.h"
#include "qxc/os.h"
#include "qxc/testing/recording_os.h"
#include "scene5/texture.h"
#include "scene5/texture_factory.h"

namespace VTRL::TestSupport {

struct Upload
{
    NGL_texture_descriptor descriptor;
    std::vector<std::vector<uint8_t>> levels;
};

inline std::vector<Upload> g_uploads;
inline bool g_refuse_uploads = false;
inline NGL_GenTexture_fn g_recorded_gen_texture = nullptr;

inline bool CapturingGenTexture(uint32_t& id, NGL_texture_descriptor& descriptor,
                                std::vector<std::vector<uint8_t>>* levels)
{
    g_uploads.push_back({descriptor, levels ? *levels : std::vector<std::vector<uint8_t>>{}});
    if (g_refuse_uploads) {
        id = NGL_REFUSED_ID;
        return false;
    }
    return g_recorded_gen_texture(id, descriptor, levels);
}

// Bytes of level `level` of the image's format, from the asset core's block figures.
inline uint64_t LevelBytes(const QXC::Image& image, uint32_t level)
{
    unsigned bw = 1, bh = 1;
    int32_t bd = 1;
    image.GetBlockDimensions(bw, bh, bd);
    const uint64_t w = std::max(1u, image.width >> level), h = std::max(1u, image.height >> level);
    return (w + bw - 1) / bw * ((h + bh - 1) / bh) * static_cast<uint64_t>(image.GetBlockBits()) / 8;
}

// A two-dimensional image with `levels` levels; every byte of level i holds i + 1.
inline std::unique_ptr<QXC::Image> MakeImage(const std::string& name, uint32_t width, uint32_t height,
                                             int32_t format, uint32_t levels = 1)
{
    auto image = std::make_unique<QXC::Image>();
    image->name = name;
    image->kind = QXC::IMAGE_2D;
    image->format = format;
    image->width = width;
    image->height = height;
    image->layers = 1;
    image->mipCount = levels - 1;
    std::vector<uint8_t> bytes;
    for (uint32_t level = 0; level < levels; ++level)
        bytes.insert(bytes.end(), LevelBytes(*image, level), static_cast<uint8_t>(level + 1));
    image->dataSize = bytes.size();
    image->faceSize = bytes.size();
    image->data.reset(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), image->data.get());
    return image;
}

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        os = QXC::Testing::RecordingOS::Install();
        backend = std::make_unique<ngl::testing::RecordingBackend>();
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(CreateContext(context));
        g_uploads.clear();
        g_refuse_uploads = false;
        g_recorded_gen_texture = ::GenTexture;
        ::GenTexture = CapturingGenTexture;
    }

    void TearDown() override
    {
        ::GenTexture = g_recorded_gen_texture;
        backend.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    // A texture of the factory over the image, with mipmaps off unless asked for.
    std::unique_ptr<Texture> Make(std::unique_ptr<QXC::Image> image, int mipmap_mode = QXC::Texture::kMipmapOff)
    {
        std::unique_ptr<Texture> texture(static_cast<Texture*>(factory.CreateTexture(image.release(), true)));
        texture->mipmapMode = mipmap_mode;
        return texture;
    }

    const Upload& OnlyUpload()
    {
        EXPECT_EQ(g_uploads.size(), 1u);
        if (g_uploads.empty())
            g_uploads.emplace_back();
        return g_uploads.back();
    }

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    TextureFactory factory;
};

}  // namespace VTRL::TestSupport
