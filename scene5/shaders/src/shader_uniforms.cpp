/*
 * Defines the fixed list of built-in uniforms and the two ways to use it. BuildUniformTable copies
 * the list into the table that goes with a shader, and FindUniformSlot turns a name into its
 * position in the list. Both rest on the same array, so a slot found by name is also the index of
 * that uniform in a freshly built table and in a UniformValues array. The list is constant and no
 * other state is kept, so the calls can come in any order.
 */
#include "scene5/shader_uniforms.h"

namespace VTRL {

// The position is the slot, so inserting, removing or swapping a row renumbers the uniforms after
// it, and code that holds slot numbers would then pass values to the wrong uniforms. Keep the
// trailing numbers in step with the rows. Too many rows for kBuiltinUniformCount do not compile,
// but too few do: the remaining entries would have a null name, which the name comparison in
// FindUniformSlot cannot take. Slots 65 and 158 have a fixed format, 13 and 3; the others use 14.
// Names are case-sensitive: "environment_brdf" is slot 59 and "Environment_BRDF" is slot 168.
const std::array<BuiltinUniform, kBuiltinUniformCount> kBuiltinUniforms = {{
    {"delta_time", 14, 2},  // 0
    {"time", 14, 2},  // 1
    {"view_pos", 14, 2},  // 2
    {"view_dir", 14, 2},  // 3
    {"vp", 14, 2},  // 4
    {"prev_vp", 14, 2},  // 5
    {"view", 14, 2},  // 6
    {"vp_inv", 14, 2},  // 7
    {"depth_parameters", 14, 2},  // 8
    {"frustum_planes", 14, 2},  // 9
    {"corners", 14, 2},  // 10
    {"model", 14, 1},  // 11
    {"inv-model", 14, 1},  // 12
    {"mv", 14, 1},  // 13
    {"mvp", 14, 1},  // 14
    {"prev_mvp", 14, 1},  // 15
    {"bones", 14, 1},  // 16
    {"prev_bones", 14, 1},  // 17
    {"color_texture", 14, 1},  // 18
    {"normal_texture", 14, 1},  // 19
    {"specular_texture", 14, 1},  // 20
    {"displacement_tex", 14, 1},  // 21
    {"emissive_texture", 14, 1},  // 22
    {"emissive_intensity", 14, 1},  // 23
    {"aux_texture0", 14, 1},  // 24
    {"aux_texture1", 14, 1},  // 25
    {"alpha_test_threshold", 14, 1},  // 26
    {"roughness", 14, 1},  // 27
    {"dither_value", 14, 1},  // 28
    {"light_vp", 14, 1},  // 29
    {"light_pos", 14, 1},  // 30
    {"light_dir", 14, 1},  // 31
    {"light_color", 14, 1},  // 32
    {"spot_cos", 14, 1},  // 33
    {"attenuation_parameters", 14, 1},  // 34
    {"light_frustum_planes", 14, 1},  // 35
    {"sky_color", 14, 2},  // 36
    {"ground_color", 14, 2},  // 37
    {"shadow_light_pos", 14, 1},  // 38
    {"lightshaft_parameters", 14, 1},  // 39
    {"vertex_array", 14, 1},  // 40
    {"bayer_array", 14, 2},  // 41
    {"cam_near", 14, 1},  // 42
    {"fire_time", 14, 1},  // 43
    {"shadow_map", 14, 1},  // 44
    {"shadow_map0", 14, 1},  // 45
    {"shadow_map1", 14, 2},  // 46
    {"shadow_map2", 14, 2},  // 47
    {"shadow_map_size0", 14, 2},  // 48
    {"shadow_map_size1", 14, 2},  // 49
    {"shadow_map_size2", 14, 2},  // 50
    {"shadow_matrix", 14, 1},  // 51
    {"shadow_matrix0", 14, 1},  // 52
    {"shadow_matrix1", 14, 2},  // 53
    {"shadow_matrix2", 14, 2},  // 54
    {"shadow_matrices", 14, 2},  // 55
    {"shadow_frustum_distances", 14, 2},  // 56
    {"world2_and_screen_radius", 14, 2},  // 57
    {"sao_projection_scale", 14, 2},  // 58
    {"environment_brdf", 14, 2},  // 59
    {"ibl_diffuse_intensity", 14, 2},  // 60
    {"ibl_reflection_intensity", 14, 2},  // 61
    {"indirect_lighting_factor", 14, 2},  // 62
    {"m_direct_lightmap", 14, 2},  // 63
    {"m_envprobe_indirect_uv_map", 14, 2},  // 64
    {"m_envprobe_sh_atlas", 13, 1},  // 65
    {"m_envprobe_sh_atlas_texture", 14, 2},  // 66
    {"m_envprobe_envmap_atlas", 14, 2},  // 67
    {"envprobe_index", 14, 1},  // 68
    {"envprobe_inv_half_extent", 14, 1},  // 69
    {"fog_parameters1", 14, 2},  // 70
    {"fog_parameters2", 14, 2},  // 71
    {"fog_color", 14, 2},  // 72
    {"values", 14, 2},  // 73
    {"hdr_abcd", 14, 2},  // 74
    {"hdr_efw_tau", 14, 2},  // 75
    {"hdr_tonemap_white", 14, 2},  // 76
    {"hdr_auto_exposure_values", 14, 2},  // 77
    {"hdr_exposure", 14, 2},  // 78
    {"hdr_predefined_luminance", 14, 2},  // 79
    {"hdr_uv_test_texture", 14, 1},  // 80
    {"bloom_parameters", 14, 2},  // 81
    {"color_correction", 14, 2},  // 82
    {"sharpen_filter", 14, 2},  // 83
    {"velocity_min_max_scale_factor", 14, 2},  // 84
    {"tile_max_buffer", 14, 2},  // 85
    {"neighbor_max_texture", 14, 2},  // 86
    {"tap_offsets", 14, 2},  // 87
    {"mb_uv_test_texture", 14, 1},  // 88
    {"dof_input_texture", 14, 2},  // 89
    {"dof_parameters", 14, 2},  // 90
    {"gauss_lod_level", 14, 2},  // 91
    {"mip_texture", 14, 2},  // 92
    {"min_ideal_max_texture_density", 14, 2},  // 93
    {"orig_texture_size", 14, 1},  // 94
    {"perimeter_threshold", 14, 1},  // 95
    {"shadow_map_direct_debug", 14, 2},  // 96
    {"shadow_map_indirect_debug", 14, 2},  // 97
    {"pos0", 14, 1},  // 98
    {"pos1", 14, 1},  // 99
    {"color", 14, 1},  // 100
    {"color0", 14, 1},  // 101
    {"color1", 14, 1},  // 102
    {"debug_frusum_ids", 14, 1},  // 103
    {"debug_wireframe_mode", 14, 1},  // 104
    {"debug_mesh_lod_index", 14, 1},  // 105
    {"gbuffer_color_texture", 14, 2},  // 106
    {"gbuffer_normal_texture", 14, 2},  // 107
    {"gbuffer_specular_texture", 14, 2},  // 108
    {"gbuffer_emissive_texture", 14, 2},  // 109
    {"gbuffer_velocity_texture", 14, 2},  // 110
    {"gbuffer_depth_texture", 14, 2},  // 111
    {"depth_downsample_texture", 14, 2},  // 112
    {"lighting_texture", 14, 2},  // 113
    {"ssao_texture", 14, 2},  // 114
    {"blurred_ssao_texture", 14, 2},  // 115
    {"envmap0", 14, 2},  // 116
    {"envmap1", 14, 2},  // 117
    {"bright_texture", 14, 2},  // 118
    {"bright_texture0", 14, 2},  // 119
    {"bright_texture1", 14, 2},  // 120
    {"bright_texture2", 14, 2},  // 121
    {"bright_texture3", 14, 2},  // 122
    {"bloom_texture", 14, 2},  // 123
    {"bloom_texture0", 14, 2},  // 124
    {"bloom_texture1", 14, 2},  // 125
    {"bloom_texture2", 14, 2},  // 126
    {"bloom_texture3", 14, 2},  // 127
    {"final_texture", 14, 2},  // 128
    {"motion_blur_texture", 14, 2},  // 129
    {"dof_blur_texture", 14, 2},  // 130
    {"half_res_transparent_texture", 14, 2},  // 131
    {"indirect_weight_texture", 14, 2},  // 132
    {"particle_upload_pool", 14, 1},  // 133
    {"particle_upload_size", 14, 1},  // 134
    {"particle_position", 14, 1},  // 135
    {"particle_size_rotation_opacity", 14, 1},  // 136
    {"flipbook_frame", 14, 1},  // 137
    {"g_Depth", 14, 1},  // 138
    {"g_screenTexture", 14, 1},  // 139
    {"g_resultTextureFlt4Slot1", 14, 1},  // 140
    {"g_resultTexture", 14, 1},  // 141
    {"g_src0Texture4Uint", 14, 1},  // 142
    {"g_src0TextureFlt", 14, 1},  // 143
    {"g_resultTextureSlot2", 14, 1},  // 144
    {"OneOverScreenSize", 14, 1},  // 145
    {"albedo_tex", 14, 1},  // 146
    {"area_tex", 14, 1},  // 147
    {"edge_tex", 14, 1},  // 148
    {"search_tex", 14, 1},  // 149
    {"blend_tex", 14, 1},  // 150
    {"NumWorkGroups", 14, 1},  // 151
    {"center", 14, 1},  // 152
    {"scale", 14, 1},  // 153
    {"inv_resolution", 14, 2},  // 154
    {"texture_samples_inv", 14, 2},  // 155
    {"lod_level", 14, 1},  // 156
    {"input_texture", 14, 1},  // 157
    {"input_texture_lod", 3, 1},  // 158
    {"texture_unit0", 14, 1},  // 159
    {"texture_unit7", 14, 1},  // 160
    {"texel_center", 14, 1},  // 161
    {"sample_count", 14, 1},  // 162
    {"step_uv", 14, 1},  // 163
    {"cam_near_far_pid_vpscale", 14, 1},  // 164
    {"tessellation_factor", 14, 1},  // 165
    {"tessellation_multiplier", 14, 1},  // 166
    {"view_matrix", 14, 1},  // 167
    {"Environment_BRDF", 14, 1},  // 168
    {"FreiChenK", 14, 1},  // 169
}};

// Whatever the table held before is lost, including its own formats, counts and groups.
// ShaderFactory::LoadShader therefore calls this only for an empty table, so that a descriptor's
// own table is not overwritten.
void BuildUniformTable(std::vector<NGL_shader_uniform>& table)
{
    // Fixes the size first, so that the loop can assign by index. An empty table grows to 170
    // entries, one of 200 loses its last 30, and one that already has 170 keeps its storage. The
    // fill value is only a placeholder, since the loop replaces each entry.
    table.resize(kBuiltinUniformCount, NGL_shader_uniform{"", NGL_UNIFORM_UNDECLARED, 0, 1});
    // The third value is the count, which the built-in list does not hold, so it starts at 0 for
    // each slot. Slot 65, for example, becomes "m_envprobe_sh_atlas" with format 13, count 0 and
    // group 1.
    for (size_t slot = 0; slot < kBuiltinUniformCount; ++slot)
        table[slot] = NGL_shader_uniform{kBuiltinUniforms[slot].name, kBuiltinUniforms[slot].format, 0, kBuiltinUniforms[slot].group};
}

// Searches from slot 0 upwards and stops at the first match, so "delta_time" gives 0 after one
// comparison and "mvp" gives 14 after fifteen. An unknown name costs all 170 comparisons, which
// makes it better to look a slot up once and keep it than to search for every draw.
int32_t FindUniformSlot(std::string_view name)
{
    for (size_t slot = 0; slot < kBuiltinUniformCount; ++slot) {
        // Compares the characters and the length, not the addresses. The caller's view need not
        // end with a null character, and a mere prefix such as "shadow" does not match
        // "shadow_map".
        if (name == kBuiltinUniforms[slot].name)
            return static_cast<int32_t>(slot);
    }
    // Callers must test for this before indexing: as an unsigned index, -1 would lie far outside a
    // UniformValues array. An empty name also ends here, since no row has one.
    return -1;
}

}  // namespace VTRL
