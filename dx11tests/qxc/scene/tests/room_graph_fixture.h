#pragma once
// Rooms, links, portals, meshes and materials of a hand-made room graph, owned by the fixture.

#include <memory>
#include <string>
#include <vector>

#include "qxc/aabb.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/scene_handler.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"

class RoomGraph {
public:
    ~RoomGraph() {
        for (QXC::XRoomLink* link : links_) {
            delete link;
        }
    }

    QXC::XRoom* AddRoom(const std::string& name, const QXC::Vector3& min, const QXC::Vector3& max) {
        auto room = std::make_unique<QXC::XRoom>(name);
        room->index = static_cast<int>(rooms_.size());
        room->box = QXC::AABB(min, max);
        rooms.push_back(room.get());
        rooms_.push_back(std::move(room));
        return rooms.back();
    }

    // A cube of half size `half` around the centre, owned by the room.
    QXC::Mesh* AddMesh(QXC::XRoom* room, const std::string& name, const QXC::Vector3& centre, float half = 0.25f,
                       QXC::Material* material = nullptr) {
        auto* mesh = new QXC::Mesh(name, nullptr, nullptr);
        const QXC::Vector3 extent(half, half, half);
        mesh->box = QXC::AABB(centre - extent, centre + extent);
        mesh->currentMaterial = material;
        mesh->room = room;
        room->meshes.push_back(mesh);
        return mesh;
    }

    QXC::XRoomLink* Link(QXC::XRoom* a, QXC::XRoom* b, QXC::XPortal* portal = nullptr) {
        auto* link = new QXC::XRoomLink{a, b, portal};
        links_.push_back(link);
        a->connections.push_back(link);
        b->connections.push_back(link);
        return link;
    }

    // A rectangle in the plane z = `z`, wound counter-clockwise seen from +z.
    QXC::XPortal* Portal(float x0, float x1, float y0, float y1, float z) {
        auto portal = std::make_unique<QXC::XPortal>("portal");
        portal->points = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        portal->CalculatePlane();
        portals_.push_back(std::move(portal));
        return portals_.back().get();
    }

    QXC::Material* AddMaterial(const std::string& name) {
        materials_.push_back(std::make_unique<QXC::Material>(name));
        return materials_.back().get();
    }

    // In list order, as the scene keeps them.
    std::vector<QXC::XRoom*> rooms;

private:
    std::vector<std::unique_ptr<QXC::XRoom>> rooms_;
    std::vector<QXC::XRoomLink*> links_;
    std::vector<std::unique_ptr<QXC::XPortal>> portals_;
    std::vector<std::unique_ptr<QXC::Material>> materials_;
};
