// Rooms and visibility of the newest scene: connections and portals between rooms from the
// names of their connector meshes, cull planes from the rooms' hull triangles, the rooms' mesh
// and probe lists, and the room-to-room visibility matrix read from "pvs.txt". Works on the
// scene handler's room, link, portal and visibility lists; links and portals it creates join the
// scene's lists, which own them. Used from the test thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace QXC {
class EnvProbe;
class Mesh;
class SceneHandler;
}  // namespace QXC

namespace RoomSetup {

// One list per room index: the meshes each room file was read with (not owned).
using ConnectorLists = std::vector<std::vector<QXC::Mesh*>>;

// The whole set-up, once, after the rooms are read; ends with SetupPVS. Rooms 1 and up get room
// 0's meshes whose boxes they touch, so their mesh lists hold meshes they do not own: empty them
// with ClearRoomMeshes before the rooms are destroyed.
void SetupRooms(QXC::SceneHandler& scene, const ConnectorLists& connectors);

// The mesh of the list whose connection key (the second-to-last "|"-separated part of its name)
// equals the given mesh's, or null. Names containing "unvisible" never pair; an illegal name
// (fewer than two parts) is logged each time it is examined.
QXC::Mesh* FindConnection(const std::vector<QXC::Mesh*>& list, const QXC::Mesh* mesh);

// Reads "pvs.txt" into the visibility matrix; every room sees every room without the file.
void SetupPVS(QXC::SceneHandler& scene);
// Every room sees itself only. Sizes the matrix to the room count.
void ResetPVS(QXC::SceneHandler& scene);
void SetAllVisible(QXC::SceneHandler& scene, uint8_t value);

// Room 0 gets every probe, rooms with cull planes the probes whose boxes they touch.
void AssignEnvProbes(QXC::SceneHandler& scene, const std::vector<QXC::EnvProbe*>& probes);

// Empties the mesh list of every room except room 0.
void ClearRoomMeshes(QXC::SceneHandler& scene);

}  // namespace RoomSetup
