// The GI object over the recording back end: a recording platform log, the data folder with the
// shaders, the scene's shader environment and a fresh state tracker.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gi_fixture.h"
#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/file.h"
#include "qxc/testing/recording_os.h"
#include "scene5/global_illumination.h"
#include "scene5/shader_environment.h"
#include "scene5/shader_factory.h"
#include "vtrl/transitions.h"

namespace VTRL::testing {

class GiRecordingTest : public ::testing::Test
{
protected:
    virtual ngl::testing::RecordingSettings Settings() { return {}; }
    // The platform object; tests with a clock of their own replace it.
    virtual QXC::Testing::RecordingOS* InstallOs() { return QXC::Testing::RecordingOS::Install(); }

    void SetUp() override
    {
        os = InstallOs();
        folder = std::make_unique<QXC::Testing::DataFolder>();
        QXC::File::SetWritePath(folder->Path().string());
        CopyGiShaders(*folder);
        if (HasFatalFailure())
            return;
        backend = std::make_unique<ngl::testing::RecordingBackend>(Settings());
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(::CreateContext(context));
        factory = ShaderFactory::CreateInstance();
        SetupShaderEnvironment(*factory, ShaderEnvironmentSettings{});
        Transitions::Release();
        backend->ClearCalls();
        os->ClearLines();
    }

    void TearDown() override
    {
        for (const char* failure : {"compile fail", "Unable to load shaderfile", "descriptor not found"})
            EXPECT_FALSE(os->Logged(failure)) << failure << "\n" << LogText();
        Transitions::Release();
        ShaderFactory::DestroyInstance();
        backend.reset();
        QXC::File::SetWritePath("");
        folder.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    std::vector<std::string> TextsOf(ngl::Slot slot) const
    {
        std::vector<std::string> texts;
        for (const ngl::testing::RecordedCall& call : backend->Calls())
            if (call.slot == slot)
                texts.push_back(call.text);
        return texts;
    }

    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : os->Lines())
            text += line + "\n";
        return text;
    }

    const ShaderDescriptor& Descriptor(uint32_t code) const { return factory->Descriptors().at(code); }

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<QXC::Testing::DataFolder> folder;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    ShaderFactory* factory = nullptr;
};

}  // namespace VTRL::testing
