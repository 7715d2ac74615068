// scene5_ibl_sky <output file> [<face size> [<mip count>]]
// Writes the environment cube map of the authored test scene (qxc/testdata/scenes/scene5/ibl.pvr
// is its output with the defaults 32 and 6): a procedural sky prefiltered into every mip level.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "scene5/cubemap_file.h"
#include "scene5/sky_cubemap.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: scene5_ibl_sky <output file> [<face size> [<mip count>]]\n");
        return 2;
    }
    try {
        const unsigned long size = argc > 2 ? std::stoul(argv[2]) : 32;
        const unsigned long mips = argc > 3 ? std::stoul(argv[3]) : 6;
        VTRL::CubemapHeader header;
        header.width = header.height = static_cast<uint32_t>(size);
        header.mip_count = static_cast<uint32_t>(mips);
        if (size != header.width || mips != header.mip_count ||
            !VTRL::IsAcceptedCubemapHeader(header, VTRL::CubemapHeader::kSize + VTRL::CubemapFaceBytes(header.width, 0))) {
            std::fprintf(stderr, "scene5_ibl_sky: no cube map of size %lu with %lu levels\n", size, mips);
            return 2;
        }
        const auto images = VTRL::Sky::BakeSkyCubemap(header.width, header.mip_count);
        const auto bytes = VTRL::WriteCubemapFile(header.width, header.mip_count, images);
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "scene5_ibl_sky: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scene5_ibl_sky: %s\n", error.what());
        return 2;
    }
    return 0;
}
