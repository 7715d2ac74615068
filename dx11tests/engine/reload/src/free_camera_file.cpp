/*
 * Stores the free camera's eye and target and the animation time as 28 raw bytes, six floats and
 * one 32-bit integer, and reads them back in the same order. The file has no header, so the save
 * and the load must keep the same layout. Loading takes as many leading values as the file holds.
 */
#include <bit>

#include "dx11tests/authoring_reload.h"
#include "open_asset.h"
#include "qxc/camera.h"

namespace QXR {

namespace {

static_assert(std::endian::native == std::endian::little, "the camera file is written in host order");

// x, y, z as far as the file has whole floats.
void ReadVector(QXC::File& file, QXC::Vector3& v) {
    for (float* component : {&v.x, &v.y, &v.z}) {
        // Read into a temporary so that the component keeps its old value when the file ends
        // early.
        float value = 0.0f;
        if (file.Read(&value, sizeof value, 1) == 1) {
            *component = value;
        }
    }
}

} // namespace

void SaveFreeCamera(const QXC::SceneHandler& scene) {
    try {
        QXC::File file(QXC::File::GetDataPath(0) + kFreeCameraFile, QXC::File::kWrite, QXC::File::kWorkingDirectory,
                       true);
        if (!file.Opened()) {
            return;
        }
        const QXC::Vector3& eye = scene.freeCameraEye;
        const QXC::Vector3& target = scene.freeCameraTarget;
        const float values[6] = {eye.x, eye.y, eye.z, target.x, target.y, target.z};
        const auto time = static_cast<std::int32_t>(scene.animationTimeMs);
        file.Write(values, sizeof(float), 6);
        file.Write(&time, sizeof time, 1);
    } catch (const QXC::IOException&) {
        // Nothing is written and nothing reported.
    }
}

std::int32_t LoadFreeCamera(QXC::SceneHandler& scene) {
    std::int32_t time = 0;
    if (const std::unique_ptr<QXC::AssetFile> file = OpenAsset(kFreeCameraFile)) {
        ReadVector(*file, scene.freeCameraEye);
        ReadVector(*file, scene.freeCameraTarget);
        std::int32_t stored = 0;
        if (file->Read(&stored, sizeof stored, 1) == 1) {
            time = stored;
        }
    }
    // The switch happens even without a file; the scene then keeps its present eye and target, and
    // the returned time is 0.
    scene.freeCameraOn = true;
    scene.activeCamera = scene.freeCamera;
    return time;
}

} // namespace QXR
