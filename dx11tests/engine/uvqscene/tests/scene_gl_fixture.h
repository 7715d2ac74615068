#pragma once
// A reference-device host made the library's context, the Direct3D buffer factories, a
// recording platform object and a private data folder (the read root) into which tests write
// the compiled shaders they need, compiled here from small sources of our own.

#include <gtest/gtest.h>

#include <d3dcompiler.h>
#include <d3dref/reference_device.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/shader.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_buffer.h"
#include "dx11tests/uvq_scene.h"
#include "qxc/file.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"

// The scene object with an empty frame.
class GlTestScene : public UVQ_Scene {
public:
    explicit GlTestScene(std::int32_t version) { sceneVersion = version; }
    void RenderFrame() override {}
};

inline constexpr const char* kQuadVertexSource =
    "float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1.0); }\n";
inline constexpr const char* kPixelSource = "float4 main() : SV_Target { return float4(1.0, 0.5, 0.25, 1.0); }\n";

class SceneGlFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        ORQ::SetGraphicsContext(&host_.context());
        UVQ::InstallBufferFactories();
        os_ = QXC::Testing::RecordingOS::Install();
        folder_ = std::make_unique<QXC::Testing::DataFolder>();
    }
    void TearDown() override {
        scene_.reset();
        ORQ::ReleaseDeviceState();
        D3DStateStack::Install(nullptr);
        Shader::SetShaderDirectory("");
        folder_.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    GlTestScene& NewScene(std::int32_t version) {
        scene_ = std::make_unique<GlTestScene>(version);
        return *scene_;
    }

    // Compiles the source for the stage of the file's extension (".vs" vertex, else pixel) and
    // writes it as the compiled file of `path` (shader directory and source name, with the
    // define suffix when the file stands for a define set).
    void WriteShader(const std::string& path, const char* source = nullptr) {
        const bool vertex = path.find(".vs") != std::string::npos;
        if (!source) source = vertex ? kQuadVertexSource : kPixelSource;
        folder_->Write("shaders_dx_bin/" + path + ".cso", Compile(source, vertex ? "vs_5_0" : "ps_5_0"));
    }
    void WritePair(const std::string& directory, const std::string& vertex, const std::string& pixel) {
        WriteShader(directory + vertex);
        WriteShader(directory + pixel);
    }
    // The debug pair and the motion-blur composite's files.
    void WriteScenePairs(const std::string& directory) {
        WritePair(directory, "debug.vs", "debug.fs");
        WritePair(directory, "pp.vs", "mblur_final.fs");
    }

    static std::string Compile(const char* source, const char* target) {
        static std::map<std::pair<std::string, std::string>, std::string> compiled;
        std::string& bytes = compiled[{source, target}];
        if (!bytes.empty()) return bytes;
        ID3DBlob* code = nullptr;
        ID3DBlob* errors = nullptr;
        const HRESULT result =
            D3DCompile(source, std::strlen(source), "test", nullptr, nullptr, "main", target, 0, 0, &code, &errors);
        if (errors) {
            ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer());
            errors->Release();
        }
        if (FAILED(result) || !code) return {};
        bytes.assign(static_cast<const char*>(code->GetBufferPointer()), code->GetBufferSize());
        code->Release();
        return bytes;
    }

    UINT Live(const char* kind) {
        const std::map<std::string, UINT> counts = host_.inspection()->LiveObjectsByKind();
        const auto found = counts.find(kind);
        return found == counts.end() ? 0 : found->second;
    }

    dx11testing::ReferenceHost host_;
    QXC::Testing::RecordingOS* os_ = nullptr;
    std::unique_ptr<QXC::Testing::DataFolder> folder_;
    std::unique_ptr<GlTestScene> scene_;
};
