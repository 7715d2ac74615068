// libFuzzer target: the first byte picks a reader (legacy PVR, PVR 3, ASTC, TGA, PNG, HDR),
// the rest is the file. ASTC level files get the same bytes, so their reader runs too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qxc/file.h"
#include "qxc/image.h"
#include "qxc/image_files.h"
#include "qxc/testing/fuzz_folder.h"

using QXC::Testing::PutFuzzFile;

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
        PutFuzzFile("f.pvr", data, size);
        image.LoadPVR("f.pvr");
        break;
    case 1:
        PutFuzzFile("f.pvr", data, size);
        image.LoadPVR3("f.pvr");
        break;
    case 2: {
        PutFuzzFile("f.astc", data, size);
        for (int i = 1; i <= 9; ++i) {
            PutFuzzFile("f_mip_" + std::to_string(i) + ".astc", data, size);
        }
        std::uint64_t bytes = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t mips = 0;
        QXC::ImportASTC("f.astc", bytes, width, height, mips);
        break;
    }
    case 3:
        PutFuzzFile("f.tga", data, size);
        image.LoadTGA("f.tga");
        break;
    case 4:
        PutFuzzFile("f.png", data, size);
        image.LoadPNG("f.png");
        break;
    default:
        PutFuzzFile("f.hdr", data, size);
        image.LoadHDR("f.hdr");
        break;
    }
    return 0;
}
