#include <memory>

#include "dx11tests/authoring_reload.h"
#include "dx11tests/media_texture.h"
#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/os.h"

namespace QXR {

namespace {

// The extension (or any last four characters) does not take part in the match.
constexpr std::size_t kIgnoredTail = 4;

std::string WithoutTail(const std::string& name) {
    return name.substr(0, name.size() > kIgnoredTail ? name.size() - kIgnoredTail : 0);
}

QXC::Texture* FindTexture(const QXC::SceneHandler& scene, const std::string& relative) {
    const std::string wanted = WithoutTail(relative);
    for (QXC::Texture* texture : scene.textures) {
        if (texture && WithoutTail(texture->name) == wanted) {
            return texture;
        }
    }
    return nullptr;
}

std::int32_t KindOf(const QXC::Texture& texture) {
    const auto* media = dynamic_cast<const QXC::MediaTexture*>(&texture);
    return media ? media->kind : QXC::MediaTexture::kKindNone;
}

// False for a kind the reload does not load; `loaded` tells whether the files were read.
bool LoadByKind(QXC::Image& image, std::int32_t kind, const std::string& name, bool& loaded) {
    switch (kind) {
    case QXC::IMAGE_2D: loaded = image.Load(name); return true;
    case QXC::IMAGE_CUBE: loaded = image.LoadCube(name) > 0; return true;
    case QXC::IMAGE_CUBE_FACES: loaded = image.LoadCubeBMP(name); return true;
    case QXC::IMAGE_ARRAY: loaded = image.LoadArray(name) > 0; return true;
    default: return false;
    }
}

template <class... Args>
void Log(const char* format, Args... args) {
    if (QXC::g_os) {
        QXC::g_os->Log(format, args...);
    }
}

} // namespace

void ReloadTextures(QXC::SceneHandler& scene, const std::vector<std::string>& fileNames) {
    for (const std::string& name : fileNames) {
        // Scene textures are named by their path below the data folder, and the loaders search
        // the data paths themselves.
        const std::string relative = scene.GetImageFolder() + name;
        const std::string path = QXC::File::GetDataPath(0) + relative;
        QXC::Texture* texture = FindTexture(scene, relative);
        if (!texture) {
            Log("Scene does not contain texture: %s", path.c_str());
            continue;
        }
        Log("Reload texture: %s", path.c_str());
        auto image = std::make_unique<QXC::Image>();
        const std::int32_t kind = KindOf(*texture);
        bool loaded = false;
        if (!LoadByKind(*image, kind, relative, loaded)) {
            Log("Not supported texture type: %d", kind);
            continue;
        }
        if (!loaded) {
            Log("Can not load texture file: %s", path.c_str());
            continue;
        }
        // An owned image still attached (its upload failed) would be lost by setImage.
        if (texture->releaseImageAfterCommit) {
            delete texture->image;
        }
        texture->setImage(image.release());
        // Nobody else holds the new image: the texture frees it once uploaded.
        texture->releaseImageAfterCommit = true;
        if (!texture->commit()) {
            Log("Can not upload texture: %s", path.c_str());
        }
    }
}

} // namespace QXR
