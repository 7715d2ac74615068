// libFuzzer target: byte 0 picks the geometry reader (even) or the level-of-detail cache reader
// (odd), byte 1 the scene version and whether an actor is given; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "qxc/actor.h"
#include "qxc/file.h"
#include "qxc/mesh3.h"
#include "qxc/mesh3_file.h"
#include "qxc/node.h"
#include "qxc/testing/fuzz_folder.h"

using QXC::Testing::FuzzFolder;
using QXC::Testing::PutFuzzFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool cacheReader = data[0] & 1;
    const int version = data[1] % 12;
    const bool withActor = data[1] & 0x10;
    data += 2;
    size -= 2;
    if (cacheReader) {
        std::remove((FuzzFolder() + "g.lod").c_str());
        PutFuzzFile("g.lod", data, size);
        QXC::Mesh3 g("g");
        g.positions = {QXC::Vector3(0, 0, 0), QXC::Vector3(1, 0, 0), QXC::Vector3(0, 1, 0), QXC::Vector3(0, 0, 1)};
        g.indexBuffers[0] = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
        g.BuildLOD(100.0f);
        return 0;
    }
    PutFuzzFile("m", data, size);
    std::remove((FuzzFolder() + "m.lod").c_str());
    QXC::Actor actor("a", false);
    actor.root = new QXC::Node("hips", QXC::OBJECT_ACTOR, nullptr, nullptr);
    new QXC::Node("spine", QXC::OBJECT_ACTOR, actor.root, nullptr);
    QXC::AssetFile file("m", true);
    QXC::Mesh3 g("m");
    QXC::ReadMesh3File(version, g, withActor ? &actor : nullptr, file);
    return 0;
}
