#pragma once
// A test scene over a fresh data folder with a recording platform object, for the material
// readers. Images of the textures the scene creates are freed with the fixture.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qxc/image.h"
#include "qxc/material.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/image_fixture_writers.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/test_scene.h"
#include "qxc/texture.h"

namespace QXC::Testing {

class MaterialFixture : public ::testing::Test {
protected:
    void SetUp() override {
        os_ = RecordingOS::Install();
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
    // A 2 x 2 RGB PNG in the scene's image folder.
    void WriteImage(const std::string& name) const {
        PngFixture png;
        png.width = 2;
        png.height = 2;
        png.rows.assign(2u * 2u * 3u, 0x80);
        folder_.Write(scene_->GetImageFolder() + name, MakePng(png));
    }
    void Write(const std::string& relative, const std::string& text) const { folder_.Write(relative, text); }
    std::string ImagePath(const std::string& name) const { return scene_->GetImageFolder() + name; }

    DataFolder folder_;
    RecordingOS* os_ = nullptr;
    std::unique_ptr<TestScene> scene_;

private:
    void FreeScene() {
        if (!scene_) {
            return;
        }
        for (Texture* texture : scene_->textures) {
            if (!texture) {
                continue;
            }
            delete texture->image;
            texture->image = nullptr;
        }
        scene_.reset();
    }
};

} // namespace QXC::Testing
