// Any bytes as a cube-map file: the reader accepts or refuses them without a sanitizer report,
// and what it accepts holds six faces per level of the declared sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scene5/cubemap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VTRL::CubemapImages cube;
    if (!VTRL::ReadCubemapImages(data, size, cube))
        return 0;
    if (cube.images.size() != size_t{cube.mip_count} * 6)
        std::abort();
    for (size_t i = 0; i < cube.images.size(); ++i) {
        if (cube.images[i].size() != VTRL::CubemapFaceBytes(cube.size, static_cast<uint32_t>(i / 6)))
            std::abort();
    }
    return 0;
}
