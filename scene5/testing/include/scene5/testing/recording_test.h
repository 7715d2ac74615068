// Test support: the recording back end with its context created and a recording platform log,
// torn down again after each test. Layers below add the shader factory with a fresh
// resource-state tracker, over the source tree's data folder or over a temporary data folder
// the fixture copies its shaders into.
//
//   class MyTest : public VTRL::Testing::DataFolderShaderRecordingTest
//   {
//       void CopyShaders(const QXC::Testing::DataFolder& folder) override
//       { CopySceneShaders(folder, {"common.h", "my.shader"}); }
//   };
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_enums.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/shader_descriptor.h"
#include "scene5/shader_factory.h"

namespace VTRL::Testing {

class RecordingBackendTest : public ::testing::Test
{
protected:
    // The platform log, the hook for data, the back end and its context, the hook for what
    // needs the context; the calls so far are cleared.
    void SetUp() override;
    // The hook for what needs the context, the back end, the hook for data, the platform log.
    void TearDown() override;

    // What the back end answers as.
    virtual ngl::testing::RecordingSettings Settings() { return {}; }
    // The API the context is created for.
    virtual NGL_api ContextApi();
    // The platform object; tests with a clock of their own replace it.
    virtual QXC::Testing::RecordingOS* InstallOs() { return QXC::Testing::RecordingOS::Install(); }
    virtual void SetUpData() {}
    virtual void SetUpOnContext() {}
    virtual void TearDownOnContext() {}
    virtual void TearDownData() {}

    // What needs the context and the back end torn down and set up again, as Settings() and
    // ContextApi() answer now: for tests that look at more than one API.
    void RestartBackend();

    // The recorded calls of one slot, in order, and their texts.
    std::vector<ngl::testing::RecordedCall> CallsOf(ngl::Slot slot) const;
    std::vector<std::string> TextsOf(ngl::Slot slot) const;
    // The platform log, one line each.
    std::string LogText() const;

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;

private:
    void SetUpBackend();
};

// Plus the shader factory (the scene's shader environment unless replaced) and a fresh
// resource-state tracker.
class ShaderRecordingTest : public RecordingBackendTest
{
protected:
    void SetUpOnContext() override;
    void TearDownOnContext() override;

    virtual void SetUpShaders(ShaderFactory& shader_factory);

    const ShaderDescriptor& Descriptor(uint32_t code) const { return factory->Descriptors().at(code); }

    ShaderFactory* factory = nullptr;
};

// The shaders read from data/ of the source tree.
class SourceShaderRecordingTest : public ShaderRecordingTest
{
protected:
    void SetUpData() override;
    void TearDownData() override;
};

// The shaders read from a temporary data folder (working directory and write path) the fixture
// copies them into. The platform log starts empty after set-up; at tear-down it holds none of
// the failure reports.
class DataFolderShaderRecordingTest : public ShaderRecordingTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    void SetUpData() override;
    void TearDownData() override;

    virtual void CopyShaders(const QXC::Testing::DataFolder& data_folder) = 0;
    virtual std::vector<const char*> FailureReports() const { return {"compile fail", "Unable to load shaderfile"}; }

    std::unique_ptr<QXC::Testing::DataFolder> folder;
};

}  // namespace VTRL::Testing
