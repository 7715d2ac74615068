// Glow quads of glowing lights and the torch actors of the light file.
#include <memory>
#include <vector>

#include "object_access.h"
#include "qxc/actor.h"
#include "qxc/factory_base.h"
#include "qxc/light.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/mesh_factory.h"
#include "qxc/scene_handler.h"
#include "scene_text_file.h"

namespace QXC {

namespace {

constexpr ObjectType kPlainNodeType = static_cast<ObjectType>(4);
constexpr int kFlickerKeys = 22600;
constexpr int kFlickerStepMs = 5;
constexpr float kTorchFlicker = 0.1f;
constexpr float kTorchLodThreshold = 100.0f;
// Half the edge of the torch glow quad, which is thus 0.75 wide, against 3.0 for the quad made by
// AddGlowMesh.
constexpr float kTorchGlowHalfSize = 0.375f;
// Light kinds that carry no torch; 129 is the parallel light.
constexpr int kNoTorchKinds[] = {128, Light::kParallel};

// A torch needs a light of a suitable kind with at least one nonzero color component; a black
// light, such as one whose line holds no color, gives none.
bool MakesTorch(const Light& light) {
    for (int kind : kNoTorchKinds) {
        if (light.kind == kind) {
            return false;
        }
    }
    return light.color.x != 0.0f || light.color.y != 0.0f || light.color.z != 0.0f;
}

} // namespace

// Hangs a flickering glow quad under a light. Returns null when there is no mesh factory or it
// creates no node. The geometry may be missing too; the node is then kept without one, and nothing
// is added to the scene's geometry list, which owns the quads.
Mesh* SceneHandler::AddGlowMesh(Light* light, Actor* actor) {
    MeshFactory* factory = GetMeshFactory();
    Mesh* node = factory ? factory->Create("glow_mesh", light, actor) : nullptr;
    if (!node) {
        return nullptr;
    }
    node->SetMaterials(glowMaterial, glowMaterial);
    Mesh3* quad = CreateBuiltInGeometry(
        "common/glow", [](Mesh3& g) { g.CreateQuad(-1.5f, 1.5f, -1.5f, 1.5f, 0.0f); }, 1.0f);
    if (quad) {
        geometries.push_back(quad);
    }
    node->geometryLevels[0] = quad;
    node->geometry = quad;
    // Half the light's color: (1, 0.8, 0.4) becomes (0.5, 0.4, 0.2). Torch glows below use four
    // times the color instead.
    node->engineColor = light->color * 0.5f;
    node->GenerateFlickerTrack(kFlickerKeys, kFlickerStepMs, 0.0f);
    return node;
}

void SceneHandler::AddGlowMeshes(Actor& actor) {
    if (sceneVersion == 8) {
        return;
    }
    // Collected first: glow nodes join the hierarchy, not the light list.
    const std::vector<Node*> lights = actor.lights;
    for (Node* node : lights) {
        auto* light = dynamic_cast<Light*>(node);
        if (light && light->glow) {
            AddGlowMesh(light, &actor);
        }
    }
}

// Works in two passes: the lines of the light file become temporary lights, and those that qualify
// become torch actors with a flame and a glow. It runs just for version 1 with torches enabled. A
// missing file, a missing factory or an interrupt still returns QXC_OK; Process polls the
// interrupt itself after ReadScene.
QXC_Status SceneHandler::ReadTorches() {
    if (!torches || sceneVersion != 1) {
        return QXC_OK;
    }
    SceneTextFile file("lights.txt");
    if (!file.IsOpen()) {
        return QXC_OK;
    }
    // Unlike the mesh lookup below, this request logs and records the light type when it has no
    // factory.
    FactoryBase* lightFactory = RequireFactory(OBJECT_LIGHT);
    MeshFactory* meshFactory = GetMeshFactory();
    if (!lightFactory || !meshFactory) {
        return QXC_OK;
    }
    // The lights live until this function returns. Torches take over just their color and
    // position, so the actors do not depend on them afterwards.
    std::vector<std::unique_ptr<Object>> lights;
    std::string line;
    while (file.NextLine(line)) {
        std::unique_ptr<Object> created(lightFactory->Create("", nullptr, nullptr));
        // An object of another type is not kept; the unique_ptr deletes it at the end of the pass
        // and its line is skipped.
        if (auto* light = dynamic_cast<Light*>(created.get())) {
            LineFields fields(line);
            // The order of reads is the order in the line: a name, 16 matrix elements, then red,
            // green and blue. Separate statements keep that order fixed.
            SetObjectName(*light, fields.Word());
            fields.Matrix(light->localTransform);
            // These lights have no parent, so their local transform also serves as the world
            // transform, which the second pass reads.
            light->worldTransforms[0] = light->localTransform;
            light->color.x = fields.Float(light->color.x);
            light->color.y = fields.Float(light->color.y);
            light->color.z = fields.Float(light->color.z);
            lights.push_back(std::move(created));
        }
        if (PollInterrupt() != QXC_OK) {
            break;
        }
    }
    for (const std::unique_ptr<Object>& object : lights) {
        if (PollInterrupt() != QXC_OK) {
            break;
        }
        // The cast needs no check, since just objects that passed the dynamic_cast above were
        // added to the list.
        const Light& light = static_cast<const Light&>(*object);
        if (!MakesTorch(light)) {
            continue;
        }
        auto* actor = new Actor("torch", false);
        actor->root = new Node("torch", kPlainNodeType, nullptr, actor);
        const Matrix4x4& world = light.worldTransforms[0];
        // Elements 12 to 14 hold the translation. The light's rotation and scale are not carried
        // over, so torches stand upright however the light is turned.
        actor->root->localTransform.Translate(Vector3(world.m[12], world.m[13], world.m[14]));
        // Matches half the flame quad below, which spans 0.3 by 0.9: 0.15 and 0.45.
        actor->boxMargin = Vector3(0.15f, 0.45f, 0.15f);

        Mesh* flame = meshFactory->Create("flame_mesh", actor->root, actor);
        flame->currentMaterial = torchMaterial;
        flame->geometry = CreateBuiltInGeometry(
            "common/flame", [](Mesh3& g) { g.CreateQuad(-0.15f, 0.15f, 0.0f, 0.9f, 0.0f); }, kTorchLodThreshold);
        flame->engineColor = light.color;

        // The glow is a child of the flame, which is a child of the root, so moving the actor's
        // root moves both.
        Mesh* glow = meshFactory->Create("glow_mesh", flame, actor);
        glow->currentMaterial = glowMaterial;
        glow->geometry = CreateBuiltInGeometry(
            "common/glow", [](Mesh3& g) {
                g.CreateQuad(-kTorchGlowHalfSize, kTorchGlowHalfSize, -kTorchGlowHalfSize, kTorchGlowHalfSize, -0.4f);
            },
            kTorchLodThreshold);
        glow->engineColor = light.color * 4.0f;
        glow->GenerateFlickerTrack(kFlickerKeys, kFlickerStepMs, kTorchFlicker);

        // The scene owns the actor from here on. Its geometries go to the scene's own list, with
        // nulls left out, because the destructor deletes the two lists separately.
        actors.push_back(actor);
        for (Mesh3* geometry : {flame->geometry, glow->geometry}) {
            if (geometry) {
                geometries.push_back(geometry);
            }
        }
    }
    return QXC_OK;
}

} // namespace QXC
