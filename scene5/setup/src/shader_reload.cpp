/*
 * Reloads shaders and what depends on them in a fixed order: shader collection, materials, extra
 * registrations, renderers, effects. A failing material does not stop the later steps.
 */
#include "scene5/shader_reload.h"

#include "ngl/ngl_table.h"
#include "scene5/material.h"
#include "scene5/scene_log.h"
#include "scene5/shader_factory.h"

namespace VTRL {

QXC::QXC_Status ReloadShaders(const ShaderReloadSteps& steps)
{
    if (steps.collect_shaders)
        steps.collect_shaders();

    QXC::QXC_Status result = QXC::QXC_OK;
    for (QXC::Material* material : steps.materials) {
        auto* engine_material = dynamic_cast<Material*>(material);
        // Null entries and materials of other types both fail the cast and are skipped.
        if (!engine_material)
            continue;
        const QXC::QXC_Status status = engine_material->Init();
        if (status != QXC::QXC_OK) {
            SceneLog("Can not init material: %s", engine_material->GetName().c_str());
            // The first failure is the one returned; later ones are only logged.
            if (result == QXC::QXC_OK)
                result = status;
        }
    }

    if (!steps.shader_registrations.empty()) {
        // Without a factory the registrations are skipped silently.
        if (ShaderFactory* factory = ShaderFactory::GetInstance()) {
            for (const auto& registration : steps.shader_registrations)
                registration(*factory);
        }
    }

    for (uint32_t job : steps.jobs)
        DeleteRenderers(job);
    for (const auto& reload : steps.effect_reloads)
        reload();
    return result;
}

}  // namespace VTRL
