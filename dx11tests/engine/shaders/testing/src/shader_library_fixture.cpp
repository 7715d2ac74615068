/*
 * Gives each test its own device host and points the process-wide state at it. SetUp checks the
 * host before changing any global, then sets the context, the file root and the shader directory.
 * TearDown resets that shared state, so it does not carry over into the next test.
 */
#include "dx11tests/testing/shader_library_fixture.h"

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/shader.h"
#include "qxc/file.h"

namespace dx11testing {

void ShaderLibraryFixture::SetUp() {
    ASSERT_TRUE(host_.isValid());
    ASSERT_NE(host_.inspection(), nullptr);
    ORQ::SetGraphicsContext(&host_.context());
    QXC::File::ClearDataPaths();
    QXC::File::SetWorkingDirectory(DX11_SHADER_DATA);
    Shader::SetShaderDirectory("es3");
    // Comes last, so draws() starts with the test's own draws.
    host_.inspection()->ClearDrawRecords();
}

void ShaderLibraryFixture::TearDown() {
    ORQ::ReleaseDeviceState();
    D3DStateStack::Install(nullptr);
    QXC::File::ClearDataPaths();
    Shader::SetShaderDirectory("");
}

UINT ShaderLibraryFixture::live() { return host_.inspection()->LiveObjectCount(); }

UINT ShaderLibraryFixture::live(const char* kind) { return host_.live(kind); }

const std::vector<d3dref::DrawRecord>& ShaderLibraryFixture::draws() { return host_.inspection()->DrawRecords(); }

} // namespace dx11testing
