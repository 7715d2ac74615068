/*
 * Records one indexed triangle draw for each drawable mesh of a list into a job. Values common to
 * the list are bound once, then each mesh picks its level of detail, transforms, textures, bones
 * and shader, with the casts taken from the cached mesh records. The uniform table keeps pointers
 * to locals that the next mesh overwrites, so a draw must have read its values before the loop
 * moves on. Resolve can fill the records ahead of time; Record otherwise creates them as it goes.
 */
#include "scene5/mesh_list_pass.h"

#include "draw_values.h"
#include "ngl/ngl_table.h"
#include "qxc/camera.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/texture.h"
#include "scene5/material.h"
#include "scene5/mesh.h"
#include "scene5/mesh3.h"
#include "scene5/scene5_mesh.h"

namespace VTRL {

namespace {

// Material texture slots.
constexpr int kColorSlot = 0;
constexpr int kSpecularSlot = 2;
constexpr int kNormalSlot = 3;
constexpr int kEmissiveSlot = 4;
constexpr int kAux0Slot = 5;
constexpr int kAux1Slot = 6;

// The uniform-table slots the mesh draws fill, looked up once.
struct MeshSlots
{
    int32_t view_pos = FindUniformSlot("view_pos");
    int32_t view_dir = FindUniformSlot("view_dir");
    int32_t vp = FindUniformSlot("vp");
    int32_t prev_vp = FindUniformSlot("prev_vp");
    int32_t depth_parameters = FindUniformSlot("depth_parameters");
    int32_t model = FindUniformSlot("model");
    int32_t mv = FindUniformSlot("mv");
    int32_t mvp = FindUniformSlot("mvp");
    int32_t prev_mvp = FindUniformSlot("prev_mvp");
    int32_t bones = FindUniformSlot("bones");
    int32_t prev_bones = FindUniformSlot("prev_bones");
    int32_t color_texture = FindUniformSlot("color_texture");
    int32_t normal_texture = FindUniformSlot("normal_texture");
    int32_t specular_texture = FindUniformSlot("specular_texture");
    int32_t emissive_texture = FindUniformSlot("emissive_texture");
    int32_t emissive_intensity = FindUniformSlot("emissive_intensity");
    int32_t aux_texture0 = FindUniformSlot("aux_texture0");
    int32_t aux_texture1 = FindUniformSlot("aux_texture1");
    int32_t alpha_test_threshold = FindUniformSlot("alpha_test_threshold");
    int32_t dither_value = FindUniformSlot("dither_value");
    int32_t fire_time = FindUniformSlot("fire_time");
    int32_t min_ideal_max_texture_density = FindUniformSlot("min_ideal_max_texture_density");
    int32_t mip_texture = FindUniformSlot("mip_texture");
    int32_t orig_texture_size = FindUniformSlot("orig_texture_size");
    int32_t debug_frusum_ids = FindUniformSlot("debug_frusum_ids");
    int32_t debug_wireframe_mode = FindUniformSlot("debug_wireframe_mode");
    int32_t debug_mesh_lod_index = FindUniformSlot("debug_mesh_lod_index");
    int32_t velocity_min_max_scale_factor = FindUniformSlot("velocity_min_max_scale_factor");
};

// Built on the first call, so the slot lookups do not run during static initialisation.
const MeshSlots& Slots()
{
    static const MeshSlots slots;
    return slots;
}

uint32_t TextureId(const QXC::Material& material, int slot)
{
    QXC::Texture* texture = material.textures[slot];
    return texture ? texture->GetId() : 0;
}

// Level 2 past the second distance, level 1 past the first, each only where the mesh has it.
int LevelOfDetail(const QXC::Mesh& mesh, const QXC::Vector3& eye, const QXC::Vector4& lod_distances_squared)
{
    if (!mesh.geometryLevels[1] && !mesh.geometryLevels[2])
        return 0;
    // Distances are compared squared, which saves the root. With limits 100 and 400, a mesh 15
    // units away has 225 and takes level 1, or level 0 if it lacks level 1. The farther limit is
    // tested first because passing it means passing the nearer one as well.
    const QXC::Vector3 d = mesh.box.GetCenter() - eye;
    const float distance_squared = d.x * d.x + d.y * d.y + d.z * d.z;
    if (mesh.geometryLevels[2] && distance_squared > lod_distances_squared.y)
        return 2;
    if (mesh.geometryLevels[1] && distance_squared > lod_distances_squared.x)
        return 1;
    return 0;
}

}  // namespace

// A shader_override of zero or more is used for the whole list; a negative one lets each material
// choose. previous_view_projection is dereferenced for each mesh outside the sky, so it must not
// be null when the list holds one.
void MeshListPass::Record(uint32_t job, const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                          int32_t shader_override, const Inputs& inputs)
{
    if (meshes.empty())
        return;
    const MeshSlots& s = Slots();
    const QXC::Vector4 view_pos(camera.eye, 1.0f);
    QXC::Vector3 view_dir(-camera.view.m[8], -camera.view.m[9], -camera.view.m[10]);
    view_dir.Normalize();
    const QXC::Vector4 view_dir4(view_dir, 0.0f);

    DrawValues values;
    values.Set(s.vp, &camera.viewProjection)
        .Set(s.prev_vp, inputs.previous_view_projection)
        .Set(s.view_pos, &view_pos)
        .Set(s.view_dir, &view_dir4)
        .Set(s.depth_parameters, &camera)
        .Set(s.min_ideal_max_texture_density, &inputs.texture_density)
        .Set(s.debug_wireframe_mode, &inputs.wireframe_value)
        .Set(s.velocity_min_max_scale_factor, inputs.velocity_parameters)
        .Set(s.mip_texture, inputs.debug_mip_texture);

    // Storage for the current mesh, kept outside the loop so that the addresses in the table stay
    // valid from one iteration to the next.
    QXC::Matrix4x4 mv, mvp, prev_mvp;
    float lod_index = 0.0f;
    float texture_size[2] = {0.0f, 0.0f};
    uint32_t textures[6] = {};
    for (QXC::Mesh* mesh : meshes) {
        QXC::Material* material = mesh->currentMaterial ? mesh->currentMaterial : mesh->materials[0];
        if (!material)
            continue;
        MeshDrawRecord& record = m_records.For(*mesh);
        const int level = LevelOfDetail(*mesh, camera.eye, inputs.lod_distances_squared);
        const Mesh3* geometry = record.geometries[level];
        // The chosen level may hold no usable Mesh3; the mesh is then skipped, with no fallback to
        // another level.
        if (!geometry)
            continue;
        lod_index = static_cast<float>(level);
        values.Set(s.debug_mesh_lod_index, &lod_index);

        const QXC::Matrix4x4& model = mesh->worldTransforms[0];
        values.Set(s.model, &model);
        // The sky has its own view-projection, and its previous matrix equals the current one, so
        // comparing the two shows no motion. Other meshes combine worldTransforms[1] with the
        // previous view-projection.
        if (material->materialType == QXC::MATERIAL_SKY) {
            mvp = Then(model, camera.skyViewProjection);
            prev_mvp = mvp;
        } else {
            mv = Then(model, camera.view);
            mvp = Then(model, camera.viewProjection);
            prev_mvp = Then(mesh->worldTransforms[1], *inputs.previous_view_projection);
        }
        values.Set(s.mv, &mv).Set(s.mvp, &mvp).Set(s.prev_mvp, &prev_mvp);

        // Pairs each shader slot with a material texture slot. The textures array above needs one
        // element for each row, as its elements are bound by address.
        const struct
        {
            int32_t slot;
            int texture_slot;
        } kTextures[] = {{s.color_texture, kColorSlot},       {s.normal_texture, kNormalSlot},
                         {s.specular_texture, kSpecularSlot}, {s.emissive_texture, kEmissiveSlot},
                         {s.aux_texture0, kAux0Slot},         {s.aux_texture1, kAux1Slot}};
        for (size_t i = 0; i < std::size(kTextures); ++i) {
            textures[i] = TextureId(*material, kTextures[i].texture_slot);
            // A missing normal map gets the flat normal texture and other gaps the empty-slot
            // texture. If that replacement is 0 as well, the slot is bound to null.
            if (textures[i] == 0)
                textures[i] = kTextures[i].texture_slot == kNormalSlot ? inputs.flat_normal_texture
                                                                       : inputs.empty_slot_texture;
            values.Set(kTextures[i].slot, textures[i] != 0 ? &textures[i] : nullptr);
        }
        values.Set(s.alpha_test_threshold, &material->alphaTestThreshold);
        const QXC::Texture* color = material->textures[kColorSlot];
        // Measured from the material's own colour texture, so a mesh drawn with the replacement
        // reports 0 x 0.
        texture_size[0] = color ? static_cast<float>(color->width) : 0.0f;
        texture_size[1] = color ? static_cast<float>(color->height) : 0.0f;
        values.Set(s.orig_texture_size, texture_size);

        // Null is written for an empty palette so that a rigid mesh does not keep the bones of the
        // skinned mesh before it.
        values.Set(s.bones, geometry->skinPalette.empty() ? nullptr : geometry->skinPalette.data());
        values.Set(s.prev_bones, geometry->secondSkinPalette.empty() ? nullptr : geometry->secondSkinPalette.data());
        if (const Scene5Mesh* scene_mesh = record.scene_mesh) {
            values.Set(s.emissive_intensity, &scene_mesh->emissive_intensity)
                .Set(s.fire_time, &scene_mesh->fire_time)
                .Set(s.dither_value, &scene_mesh->dither_fade);
        }
        if (record.marked_mesh && inputs.colorize_shadow_casters)
            values.Set(s.debug_frusum_ids, record.marked_mesh->frustum_marks);

        int32_t shader = shader_override;
        if (shader < 0) {
            const Material* scene_material = m_records.SceneMaterial(record, *material);
            // Without an override, a material that is not a scene Material has no shader code to
            // offer, so the mesh is skipped.
            if (!scene_material)
                continue;
            // The variant belongs to the level, so a mesh can use the skeletal shader at one level
            // and the plain one at another.
            shader = scene_material->GetShaderCode(record.variants[level]);
        }
        const NGL_cull_mode cull = material->twoSided ? NGL_CULL_NONE : NGL_CULL_BACK;
        ::Draw(job, NGL_TRIANGLES, static_cast<uint32_t>(shader), 1, &geometry->vertex_buffer, geometry->index_buffer,
               cull, values.Data());
    }
}

// Does the casts for new or changed meshes up front. A later Record then reuses these records, as
// long as the geometry pointers stay the same.
void MeshListPass::Resolve(const std::vector<QXC::Mesh*>& meshes)
{
    for (QXC::Mesh* mesh : meshes)
        m_records.For(*mesh);
}

}  // namespace VTRL
