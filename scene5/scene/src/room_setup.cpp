/*
 * Builds the room graph and the visibility data in steps that depend on each other. Connector
 * names are matched into links and portals, connector triangles become cull planes, and the planes
 * then decide which of room 0's meshes and which probes a room lists. The visibility matrix comes
 * last: it starts with each room seeing itself and is changed by the commands of the file in their
 * order. Mesh and probe lists of the later rooms hold borrowed pointers.
 */
#include "scene5/room_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "qxc/convex_culling.h"
#include "qxc/env_probe.h"
#include "qxc/file.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/scene_handler.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"
#include "scene5/mesh.h"
#include "scene5/scene_log.h"
#include "scene5/split_string.h"

namespace RoomSetup {

namespace {

bool IsUnvisible(const std::string& name) { return name.find("unvisible") != std::string::npos; }

// The connection key of a connector name, or false (logged) for an illegal name.
bool ConnectionKey(const std::string& name, std::string& key)
{
    std::vector<std::string> parts;
    if (VTRL::SplitString(name, '|', parts) < 2) {
        VTRL::SceneLog("RoomSetup::FindConnection - Illegal mesh name: %s", name.c_str());
        return false;
    }
    // "door|hall-office|1" gives the key "hall-office"; in a two-part name such as "key|z" the key
    // is the first part.
    key = parts[parts.size() - 2];
    return true;
}

QXC::Vector3 Cross(const QXC::Vector3& a, const QXC::Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const QXC::Vector3& a, const QXC::Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The distinct inward cull planes of the triangles of the meshes' index lists.
std::vector<QXC::Vector4> HullPlanes(const std::vector<QXC::Mesh*>& hull)
{
    std::vector<QXC::Vector4> planes;
    for (const QXC::Mesh* mesh : hull) {
        const QXC::Mesh3* geometry = mesh->geometry;
        if (!geometry)
            continue;
        const std::vector<uint16_t>& indices = geometry->indexBuffers[0];
        const std::vector<QXC::Vector3>& positions = geometry->positions;
        // The bound leaves out one or two indices at the end that do not make a whole triangle.
        for (size_t i = 0; i + 3 <= indices.size(); i += 3) {
            // Checking the largest of the three indices covers all of them; a bad one skips this
            // triangle and the rest of the mesh still counts.
            if (std::max({indices[i], indices[i + 1], indices[i + 2]}) >= positions.size())
                continue;
            const QXC::Vector3& p0 = positions[indices[i]];
            const QXC::Vector3& p1 = positions[indices[i + 1]];
            const QXC::Vector3& p2 = positions[indices[i + 2]];
            QXC::Vector3 normal = Cross(p1 - p0, p2 - p0);
            const float length = std::sqrt(Dot(normal, normal));
            // A triangle with practically no area is not normalised, which keeps the division away
            // from zero.
            if (length > 1e-7f)
                normal = normal / length;
            // Evaluated at a point as x, y, z times the point plus w, the plane is 0 on the
            // triangle and negative on the side its normal points to. A wall at x = 10 with normal
            // (-1, 0, 0) gives (1, 0, 0, -10), which is -5 at x = 5, inside the room.
            const QXC::Vector4 plane(-normal.x, -normal.y, -normal.z, Dot(normal, p1));
            // The two triangles of a flat quad give the same plane, so a box of twelve triangles
            // ends up with six planes to test.
            if (std::find(planes.begin(), planes.end(), plane) == planes.end())
                planes.push_back(plane);
        }
    }
    return planes;
}

bool Touches(const QXC::XRoom& room, const QXC::AABB& box)
{
    // A result of -1 is taken as wholly outside; a box that merely crosses a plane counts as
    // touching, so a mesh in a doorway can belong to both rooms.
    return QXC::CullAABB(room.cullPlanes.data(), static_cast<int>(room.cullPlanes.size()), box) != -1;
}

void ConnectRooms(QXC::SceneHandler& scene, QXC::XRoom* a, QXC::XRoom* b, const QXC::Mesh& connector)
{
    // One link object is shared by the scene's list and both rooms' connection lists.
    auto* link = new QXC::XRoomLink;
    link->firstRoom = a;
    link->secondRoom = b;
    link->value = 1;
    scene.roomLinks.push_back(link);
    a->connections.push_back(link);
    b->connections.push_back(link);
    const std::string name = connector.GetName();
    // The link alone is enough for a connection; a portal is added when the connector's name
    // contains "portal".
    if (name.find("portal") == std::string::npos)
        return;
    auto* portal = new QXC::XPortal(name);
    scene.portals.push_back(portal);
    // The points are filled in before CalculatePlane, which takes no arguments and so has just the
    // portal's own data to work with. A connector without geometry leaves them as constructed.
    if (connector.geometry)
        portal->points = connector.geometry->positions;
    portal->CalculatePlane();
    link->portal = portal;
    portal->Connect(a, b);
}

QXC::XRoom* FindRoom(const QXC::SceneHandler& scene, const std::string& name)
{
    for (QXC::XRoom* room : scene.rooms) {
        if (room->GetName() == name)
            return room;
    }
    return nullptr;
}

// Sets both entries of a pair named by words 1 and 2; logs the first name not found.
void SetPair(QXC::SceneHandler& scene, const std::vector<std::string>& words, uint8_t value)
{
    // A missing word is looked up as no room and logged as an empty name, so "connect hall"
    // reports a room with no name.
    const std::string first = words.size() > 1 ? words[1] : std::string();
    const std::string second = words.size() > 2 ? words[2] : std::string();
    QXC::XRoom* a = words.size() > 1 ? FindRoom(scene, first) : nullptr;
    if (!a) {
        VTRL::SceneLog("RoomSetup::SetupPVS - Can not find room: %s", first.c_str());
        return;
    }
    QXC::XRoom* b = words.size() > 2 ? FindRoom(scene, second) : nullptr;
    if (!b) {
        VTRL::SceneLog("RoomSetup::SetupPVS - Can not find room: %s", second.c_str());
        return;
    }
    const size_t size = scene.roomVisibility.size();
    // The cast turns a negative index into a huge value, so one comparison rejects both ends.
    // Checking against the row count also covers the columns because ResetPVS makes the matrix
    // square.
    if (static_cast<size_t>(a->index) >= size || static_cast<size_t>(b->index) >= size)
        return;
    scene.roomVisibility[a->index][b->index] = value;
    scene.roomVisibility[b->index][a->index] = value;
}

std::vector<std::string> Words(const char* line)
{
    std::vector<std::string> words;
    const char* separators = " \t\r\n\v\f";
    const char* cursor = line;
    while (*cursor) {
        cursor += std::strspn(cursor, separators);
        const size_t length = std::strcspn(cursor, separators);
        // Happens when blanks end the line: the separators were skipped and nothing follows.
        if (length == 0)
            break;
        words.emplace_back(cursor, length);
        cursor += length;
    }
    return words;
}

void ApplyCommand(QXC::SceneHandler& scene, const std::vector<std::string>& words)
{
    // rfind with position 0 tests just the start of the word, so "//" marks a comment only as the
    // beginning of the first word.
    if (words.empty() || words[0].rfind("//", 0) == 0)
        return;
    const std::string& command = words[0];
    // As the second word "all" is a keyword and is not looked up as a room name.
    const bool all = words.size() > 1 && words[1] == "all";
    if (command == "reset") {
        VTRL::SceneLog("Reset PVS");
        ResetPVS(scene);
    } else if (command == "connect" && all) {
        VTRL::SceneLog("Connect all rooms");
        SetAllVisible(scene, 1);
    } else if (command == "connect") {
        SetPair(scene, words, 1);
    } else if (command == "disconnect" && all) {
        VTRL::SceneLog("Disconnect all rooms");
        SetAllVisible(scene, 0);
    } else if (command == "disconnect") {
        SetPair(scene, words, 0);
    } else {
        VTRL::SceneLog("RoomSetup::SetupPVS - Can not find room: %s", "");
    }
}

}  // namespace

QXC::Mesh* FindConnection(const std::vector<QXC::Mesh*>& list, const QXC::Mesh* mesh)
{
    // Tested before the name is split, so an "unvisible" name is not logged as illegal, however
    // few parts it has.
    if (IsUnvisible(mesh->GetName()))
        return nullptr;
    std::string key;
    if (!ConnectionKey(mesh->GetName(), key))
        return nullptr;
    // The first match in list order wins; later meshes with the same key are not examined.
    for (QXC::Mesh* candidate : list) {
        const std::string name = candidate->GetName();
        if (IsUnvisible(name))
            continue;
        std::string candidate_key;
        if (ConnectionKey(name, candidate_key) && candidate_key == key)
            return candidate;
    }
    return nullptr;
}

void SetupRooms(QXC::SceneHandler& scene, const ConnectorLists& connectors)
{
    std::vector<QXC::XRoom*>& rooms = scene.rooms;
    const size_t n = rooms.size();
    if (n > 0) {
        // Runs before the early return below, so a scene with a single room gets its mesh centers
        // too.
        for (QXC::Mesh* mesh : rooms[0]->meshes) {
            if (auto* scene_mesh = dynamic_cast<VTRL::Mesh*>(mesh))
                scene_mesh->UpdateCenter();
        }
    }
    if (n < 2 || connectors.empty())
        return;
    // A room without a connector list has no connectors.
    static const std::vector<QXC::Mesh*> kNone;
    // The return type is spelled out so that the lists come back by reference; a deduced type
    // would copy them on each call.
    auto connectors_of = [&](size_t room) -> const std::vector<QXC::Mesh*>& {
        return room < connectors.size() ? connectors[room] : kNone;
    };

    // Room 0 takes no part. Starting the inner loop above the outer index visits each pair of
    // rooms once, so a door named in both rooms gives one link, made from the lower room's mesh.
    for (size_t a = 1; a + 1 < n; ++a) {
        for (QXC::Mesh* mesh : connectors_of(a)) {
            for (size_t b = a + 1; b < n; ++b) {
                if (FindConnection(connectors_of(b), mesh))
                    ConnectRooms(scene, rooms[a], rooms[b], *mesh);
            }
        }
    }
    // The planes of a room come from all its connector meshes, whatever their names; a mesh
    // without triangles adds none. This has to be finished before the meshes are handed out below.
    for (size_t i = 1; i < n; ++i) {
        const std::vector<QXC::Vector4> planes = HullPlanes(connectors_of(i));
        rooms[i]->cullPlanes.insert(rooms[i]->cullPlanes.end(), planes.begin(), planes.end());
    }
    for (size_t i = 1; i < n; ++i) {
        if (rooms[i]->cullPlanes.empty())
            VTRL::SceneLog("Warning! Room does not have cull planes: %s", rooms[i]->GetName().c_str());
    }
    // A room without planes has no volume to test against and is left out.
    for (QXC::Mesh* mesh : rooms[0]->meshes) {
        for (size_t j = 1; j < n; ++j) {
            if (!rooms[j]->cullPlanes.empty() && Touches(*rooms[j], mesh->box))
                rooms[j]->meshes.push_back(mesh);
        }
    }
    SetupPVS(scene);
}

void ResetPVS(QXC::SceneHandler& scene)
{
    const size_t n = scene.rooms.size();
    scene.roomVisibility.assign(n, std::vector<uint8_t>(n, 0));
    for (size_t i = 0; i < n; ++i)
        scene.roomVisibility[i][i] = 1;
}

void SetAllVisible(QXC::SceneHandler& scene, uint8_t value)
{
    for (std::vector<uint8_t>& row : scene.roomVisibility)
        std::fill(row.begin(), row.end(), value);
}

void SetupPVS(QXC::SceneHandler& scene)
{
    // Sizes the matrix first: SetAllVisible and the pair commands write only cells that already
    // exist.
    ResetPVS(scene);
    QXC::AssetFile file("pvs.txt", true);
    if (!file.Opened()) {
        VTRL::SceneLog("RoomSetup::SetupPVS - Can not open pvs.txt!");
        SetAllVisible(scene, 1);
        return;
    }
    char line[4096];
    // One read takes at most 4095 characters, so a longer line is carried out as several commands.
    // Later commands override earlier ones.
    while (file.Gets(line, sizeof(line)))
        ApplyCommand(scene, Words(line));
}

void AssignEnvProbes(QXC::SceneHandler& scene, const std::vector<QXC::EnvProbe*>& probes)
{
    std::vector<QXC::XRoom*>& rooms = scene.rooms;
    // Emptied first so that a repeated call does not list a probe twice.
    for (QXC::XRoom* room : rooms)
        room->probes.clear();
    if (rooms.empty())
        return;
    rooms[0]->probes = probes;
    for (QXC::EnvProbe* probe : probes) {
        for (size_t j = 1; j < rooms.size(); ++j) {
            if (!rooms[j]->cullPlanes.empty() && Touches(*rooms[j], probe->box))
                rooms[j]->probes.push_back(probe);
        }
    }
}

void ClearRoomMeshes(QXC::SceneHandler& scene)
{
    for (size_t i = 1; i < scene.rooms.size(); ++i)
        scene.rooms[i]->meshes.clear();
}

}  // namespace RoomSetup
