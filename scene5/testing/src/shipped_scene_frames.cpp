/*
 * Loads the shipped scene on a real graphics context and hands back single frames as RGBA pixels.
 * ShippedSceneFiles points the file layer at the scene set and has to be in place before
 * ShippedSceneFrames loads its settings file by relative path. Loading runs through context,
 * scene, texture type, Process and Init; RenderAt gives an empty image unless all of it succeeded.
 */
#include "scene5/testing/shipped_scene_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "qxc/os.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::Testing {

namespace {

const char kSceneSet[] = VANTREL_TEST_DATA_MIRROR "/data/scene5/";

// A pick counts only if the set has its folder: "DXT5" needs images_DXT5, and without it the
// result is "ETC2".
std::string TextureTypeFor(const std::string& product_pick)
{
    return std::filesystem::is_directory(std::filesystem::path(kSceneSet) / ("images_" + product_pick)) ? product_pick
                                                                                                        : "ETC2";
}

}  // namespace

uint32_t ShippedPlayTimeMs()
{
    std::ifstream file(VANTREL_SOURCE_DIR "data/config/gl_5_normal.json");
    // Parsing with exceptions off turns an absent or malformed file into a discarded value. That
    // is no object, so the play time comes out as 0 instead of an exception.
    const nlohmann::json description = nlohmann::json::parse(file, nullptr, false);
    const auto& raw = description.is_object() ? description.value("raw_config", nlohmann::json::object())
                                              : nlohmann::json::object();
    return raw.value("play_time", 0u);
}

ShippedSceneFiles::ShippedSceneFiles()
{
    GraphicsLog().clear();
    VTRL::Transitions::Release();
    QXC::Testing::RecordingOS::Install();
    QXC::File::ClearDataPaths();
    QXC::File::SetWritePath(m_write_folder.Path().string());
    QXC::File::SetWorkingDirectory(kSceneSet);
}

ShippedSceneFiles::~ShippedSceneFiles()
{
    VTRL::Transitions::Release();
    QXC::OS::Release(&QXC::g_os);
}

ShippedSceneFrames::ShippedSceneFrames(NGL_api api, const std::string& tier, int32_t width, int32_t height,
                                       const std::string& texture_type)
    : m_context(api, width, height, true)
{
    const std::string settings_file = "scene5_" + tier + "/scene_5.xml";
    // A constructor cannot use gtest's fatal assertions, so each failed step returns early and
    // leaves the scene unloaded.
    if (!m_context.Created())
        return;
    m_scene = std::make_unique<Scene5Pipeline>();
    m_frames.emplace(*m_scene, width, height);
    m_texture_type = !texture_type.empty()
                         ? texture_type
                         : TextureTypeFor(::GetInteger(NGL_TEXTURE_COMPRESSION_DXT) > 0 ? "DXT5" : "888");
    m_scene->SetTextureType(m_texture_type.c_str());
    const QXC::QXC_Status processed = m_scene->Process(0xffffffffu, settings_file.c_str());
    EXPECT_EQ(processed, QXC::QXC_OK) << settings_file;
    if (processed != QXC::QXC_OK)
        return;
    const QXC::QXC_Status initialised = m_scene->Init();
    EXPECT_EQ(initialised, QXC::QXC_OK) << settings_file;
    m_loaded = initialised == QXC::QXC_OK;
}

ShippedSceneFrames::~ShippedSceneFrames()
{
    // The frames were built on the scene, so they go first; the context closes last, while nothing
    // made on it is left.
    m_frames.reset();
    m_scene.reset();
    m_context.Close();
}

FrameImage ShippedSceneFrames::RenderAt(uint32_t time_ms)
{
    FrameImage image;
    if (!m_loaded)
        return image;
    // The clock is set one step early because Frame is given that step. The max keeps the unsigned
    // subtraction from wrapping: any time below kStepMs starts from 0.
    m_scene->animationTimeMs = std::max(time_ms, kStepMs) - kStepMs;
    m_frames->Frame(kStepMs);
    ::Finish();
    const uint32_t target = m_scene->m_render_targets.empty() ? 0 : m_scene->m_render_targets[0];
    image.rgba = ReadTarget(target, NGL_R8_G8_B8_A8_UNORM, &image.width, &image.height);
    // With a lower-left origin the rows arrive bottom first and are mirrored in place. A height of
    // 5 swaps rows 0 and 4, then 1 and 3, and leaves row 2 alone.
    if (::GetInteger(NGL_ORIGIN) == NGL_ORIGIN_LOWER_LEFT) {
        const size_t row = size_t(image.width) * 4;
        for (uint32_t y = 0; y < image.height / 2; ++y)
            std::swap_ranges(image.rgba.begin() + long(y * row), image.rgba.begin() + long((y + 1) * row),
                             image.rgba.begin() + long((image.height - 1 - y) * row));
    }
    return image;
}

}  // namespace VTRL::Testing
