#pragma once
// Base of every scene: settings, cameras and camera tracks, and the lists of everything the
// scene loader creates, all owned here. The derived scene registers its factories, creates the
// animation camera and sets the scene version in its constructor. Used from the test thread only.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qxc/aabb.h"
#include "qxc/matrix4x4.h"
#include "qxc/object.h"
#include "qxc/status.h"
#include "qxc/vector.h"

namespace QXC {

class Actor;
class Camera;
class DefaultMeshNodeFactory;
class FactoryBase;
class File;
class Light;
class LightShape;
class Material;
class Mesh;
class Mesh3;
class Mesh3Factory;
class MeshFactory;
class Node;
class Texture;
class TextureFactory;
class XPortal;
class XRoom;
struct KeyframeNode;
struct MeshInstanceGroup;

// The environment-map placement of one cube: its name, position and one colour per cube face.
class CubeEnvMapDescriptor {
public:
    CubeEnvMapDescriptor() = default;
    CubeEnvMapDescriptor(const CubeEnvMapDescriptor& other) = default;
    CubeEnvMapDescriptor& operator=(const CubeEnvMapDescriptor& other) = default;
    virtual ~CubeEnvMapDescriptor() = default;

    std::string name;
    Vector3 position;
    Vector3 faceColors[6];
};

// Two rooms joined through a portal (or none). Owned by the scene's link list and listed in
// both rooms.
struct XRoomLink {
    XRoom* firstRoom = nullptr;
    XRoom* secondRoom = nullptr;
    XPortal* portal = nullptr;
    std::int32_t value = 1;
};

// One mesh line of the actor file, kept until its actor is finished.
struct ActorMeshEntry {
    Node* parent = nullptr;
    Mesh* node = nullptr;
    std::string geometryName;
    std::string materialName;
    bool bezier = false;
};

// An object of the derived scene that the handler destroys with itself.
class EngineObject {
public:
    virtual ~EngineObject() = default;
};

class SceneHandler {
public:
    static constexpr int kCameraCount = 32;
    // Scene version before the derived scene sets one.
    static constexpr std::int32_t kUnsetSceneVersion = 11;
    // Shadow-map size until the settings give another.
    static constexpr std::int32_t kDefaultShadowMapSize = 1024;

    // A free camera (fov 60, 512 x 512, near 0.001, far 100) active, the default mesh-node
    // factory registered for type 0.
    SceneHandler();
    SceneHandler(const SceneHandler&) = delete;
    SceneHandler& operator=(const SceneHandler&) = delete;

    virtual TextureFactory* GetTextureFactory() = 0;
    virtual Mesh3Factory* GetMesh3Factory() = 0;
    // The type-0 factory as a mesh factory; null when there is none or it is of another kind.
    virtual MeshFactory* GetMeshFactory();
    // Releases everything the handler owns; registered factories stay the derived scene's.
    virtual ~SceneHandler();
    // Per-frame update at the animation time: the active camera (free or animated), the
    // previous frame's view-projection, actors at t and t - 5 ms, skinning, emitters 6 and 7,
    // video materials.
    virtual void Animate();
    virtual QXC_Status ApplyTierSettings() { return QXC_OK; }
    // No effect; called once at the end of loading.
    virtual void Reserved6() {}

    // Not owned, except the default mesh-node factory; the derived scene enters its own here.
    std::map<std::int32_t, FactoryBase*>& GetFactories() { return factories_; }
    // Null when the type has no factory.
    FactoryBase* GetFactory(std::int32_t type) const;
    // The factory loaders create objects with. A missing one is logged once per type, marks the
    // load as failed (HasMissingFactory) and gives null: the caller skips the object.
    FactoryBase* RequireFactory(std::int32_t type);
    bool HasMissingFactory() const { return !missingFactoryTypes_.empty(); }

    // "ETC1to565" and "ETC1to888" become "ETC1"; logs "Texture type=%s".
    void SetTextureType(const std::string& type);
    const std::string& GetTextureType() const { return textureType; }
    // "images_" + texture type + "/".
    std::string GetImageFolder() const;
    // Raises the sink's value to `value` and logs it; nothing without a sink.
    void ReportProgress(float value);
    // "animations/" + name into the slot; false when the file is missing.
    bool ReadAnimation(KeyframeNode*& track, const std::string& name);

    // Fills the material (reset to its defaults first) from "materials/" + name, else
    // "engine_materials/" + name, else "materials/missing_mat", with the configuration file
    // beside it for scene versions below 8 and the name-derived settings when there is none.
    // Errors of a line are logged and skipped. False when no material file opens.
    bool ReadMaterial(Material* material, const std::string& name);
    // One texture line (slot name, file, p1, p2, ru, rv, options...). False for a first word that
    // names no slot; throws std::out_of_range for fewer than six words. A texture that cannot be
    // found or created is logged and leaves the slot empty. New textures join the texture list.
    bool ReadTextureLine(Material* material, const std::vector<std::string>& words);
    // Reads fileName + ".cfg" into the material; false when it does not exist.
    bool ReadMaterialConfig(Material* material, const std::string& fileName);
    // Type, lighting values and defines derived from fragments of the material's name.
    void SetMaterialDefaultsByName(Material* material);
    // folder + the name with "pvr" in place of its last three characters, else folder + name,
    // whichever exists; empty and false when neither does.
    static bool ResolveImagePath(const std::string& name, const std::string& folder, std::string& result);

    // "actors.txt": actors with their node hierarchies, meshes, lights and emitters. Always 0.
    // The IOException of a parameter file that does not parse passes; the actor being read is
    // destroyed with all its nodes, the actors finished before it stay.
    QXC_Status ReadActors();
    // Loads the geometry and materials of the actor's mesh lines, splits skinned geometry by the
    // joint limit, then keeps the actor (it has a root) or destroys it. Empties the entries. When
    // an exception passes, the actor and its nodes without a parent are destroyed.
    void FinishActor(Actor* actor, std::vector<ActorMeshEntry>& entries);
    // "rooms.txt": room, occluder, sky and irradiance meshes, the visibility matrix and, in
    // version 6, instance groups. 0, or the interrupt status when interrupted after a line. The
    // IOException of a material parameter file that does not parse passes; the meshes placed
    // before that line stay.
    QXC_Status ReadRooms();
    // "mesh_flags.txt": replaces a mesh node's flags from version 8 on, ORs them in below.
    QXC_Status ReadMeshFlags();
    // Tracks of cameras 0 to 31 from "animations/"; a missing file leaves the track empty.
    void ReadCameraTracks();

    // Loads the scene: settings, tier, special objects, every file (ReadScene), then the start
    // pose. 0, or the first failure: 25 for an unset version or a refused tier, 3 for a track
    // that cannot be read or a missing built-in portal, 4 without an animation camera or after a
    // missing factory, 24 when interrupted. Below capability 230 versions 2 and above use a
    // joint limit of 16.
    QXC_Status Process(std::uint32_t capability, const std::string& settingsFile);
    // Reads the scene's tracks and text files in order; with `stopAfterActors` 1 it ends after
    // the actor file.
    QXC_Status ReadScene(int stopAfterActors);

    // The animated camera at the time: `matrix` (the identity on entry) becomes its pose. Also
    // restarts the free camera from that pose.
    void AnimateCamera(std::uint32_t timeMs, Matrix4x4& matrix, float& fovDeg, Vector3& focus);
    // The first room with cull planes that contains the point; null when none does.
    XRoom* FindRoom(const Vector3& point) const;
    // Free-camera eye and target from translation · yaw · base · pitch.
    void UpdateFreeCamera();
    // Positive distances move towards the target.
    void FreeCameraMoveForward(float distance);
    void FreeCameraStrafe(float distance);
    void FreeCameraMoveUp(float distance);
    void FreeCameraYaw(float degrees);
    // Refused, nothing changed, when the pitch would reach 84 degrees either way.
    void FreeCameraPitch(float degrees);
    // Flips between the free and the animated camera, logging the new one; stays on the free
    // camera when there is no camera 0 track. The new state goes to `result` when given.
    void ToggleFreeCamera(bool* result);

    // The listed geometry of that path (its use count raised), else "bezier_meshes/" or
    // "meshes/" + name read through the geometry factory and listed. Null when missing (logged
    // when `report`), refused by the reader, or the name leaves the data folders.
    Mesh3* LoadMesh3(const std::string& name, Node* parent, Actor* actor, bool bezier, bool report);
    // LoadMesh3 without report of a geometry name known to have no file under "meshes/": the
    // listed geometry of that path (its use count raised), else null; opens nothing.
    Mesh3* LoadListedMesh3(const std::string& name);
    // The listed material of that name, else a new one read from its files and listed, else
    // material 0 (created as "missing_mat" when the list is empty). Null only without a
    // material factory.
    Material* LoadMaterial(const std::string& name);
    // Rooms' meshes first, then actors' hierarchies; exact name, or name containing the text.
    Node* FindNode(const std::string& name);
    Node* FindNodeContaining(const std::string& text);

    // A light from "lights/" + description name; null when the file is missing.
    Light* ReadLight(const std::string& descriptionName, Node* parent, Actor* actor);
    // A light sharing the listed shape named like the node, else with a new shape loaded from
    // "lights/" + shape name + ".json"; its tracks named after the shape.
    Light* CreateShapedLight(const std::string& nodeName, const std::string& shapeName, Node* parent, Actor* actor);
    // An emitter of the factory the scene version selects; null, with a warning, in versions
    // without emitters.
    Node* ReadEmitter(const std::string& emitterName, Node* parent, Actor* actor);

    // "portals.txt": corners appended to the first portal of each name, then every portal's
    // plane. The interrupt status when interrupted after a line, else 0.
    QXC_Status ReadPortals();
    // Links the last rooms of the two names once, in either order, listing the link in both
    // rooms; through the named portal when one is given. Nothing when a room is missing. False,
    // logged, when the named portal is missing (the link then has none).
    bool ConnectRooms(const std::string& firstName, const std::string& secondName, const std::string& portalName);
    // Marks the second room visible from the first, once the visibility matrix exists.
    void SetRoomVisible(const std::string& fromName, const std::string& toName);
    // The links and visibility built into scene versions 1 to 4. QXC_FILE_NOT_FOUND when a
    // named portal was missing, else 0.
    QXC_Status ApplyBuiltInRoomLinks();
    // "default_skyonly" at the origin for scene versions 6 and 7.
    void AddDefaultEnvMap();
    // "envmaps.txt": named maps at the translation of their transform, black faces.
    QXC_Status ReadEnvMaps();
    // "cubelinks.txt": the mesh whose name contains the text uses the last map of the name.
    QXC_Status ReadCubeLinks();
    // "cubemap_colors.txt": the six face colours of the last map of the name.
    QXC_Status ReadCubeMapColors();
    // Texture set 0 of every listed geometry times its texture-coordinate scale, once each.
    void ScaleTextureCoordinates();
    // Rotation · bias · box projection of the scene box; the identity for a scene without rooms.
    void BuildTopDownSceneMatrix();

    // Special materials, created and given their textures (listed, also when none loaded) and
    // name defaults; the caller lists and remembers them. Caster and receiver are none for a
    // shadow method that names neither.
    Material* CreateGlowMaterial();
    Material* CreateShadowCasterMaterial();
    Material* CreateShadowReceiverMaterial();
    Material* CreateTorchMaterial();
    Material* CreatePlanarReflectionMaterial();
    Material* CreateSmokeMaterial();
    Material* CreateSteamMaterial();
    // The special materials, built-in geometry, lens-flare node and, in version 8, the
    // placeholder texture that the scene version and settings call for, listed and remembered.
    void CreateSpecialObjects();
    // A "glow_mesh" node with a new glow quad under the light, coloured half the light's colour.
    Mesh* AddGlowMesh(Light* light, Actor* actor);
    // A glow quad for each of the actor's lights with glow, except in scene version 8.
    void AddGlowMeshes(Actor& actor);
    // Scene version 1 with torches: a torch actor for every coloured light of "lights.txt".
    QXC_Status ReadTorches();

    bool softShadows = false;
    std::string shadowMethod;
    bool tessellation = true;
    bool freeCameraOn = false;
    std::int32_t playTime = 0;
    std::uint32_t animationTimeMs = 0;
    Camera* activeCamera = nullptr;
    Camera* freeCamera = nullptr;       // owned
    Camera* animationCamera = nullptr;  // owned
    float nearZ = 0.001f;
    float farZ = 100.0f;
    std::int32_t engineValues0[2] = {0, 0};
    std::int32_t viewportWidth = 512;
    std::int32_t viewportHeight = 512;
    float focusDistance = 0.0f;
    Vector3 backgroundColor;
    float fogDensity = 0.0f;
    Vector3 lightDir{0.0f, 1.0f, 0.0f};
    Vector3 lightDirCopy{0.0f, 1.0f, 0.0f};
    Vector3 lightColor;
    float cameraNear = 1.0f;
    float animationMultiplier = 1.0f;
    std::int32_t frameCounter = 0;
    bool colorTexturesAreSrgb = false;
    bool depthOfField = false;
    bool torches = false;
    Matrix4x4 freeCameraTranslation;
    Matrix4x4 freeCameraBase;
    Matrix4x4 freeCameraPitch;
    Matrix4x4 freeCameraYaw;
    Vector3 freeCameraEye;
    Vector3 freeCameraTarget;
    AABB engineBox;

    // Owned, unless said otherwise.
    std::vector<LightShape*> lightShapes;
    std::vector<CubeEnvMapDescriptor> envMaps;
    std::vector<Mesh3*> geometries;
    // Element 0 is the fallback material.
    std::vector<Material*> materials;
    std::vector<Texture*> textures;
    std::vector<Object*> engineList;  // not owned
    std::vector<Mesh*> skyMeshes;
    std::vector<Mesh*> irradianceMeshes;
    // A room's index is its position here.
    std::vector<XRoom*> rooms;
    std::vector<XRoomLink*> roomLinks;
    std::vector<XPortal*> portals;
    std::vector<Actor*> actors;
    std::vector<MeshInstanceGroup*> instanceGroups;
    std::vector<Mesh*> occluderMeshes;
    std::vector<EngineObject*> engineObjects;
    // Nodes of kept actors that found no parent and are not a root: listed by their actor, kept
    // alive here. Destroyed before the actors.
    std::vector<Node*> unparentedNodes;
    // One row per room, one byte per ordered room pair; empty until the room file is read.
    std::vector<std::vector<std::uint8_t>> roomVisibility;
    Mesh* lensFlare = nullptr;  // owned

    // Owned through the material list.
    Material* torchMaterial = nullptr;
    Material* glowMaterial = nullptr;
    Material* shadowCasterMaterial = nullptr;
    Material* shadowReceiverMaterial = nullptr;
    Material* engineMaterial = nullptr;
    Material* planarReflectionMaterial = nullptr;
    Material* lensFlareMaterial = nullptr;
    Material* envMapGenerationMaterial = nullptr;
    Material* smokeMaterial = nullptr;
    Material* steamMaterial = nullptr;
    Material* motionBlurMaterial = nullptr;
    Material* instancedFireMaterial = nullptr;
    Material* instancedSmokeMaterial = nullptr;
    Material* instancedSparkMaterial = nullptr;
    // Owned through the actor list.
    Actor* crosshairActor = nullptr;

    std::string textureType;
    float freeCameraFovDeg = 60.0f;
    std::int32_t envMapSize = 64;
    std::int32_t shadowMapSize = kDefaultShadowMapSize;
    std::int32_t shadowCount = 0;
    std::string tier;

    // Owned track trees, null when absent.
    KeyframeNode* exposureTrack = nullptr;
    KeyframeNode* cameraIndexTrack = nullptr;
    KeyframeNode* cameraPositionTracks[kCameraCount] = {};
    KeyframeNode* cameraOrientationTracks[kCameraCount] = {};
    KeyframeNode* cameraFovTracks[kCameraCount] = {};
    KeyframeNode* cameraFocusTracks[kCameraCount] = {};

    std::int64_t engineValue1 = 0;
    std::int32_t engineValue2 = 0;
    std::int32_t engineValues3[2] = {-1, -1};
    std::int64_t engineValue4 = 0;
    std::int32_t engineValue5 = -1;

    // Owned through the geometry list.
    Mesh3* sparkGeometry = nullptr;
    Mesh3* billboardGeometry = nullptr;
    Mesh3* particleGeometry = nullptr;
    AABB sceneBox;
    Matrix4x4 topDownSceneMatrix;
    // 0 to 10 once the derived scene set it.
    std::int32_t sceneVersion = kUnsetSceneVersion;
    bool loadTextures = true;
    Matrix4x4 previousViewProjection;
    bool motionBlur = false;
    // Most joints a skinned geometry may use.
    std::uint32_t jointLimit = 32;
    // Materials with a video texture; owned through the material list.
    std::set<Material*> videoMaterials;
    // Not owned; loading raises the value it points at.
    float* progressSink = nullptr;
    std::string secondaryDataPath;

private:
    // "animations/" + name into the slot; a missing file is an error only when `required`.
    QXC_Status ReadOptionalTrack(KeyframeNode*& slot, const std::string& name, bool required);
    // A 2D texture of the image (none when it does not load), appended to the texture list.
    Texture* CreateListedTexture(const std::string& name);
    Material* NewMaterial(const std::string& name);
    Material* CreateSpecialMaterial(const std::string& name,
                                    std::initializer_list<std::pair<int, const char*>> slotImages);
    // A new geometry through the geometry factory, built and given its reduced level of detail;
    // the caller lists it. None when the factory gives none.
    Mesh3* CreateBuiltInGeometry(const std::string& name, const std::function<void(Mesh3&)>& build, float lodThreshold);

    // The first listed geometry of that name, null when none. The list only grows while loading;
    // the index follows it and is rebuilt when it no longer matches.
    Mesh3* FindListedGeometry(const std::string& name);

    std::unordered_map<std::string, std::size_t> geometryIndex_;
    std::size_t indexedGeometries_ = 0;
    // The current actor's nodes without a parent, settled when the actor is finished.
    std::vector<Node*> looseNodes_;
    std::map<std::int32_t, FactoryBase*> factories_;
    std::set<std::int32_t> missingFactoryTypes_;
    std::unique_ptr<DefaultMeshNodeFactory> defaultMeshFactory_;
};

// Reads a geometry file for the scene, with the scene's version.
bool ReadMesh3File(SceneHandler& scene, Mesh3& geometry, Actor* actor, File& file);
// A bezier patch file: vertex count, index count, 16-bit indices, positions; index buffer 1 a
// copy of buffer 0 and the uploaded-index count 16. Counts past the end of the file or an index
// not below the vertex count are logged and leave the geometry empty: false.
bool ReadBezierMeshFile(Mesh3& geometry, File& file);

} // namespace QXC
