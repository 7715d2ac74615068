#pragma once
// A test scene over a fresh data folder with a recording platform object, for the readers of
// the scene's text files. Geometry and track files come from the fixture writers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/os.h"
#include "qxc/texture.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/image_fixture_writers.h"
#include "qxc/testing/mesh_fixture_writers.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/test_scene.h"
#include "qxc/testing/track_writer.h"

namespace QXC::Testing {

class SceneFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        os_ = RecordingOS::Install();
        // Level-of-detail caches of the earlier versions are written here.
        File::SetWritePath((folder_.Path() / "written").string());
        UseVersion(8);
    }
    void TearDown() override {
        FreeScene();
        OS::Release(&g_os);
    }

    // A new scene of that version; the earlier one is destroyed.
    void UseVersion(std::int32_t version) {
        FreeScene();
        scene_ = std::make_unique<TestScene>(version);
    }
    // Textures do not own their images: freed here with the scene.
    void FreeScene() {
        if (scene_) {
            for (Texture* texture : scene_->textures) {
                if (texture) {
                    delete texture->image;
                    texture->image = nullptr;
                }
            }
        }
        scene_.reset();
    }
    // A 2 x 2 RGB PNG in the scene's image folder.
    void WriteImage(const std::string& name) const {
        PngFixture png;
        png.width = 2;
        png.height = 2;
        png.rows.assign(2u * 2u * 3u, 0x80);
        Write(scene_->GetImageFolder() + name, MakePng(png));
    }
    void Write(const std::string& relative, const std::string& text) const { folder_.Write(relative, text); }
    // meshes/<name>: a unit quad (two triangles) moved by `offset`.
    void WriteQuad(const std::string& name, const Vector3& offset = Vector3()) const {
        GeometryFixture quad;
        quad.indices = {0, 1, 2, 0, 2, 3};
        quad.positions = {offset, offset + Vector3(1, 0, 0), offset + Vector3(1, 1, 0), offset + Vector3(0, 1, 0)};
        Write("meshes/" + name, MakeGeometryFile(quad));
    }
    // A constant one-leaf track file animations/<name>.
    void WriteTrack(const std::string& name, const Vector4& value = Vector4(1, 2, 3, 1)) const {
        WriteTrackFile(folder_.Path() / "animations" / name, TrackTree::Leaf({.type = 0, .first = value}));
    }
    // An empty material file, so that the material is found.
    void WriteMaterial(const std::string& name) const { Write("materials/" + name, ""); }

public:
    // Public for the checks of case tables.
    DataFolder folder_;
    RecordingOS* os_ = nullptr;
    std::unique_ptr<TestScene> scene_;
};

} // namespace QXC::Testing
