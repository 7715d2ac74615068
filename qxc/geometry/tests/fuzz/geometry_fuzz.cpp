// libFuzzer target: byte 0 picks the geometry reader (even) or the level-of-detail cache reader
// (odd), byte 1 the scene version and whether an actor is given; the rest is the file.
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qxc/actor.h"
#include "qxc/file.h"
#include "qxc/mesh3.h"
#include "qxc/mesh3_file.h"
#include "qxc/node.h"
#include "qxc/os.h"

namespace {

// Formats messages without printing them, so their arguments are exercised.
class QuietOs : public QXC::OS {
public:
    void Sleep(int) override {}
    double GetTimeMs() override { return 0.0; }
    const char* GetTag() override { return ""; }
    void Reserved9() override {}
    void Log(const char* format, ...) override {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
    }
};

// A scratch working directory and write path, removed at exit; kept alive until then on purpose.
const std::string& Folder() {
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxc_geometry_fuzz_XXXXXX").string();
        const std::string* made = new std::string(std::string(mkdtemp(pattern.data())) + "/");
        QXC::g_os = new QuietOs;
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(*made);
        QXC::File::SetWritePath(*made);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return made;
    }();
    return *folder;
}

void Put(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream(Folder() + name, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                           static_cast<std::streamsize>(size));
}

} // namespace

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
        Folder();
        std::remove((Folder() + "g.lod").c_str());
        Put("g.lod", data, size);
        QXC::Mesh3 g("g");
        g.positions = {QXC::Vector3(0, 0, 0), QXC::Vector3(1, 0, 0), QXC::Vector3(0, 1, 0), QXC::Vector3(0, 0, 1)};
        g.indexBuffers[0] = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
        g.BuildLOD(100.0f);
        return 0;
    }
    Put("m", data, size);
    std::remove((Folder() + "m.lod").c_str());
    QXC::Actor actor("a", false);
    actor.root = new QXC::Node("hips", QXC::OBJECT_ACTOR, nullptr, nullptr);
    new QXC::Node("spine", QXC::OBJECT_ACTOR, actor.root, nullptr);
    QXC::AssetFile file("m", true);
    QXC::Mesh3 g("m");
    QXC::ReadMesh3File(version, g, withActor ? &actor : nullptr, file);
    return 0;
}
