/*
 * Turns the OpenGL version and extensions of a desktop device into an ordered flag list: a fixed
 * base, then the groups whose level the device satisfies.
 */
#include "testlists/SyncFlags.h"

#include "testfw/api_definition.h"

std::vector<std::string> syncFlags(const std::string& platform, const sysinf::SystemInfo& systemInfo) {
    if (platform != "windows" && platform != "linux") {
        return {};
    }
    std::vector<std::string> flags = {"quorith_dxt5", "common_dxt1", "common_etc1", "es2_dxt1"};
    const tfw::ApiDefinition gl(tfw::ApiDefinition::GL, systemInfo.gl.versionMajor, systemInfo.gl.versionMinor,
        systemInfo.gl.GL_EXTENSIONS);
    // The two levels are checked independently, so GL 4.6 gets both groups, eleven flags in all.
    const tfw::ApiDefinition es31Level(tfw::ApiDefinition::GL, 4, 2,
        {"GL_ARB_shader_storage_buffer_object", "GL_ARB_explicit_uniform_location", "GL_ARB_compute_shader"});
    if (gl.satisfies(es31Level)) {
        flags.insert(flags.end(), {"es31", "es31_dxt1", "es31_aep", "es31_aep_dxt5"});
    }
    const tfw::ApiDefinition es3Level(tfw::ApiDefinition::GL, 3, 3,
        {"GL_ARB_texture_storage", "GL_ARB_shading_language_420pack"});
    if (gl.satisfies(es3Level)) {
        flags.insert(flags.end(), {"es3", "es3_dxt1", "es3_dxt5"});
    } else {
        // Plain es2 is a fallback, added only when the es3 level is not met.
        flags.push_back("es2");
    }
    return flags;
}
