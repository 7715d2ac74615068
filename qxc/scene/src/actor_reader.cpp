// The actor file: actors, their node hierarchies, and the geometry of their mesh lines.
#include <algorithm>
#include <memory>

#include "object_access.h"
#include "qxc/actor.h"
#include "qxc/keyframe_node.h"
#include "qxc/light.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/mesh_factory.h"
#include "qxc/os.h"
#include "qxc/scene_handler.h"
#include "scene_text_file.h"

namespace QXC {

namespace {

// Type tag of plain nodes (joints and helpers) of the actor file.
constexpr ObjectType kPlainNodeType = static_cast<ObjectType>(4);
// The joint limit at which skinned geometry is drawn whole.
constexpr std::uint32_t kFullJointLimit = 32;

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Settings that follow from fragments of the actor's name, each independent, in this order.
void ApplyActorNameRules(Actor& actor) {
    // The tests are case-sensitive substring searches and a later rule overwrites an earlier one,
    // so their order matters. A name with both "xActor_cave_shadow" and "car" keeps the margin
    // (20, 4, 20) but ends with the scale (2, 2, 2).
    const std::string name = actor.GetName();
    if (Contains(name, "anubis")) {
        actor.boxMargin = Vector3(0.5f, 0.5f, 0.5f);
    }
    if (Contains(name, "xActor_cave_shadow")) {
        actor.boxMargin = Vector3(20.0f, 4.0f, 20.0f);
        actor.boxScale = Vector3(1.0f, 1.0f, 1.0f);
    }
    if (Contains(name, "xActor_tracks_decals")) {
        actor.boxMargin = Vector3(200.0f, 200.0f, 200.0f);
        actor.flag = false;
    }
    if (Contains(name, "xActor_fangor_decals")) {
        actor.boxMargin = Vector3(200.0f, 200.0f, 200.0f);
        actor.flag = false;
    }
    if (Contains(name, "steam")) {
        actor.flag = false;
    }
    if (Contains(name, "dust")) {
        actor.flag = false;
    }
    // Any name with these three letters in a row matches, "xActor_scarab" as well as "xActor_car".
    if (Contains(name, "car")) {
        actor.boxScale = Vector3(2.0f, 2.0f, 2.0f);
    }
}

// Deep copy by recursion; null ends each branch. The copy shares no tree node or segment with the
// source, so a part's tracks stay valid when FinishActor deletes the node they were cloned from.
KeyframeNode* CloneTrack(const KeyframeNode* source) {
    if (!source) {
        return nullptr;
    }
    auto* copy = new KeyframeNode;
    copy->splitTime = source->splitTime;
    copy->left = CloneTrack(source->left);
    copy->right = CloneTrack(source->right);
    copy->segment = source->segment ? new KeyframeSegment(*source->segment) : nullptr;
    return copy;
}

// What a part of a split skinned node takes over from the source node.
void CopyFromSource(Mesh& part, const Mesh& source) {
    SetObjectName(part, source.GetName());
    ReplaceObjectLabel(part, const_cast<Mesh&>(source).GetLabel());
    part.localTransform = source.localTransform;
    part.referenceTransform = source.referenceTransform;
    part.worldTransforms[0] = source.worldTransforms[0];
    part.worldTransforms[1] = source.worldTransforms[1];
    part.positionTrack = CloneTrack(source.positionTrack);
    part.orientationTrack = CloneTrack(source.orientationTrack);
    part.visibilityTrack = CloneTrack(source.visibilityTrack);
    part.alphaTrack = CloneTrack(source.alphaTrack);
    part.secondaryAnimControlTrack = CloneTrack(source.secondaryAnimControlTrack);
    part.secondaryStartTime = source.secondaryStartTime;
    // Materials and geometry levels are copied as plain pointers, unlike the tracks, because the
    // scene's lists own them. `geometry` is not set here; the caller assigns the split part to it.
    part.materials[0] = source.materials[0];
    part.materials[1] = source.materials[1];
    part.currentMaterial = source.currentMaterial;
    std::copy(std::begin(source.geometryLevels), std::end(source.geometryLevels), std::begin(part.geometryLevels));
    part.flags = source.flags;
}

// Destroys an actor whose reading an exception cut short, with the nodes read for it that found
// no parent: those first, as they leave the lists of the actor they name.
void DiscardActor(SceneHandler& scene, std::unique_ptr<Actor> actor, std::vector<Node*>& loose) {
    for (Node* node : loose) {
        // A node with a parent, or the root, goes with the actor's hierarchy; deleting it here too
        // would free it twice.
        if (!node->parent && (!actor || node != actor->root)) {
            delete node;
        }
    }
    loose.clear();
    // The scene only refers to this actor, which is destroyed when `actor` goes out of scope, so
    // the reference must be cleared first.
    if (actor && scene.crosshairActor == actor.get()) {
        scene.crosshairActor = nullptr;
    }
}

} // namespace

// An actor line finishes the previous actor and starts a new one; the lines after it add nodes to
// that actor, and the end of the file finishes the last. Mesh lines only record names in
// `entries`, and FinishActor does the loading.
QXC_Status SceneHandler::ReadActors() {
    SceneTextFile file("actors.txt");
    std::unique_ptr<Actor> actor;
    std::vector<ActorMeshEntry> entries;
    looseNodes_.clear();
    std::string line;
    try {
        while (file.NextLine(line)) {
            LineFields fields(line);
            const std::string w1 = fields.Word();
            const std::string w2 = fields.Word();
            const std::string w3 = fields.Word();
            if (line[0] == '\n' || w1.empty()) {
                // An empty line.
            } else if (Contains(w1, "xActor") && w2 == "_") {
                // FinishActor takes ownership. If it throws, `actor` is already empty here, so the
                // handler below does not destroy the actor a second time.
                if (actor) {
                    FinishActor(actor.release(), entries);
                }
                actor = std::make_unique<Actor>(w1, true);
                // Three words are already consumed, so from version 6 on this number is the fourth
                // field of the line.
                if (sceneVersion >= 6) {
                    actor->value = static_cast<int>(fields.Unsigned());
                }
                ApplyActorNameRules(*actor);
                // A track makes FinishActor load a second material for each mesh of this actor.
                ReadAnimationTrack(actor->track, w1 + "_shader_track");
                if (Contains(w1, "crosshair")) {
                    crosshairActor = actor.get();
                }
            } else if (!actor) {
                if (g_os) {
                    g_os->Log("!!!error: node line without actor: %s", w1.c_str());
                }
            } else {
                // Only the hierarchy under the current root is searched. A parent must therefore
                // come before its children in the file, and a node that is itself loose is not
                // found as a parent.
                Node* parent = actor->root ? actor->root->FindByName(w2) : nullptr;
                Node* node = nullptr;
                if (w3 == "mesh" || w3 == "skinned_mesh" || w3 == "bezier_mesh") {
                    const std::string geometryName = fields.Word();
                    const std::string materialName = fields.Word();
                    MeshFactory* factory = GetMeshFactory();
                    if (Mesh* mesh = factory ? factory->Create(w1, parent, actor.get()) : nullptr) {
                        mesh->SetLabel(geometryName);
                        entries.push_back({parent, mesh, geometryName, materialName, w3 == "bezier_mesh"});
                        node = mesh;
                    }
                } else if (w3 == "light") {
                    const std::string description = fields.Word();
                    node = (sceneVersion == 8 || sceneVersion == 10)
                               ? CreateShapedLight(w1, description, parent, actor.get())
                               : ReadLight(description, parent, actor.get());
                } else if (w3 == "emitter") {
                    node = ReadEmitter(fields.Word(), parent, actor.get());
                }
                // Plain joints arrive here, and so do meshes, lights and emitters that could not
                // be created. The plain node takes their place, so the transforms are still read
                // and later lines can still name it as parent.
                if (!node) {
                    node = new Node(w1, kPlainNodeType, parent, actor.get());
                    if (!parent && w2 != actor->GetName() && g_os) {
                        g_os->Log("!!!error: Memory Leak! parent %s for joint %s doesn't exist.", w2.c_str(),
                                  w1.c_str());
                    }
                }
                if (w2 == actor->GetName()) {
                    if (actor->root) {
                        if (g_os) {
                            g_os->Log("!!!error: multiple root joints of %s - %s\n", actor->GetName().c_str(),
                                      w1.c_str());
                        }
                        // The last root line wins. The earlier root becomes a loose node, and its
                        // subtree is no longer searched for parents.
                        looseNodes_.push_back(actor->root);
                    }
                    actor->root = node;
                } else if (!node->parent) {
                    looseNodes_.push_back(node);
                }
                // The words particular to each kind of node are consumed by now, even when its
                // creation failed, so the local and then the reference matrix come next.
                Matrix4x4 local;
                fields.Matrix(local);
                Matrix4x4 reference;
                fields.Matrix(reference);
                node->localTransform = local;
                node->referenceTransform = reference;
                // ReadLight and ReadEmitter are not given the node's name from the line. Setting
                // it here lets later lines find the node as a parent.
                SetObjectName(*node, w1);
                node->LoadPositionTrack();
                node->LoadOrientationTrack();
                node->LoadVisibilityTrack();
                node->LoadAlphaTrack();
                node->LoadSecondaryAnimControlTrack();
            }
            // An interrupt only ends the reading: the actor read so far still goes to FinishActor
            // and the result stays QXC_OK.
            if (PollInterrupt() != QXC_OK) {
                break;
            }
        }
        if (actor) {
            FinishActor(actor.release(), entries);
        }
    } catch (...) {
        DiscardActor(*this, std::move(actor), looseNodes_);
        throw;
    }
    return QXC_OK;
}

// Works in two phases: first each mesh entry gets its geometry and materials and may be replaced
// by several split nodes, then the loose nodes and the actor itself are kept or destroyed,
// depending on whether there is a root.
void SceneHandler::FinishActor(Actor* actor, std::vector<ActorMeshEntry>& entries) {
    auto forgetLoose = [this](Node* node) {
        looseNodes_.erase(std::remove(looseNodes_.begin(), looseNodes_.end(), node), looseNodes_.end());
    };
    std::unique_ptr<Actor> owned(actor);
    try {
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if (PollInterrupt() != QXC_OK) {
                break;
            }
            const ActorMeshEntry entry = entries[e];
            Mesh* node = entry.node;
            // For the name "horse" this asks for "horse", "lod/horse" and "lod2/horse". Only the
            // first is reported when missing; the reduced levels are optional and may stay null.
            for (int level = 0; level < 3; ++level) {
                static const char* const kPrefixes[3] = {"", "lod/", "lod2/"};
                node->geometryLevels[level] =
                    LoadMesh3(kPrefixes[level] + entry.geometryName, entry.parent, actor, entry.bezier, level == 0);
            }
            node->geometry = node->geometryLevels[0];
            node->reservedText = entry.geometryName;
            // With a track the material "rock" is paired with "rock2"; without one both slots hold
            // the same material.
            if (actor->track) {
                node->SetMaterials(LoadMaterial(entry.materialName), LoadMaterial(entry.materialName + "2"));
            } else {
                Material* material = LoadMaterial(entry.materialName);
                node->SetMaterials(material, material);
            }
            if (!node->geometry || node->geometry->joints.empty()) {
                continue;
            }
            if (jointLimit == kFullJointLimit) {
                // A skinned mesh without a parent is hung under the root, which then owns it, so
                // it must leave the loose list. Without a root it stays loose.
                if (!node->parent && actor->root && node != actor->root) {
                    SetObjectName(*node, "added skinned mesh");
                    node->parent = actor->root;
                    actor->root->children.push_back(node);
                    forgetLoose(node);
                }
                continue;
            }
            std::vector<Mesh3*> parts;
            // The parts belong to this function until they are put in `geometries`; on the path
            // that keeps the node whole they are deleted instead.
            node->geometry->SplitByJointLimit(GetMesh3Factory(), parts, jointLimit);
            MeshFactory* factory = GetMeshFactory();
            if (parts.empty() || !factory) {
                // Nothing to replace the node with: it stays whole.
                for (Mesh3* part : parts) {
                    delete part;
                }
                continue;
            }
            // The node is deleted below, so its parent must drop it first, and its children are
            // moved out so that they are not left attached to it.
            if (node->parent) {
                node->parent->RemoveChild(node);
            }
            std::vector<Node*> children;
            children.swap(node->children);
            Mesh* firstPart = nullptr;
            for (Mesh3* part : parts) {
                geometries.push_back(part);
                // The "_node" name is temporary: CopyFromSource gives every part the name of the
                // source node.
                Mesh* partNode = factory->Create(part->name + "_node", entry.parent, actor);
                CopyFromSource(*partNode, *node);
                partNode->geometry = part;
                if (!partNode->parent) {
                    looseNodes_.push_back(partNode);
                }
                if (!firstPart) {
                    firstPart = partNode;
                }
            }
            // The source's children and later references to it go to the first part.
            for (Node* child : children) {
                child->parent = firstPart;
                firstPart->children.push_back(child);
            }
            // Entries hold raw parent pointers. One that still named the deleted node would hand a
            // dangling pointer to LoadMesh3 and to the factory in a later round.
            for (std::size_t later = e + 1; later < entries.size(); ++later) {
                if (entries[later].parent == node) {
                    entries[later].parent = firstPart;
                }
            }
            // When the root itself is split, say into three parts, the first becomes the root and
            // the other two stay loose.
            if (actor->root == node) {
                actor->root = firstPart;
                forgetLoose(firstPart);
            }
            // The final pass below reads every loose node, so this one must be off the list before
            // it is deleted.
            forgetLoose(node);
            delete node;
        }
    } catch (...) {
        entries.clear();
        DiscardActor(*this, std::move(owned), looseNodes_);
        throw;
    }
    entries.clear();

    // Nodes that found no parent belong to no hierarchy; they live with the scene, or go with
    // an actor that is not kept.
    std::vector<Node*> loose;
    // The swap leaves the member list empty for the next actor.
    loose.swap(looseNodes_);
    const bool kept = actor->root != nullptr;
    for (Node* node : loose) {
        if (node->parent || node == actor->root) {
            continue;
        }
        if (kept) {
            unparentedNodes.push_back(node);
        } else {
            delete node;
        }
    }
    if (kept) {
        // Listed before it is released, so the actor always has an owner, even if growing the list
        // throws.
        actors.push_back(actor);
        owned.release();
        // GetFactory, unlike RequireFactory, does not mark the load as failed when no factory is
        // registered; null is passed on then.
        actor->CreateSootEmitters(GetFactory(OBJECT_EMITTER_7));
    } else if (crosshairActor == actor) {
        // An actor without a root is destroyed on return, so the scene must not keep pointing at
        // it.
        crosshairActor = nullptr;
    }
}

} // namespace QXC
