// libFuzzer target: the first byte picks a reader (legacy PVR, PVR 3, ASTC, TGA, PNG, HDR),
// the rest is the file. ASTC level files get the same bytes, so their reader runs too.
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/image_files.h"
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
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
    }
};

// A scratch working directory, removed at exit; kept alive until then on purpose.
const std::string& Folder() {
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxc_image_fuzz_XXXXXX").string();
        const std::string* made = new std::string(std::string(mkdtemp(pattern.data())) + "/");
        QXC::g_os = new QuietOs;
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(*made);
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
    if (size == 0) {
        return 0;
    }
    const int reader = data[0] % 6;
    ++data;
    --size;
    QXC::Image image;
    switch (reader) {
    case 0:
        Put("f.pvr", data, size);
        image.LoadPVR("f.pvr");
        break;
    case 1:
        Put("f.pvr", data, size);
        image.LoadPVR3("f.pvr");
        break;
    case 2: {
        Put("f.astc", data, size);
        for (int i = 1; i <= 9; ++i) {
            Put("f_mip_" + std::to_string(i) + ".astc", data, size);
        }
        std::uint64_t bytes = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t mips = 0;
        QXC::ImportASTC("f.astc", bytes, width, height, mips);
        break;
    }
    case 3:
        Put("f.tga", data, size);
        image.LoadTGA("f.tga");
        break;
    case 4:
        Put("f.png", data, size);
        image.LoadPNG("f.png");
        break;
    default:
        Put("f.hdr", data, size);
        image.LoadHDR("f.hdr");
        break;
    }
    return 0;
}
