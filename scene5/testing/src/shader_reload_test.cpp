/*
 * Renders twice, with the shader factory replaced in between, and checks that the second pass
 * names the same shaders by codes that the new factory holds. Shader uses are read out of the
 * recorded call texts as pairs of job and code. They are matched by position, so the render
 * callback has to issue the same draws and dispatches in the same order both times.
 */
#include "scene5/testing/shader_reload_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "ngl/ngl_table.h"
#include "scene5/shader_descriptor.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::Testing {

// Keeps the recording order and repeats. A text starting "Draw(2, 7, 5" becomes (2, 5), the
// primitive being dropped; a text that does not yield all its numbers adds nothing.
ShaderReloadTest::ShaderUses ShaderReloadTest::UsedShaders(const ngl::testing::RecordingBackend& backend)
{
    ShaderUses uses;
    for (const ngl::testing::RecordedCall& call : backend.Calls()) {
        unsigned job = 0, primitive = 0, shader = 0;
        if (call.slot == ngl::Slot::Draw &&
            std::sscanf(call.text.c_str(), "Draw(%u, %u, %u", &job, &primitive, &shader) == 3)
            uses.emplace_back(job, shader);
        else if (call.slot == ngl::Slot::Dispatch &&
                 std::sscanf(call.text.c_str(), "Dispatch(%u, %u", &job, &shader) == 2)
            uses.emplace_back(job, shader);
    }
    return uses;
}

ShaderReloadTest::ShaderUses ShaderReloadTest::ExpectOwnShadersAfterReload(
    const std::function<void()>& render, const std::function<void(ShaderFactory&)>& register_shaders)
{
    backend->ClearCalls();
    render();
    const ShaderUses before = UsedShaders(*backend);
    EXPECT_FALSE(before.empty());
    // A copy, because the codes of the first pass are looked up in it after the old factory is
    // gone.
    const std::map<uint32_t, ShaderDescriptor> old_descriptors = ShaderFactory::GetInstance()->Descriptors();

    ShaderFactory::DestroyInstance();
    factory = ShaderFactory::CreateInstance();
    // Unrelated descriptors go in ahead of the real ones, so that a code held over from the old
    // factory does not fit merely because both factories were filled in the same order.
    for (int i = 0; i < 3; ++i) {
        factory->AddDescriptor(ShaderDescriptor("other.vert", "other" + std::to_string(i) + ".frag"));
        factory->AddDescriptor(ShaderDescriptor("other" + std::to_string(i) + ".comp"));
    }
    register_shaders(*factory);

    backend->ClearCalls();
    render();
    const ShaderUses after = UsedShaders(*backend);
    EXPECT_EQ(after.size(), before.size());
    // Stops at the shorter list: a size mismatch is already reported above and must not lead to
    // reading past an end.
    for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
        SCOPED_TRACE("use " + std::to_string(i) + " in job " + std::to_string(after[i].first));
        EXPECT_EQ(after[i].first, before[i].first);
        const auto found = factory->Descriptors().find(after[i].second);
        if (found == factory->Descriptors().end()) {
            ADD_FAILURE() << "code " << after[i].second << " is not in the new factory";
            continue;
        }
        EXPECT_TRUE(found->second.Equals(old_descriptors.at(before[i].second))) << found->second.Name();
    }
    return after;
}

uint32_t ShaderReloadTest::RenderableTexture(const std::string& name)
{
    NGL_texture_descriptor descriptor;
    descriptor.m_name = name;
    descriptor.m_format = NGL_R8_G8_B8_A8_UNORM;
    descriptor.m_is_renderable = true;
    descriptor.m_width = 320;
    descriptor.m_height = 180;
    uint32_t id = 0;
    EXPECT_TRUE(::GenTexture(id, descriptor, nullptr));
    Transitions::Get().RegisterTexture(id, descriptor);
    return id;
}

}  // namespace VTRL::Testing
