// libFuzzer target over the scene's settings XML: the input is the settings file, read into a
// scene handler as the loader reads it. A bad document keeps what was read before the error;
// nothing may go wrong.
#include <cstddef>
#include <cstdint>

#include "qxc/scene_handler.h"
#include "qxc/scene_xml.h"
#include "qxc/testing/fuzz_folder.h"

namespace {

class BareScene : public QXC::SceneHandler {
public:
    QXC::TextureFactory* GetTextureFactory() override { return nullptr; }
    QXC::Mesh3Factory* GetMesh3Factory() override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QXC::Testing::PutFuzzFile("scene.xml", data, size);
    BareScene scene;
    QXC::SceneXML::Load(scene, "scene.xml");
    return 0;
}
