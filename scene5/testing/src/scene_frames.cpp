/*
 * Supports tests that render a whole scene: it captures graphics messages, prepares file paths,
 * steps frames and reads targets back. The messages go into one process-wide list that
 * CaptureGraphicsLog appends to and GraphicsProblems filters. SceneFiles empties that list when
 * constructed, so it should exist before the context opens or the messages from context creation
 * are lost. TestSceneFrames then configures a scene and advances its command buffers and clock
 * together.
 */
#include "scene5/testing/scene_frames.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "qxc/os.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::Testing {

std::vector<std::string>& GraphicsLog()
{
    static std::vector<std::string> lines;
    return lines;
}

// Messages longer than 4095 characters are cut, so a phrase beyond that point is not found by
// GraphicsProblems.
void CaptureGraphicsLog(const char* format, ...)
{
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    GraphicsLog().push_back(text);
}

std::vector<std::string> GraphicsProblems(std::initializer_list<const char*> more)
{
    std::vector<std::string> problems;
    for (const std::string& line : GraphicsLog()) {
        // Both phrases must be present for a line to lose its validation status. Such a line is
        // still returned if it matches one of the caller's parts or one of the error texts below.
        const bool unconsumed_output = line.find("Shader-OutputNotConsumed") != std::string::npos &&
                                       line.find("with no matching attachment") != std::string::npos;
        // The rfind call with position 0 is a prefix test: loader messages are exempt only when
        // the line starts with exactly this text.
        const bool validation = line.find("Validation layer:") != std::string::npos &&
                                line.rfind("[ DEBUG ] Validation layer: Loader Message ", 0) != 0 &&
                                !unconsumed_output;
        bool listed = false;
        for (const char* part : more)
            listed = listed || line.find(part) != std::string::npos;
        // The fragment without its first letter matches both "Error" and "error". It does not
        // match capitals, which is why "type=ERROR" has its own test.
        if (validation || listed || line.find("type=ERROR") != std::string::npos ||
            line.find("rror") != std::string::npos)
            problems.push_back(line);
    }
    return problems;
}

SceneFiles::SceneFiles()
{
    GraphicsLog().clear();
    // Drops states tracked for an earlier test's textures, whose ids a new context may hand out
    // again.
    VTRL::Transitions::Release();
    m_os = QXC::Testing::RecordingOS::Install();
    QXC::File::ClearDataPaths();
    QXC::File::SetWritePath(m_folder.Path().string());
    QXC::File::SetWorkingDirectory(QXC_GENERATED_SCENES);
    QXC::File::AddDataPath(VANTREL_SHADER_DATA_PATH);
    QXC::File::AddDataPath("scene5");
}

SceneFiles::~SceneFiles()
{
    VTRL::Transitions::Release();
    QXC::OS::Release(&QXC::g_os);
}

TestSceneFrames::TestSceneFrames(Scene5Pipeline& scene, int32_t width, int32_t height) : m_scene(scene)
{
    // The scene fills in both counts here. Frame divides by their product, so neither may be zero.
    m_scene.GetCommandBufferConfiguration(m_count, m_sets);
    m_scene.SetCommandBuffers(m_ids);
    m_scene.SetViewportSize(0, 0, width, height);
    m_scene.SetTextureType("ETC2");
}

QXC::QXC_Status TestSceneFrames::Process()
{
    return m_scene.Process(0xffffffffu, "scene_5_high.xml");
}

// Ids advance by one set before use: with 2 buffers and 2 sets, {0,1} becomes {2,3} and then {0,1}
// again. Time accumulates in the scene itself.
void TestSceneFrames::Frame(uint32_t step_ms)
{
    for (uint32_t& id : m_ids)
        id = (id + m_count) % (m_count * m_sets);
    m_scene.SetCommandBuffers(m_ids);
    m_scene.animationTimeMs += step_ms;
    m_scene.Animate();
    m_scene.Render();
    ::EndCommandBuffer(m_scene.GetLastCommandBuffer());
    ::SubmitCommandBuffer(m_scene.GetLastCommandBuffer());
}

// Reads the first level in the state the tracker holds for the texture. Width and height may be
// null. A failed read records a test failure but still returns, so callers should check the size
// before indexing.
std::vector<uint8_t> ReadTarget(uint32_t texture, NGL_format format, uint32_t* width, uint32_t* height)
{
    const auto state = static_cast<NGL_resource_state>(VTRL::Transitions::Get().GetTextureState(texture));
    uint32_t read_width = 0, read_height = 0;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(::GetTextureContent(texture, 0, 0, 0, format, state, &read_width, &read_height, &bytes));
    if (width)
        *width = read_width;
    if (height)
        *height = read_height;
    return bytes;
}

}  // namespace VTRL::Testing
