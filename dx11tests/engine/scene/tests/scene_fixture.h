#pragma once
// A render-list scene built in code: rooms, portals, meshes, materials, actors with meshes,
// lights and emitters, all owned by the scene. The camera looks down -z from the origin unless
// a test moves it.

#include <memory>
#include <string>

#include "dx11tests/animated_emitter.h"
#include "dx11tests/qxr_scene.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/light.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/node.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"

// The render lists alone: the Direct3D operations do nothing.
class BareScene : public QXR_Scene {
public:
    QXC::TextureFactory* GetTextureFactory() override { return nullptr; }
    QXC::Mesh3Factory* GetMesh3Factory() override { return nullptr; }
    void RenderFrame() override {}
    QXC::QXC_Status CreateShaders() override { return QXC::QXC_OK; }
    void CreateMaterialFactory() override {}
};

class ListScene : public BareScene {
public:
    explicit ListScene(std::int32_t version) {
        sceneVersion = version;
        freeCameraOn = true;
        freeCameraEye = QXC::Vector3(0.0f, 0.0f, 0.0f);
        freeCameraTarget = QXC::Vector3(0.0f, 0.0f, -1.0f);
        resize(200, 100);
        cameraNear = 0.5f;
        lightDir = QXC::Vector3(-1.0f, 2.0f, 0.0f);
    }

    QXC::XRoom* AddRoom(const std::string& name, const QXC::Vector3& min, const QXC::Vector3& max) {
        auto* room = new QXC::XRoom(name);
        room->index = static_cast<int>(rooms.size());
        room->box = QXC::AABB(min, max);
        rooms.push_back(room);
        return room;
    }

    QXC::Material* AddMaterial(const std::string& name) {
        auto* material = new QXC::Material(name);
        materials.push_back(material);
        return material;
    }

    QXC::Mesh3* AddGeometry(const std::string& name) {
        auto* geometry = new QXC::Mesh3(name);
        geometries.push_back(geometry);
        return geometry;
    }

    // A cube mesh of half size `half` around the centre.
    static void Place(QXC::Mesh& mesh, const QXC::Vector3& centre, float half) {
        const QXC::Vector3 extent(half, half, half);
        mesh.box = QXC::AABB(centre - extent, centre + extent);
        mesh.centre = centre;
    }

    QXC::Mesh* AddMesh(QXC::XRoom* room, const std::string& name, const QXC::Vector3& centre,
                       QXC::Material* material = nullptr, float half = 0.5f) {
        auto* mesh = new QXC::Mesh(name, nullptr, nullptr);
        Place(*mesh, centre, half);
        mesh->currentMaterial = material;
        mesh->room = room;
        room->meshes.push_back(mesh);
        return mesh;
    }

    void Link(QXC::XRoom* a, QXC::XRoom* b, QXC::XPortal* portal = nullptr) {
        auto* link = new QXC::XRoomLink{a, b, portal};
        roomLinks.push_back(link);
        a->connections.push_back(link);
        b->connections.push_back(link);
    }

    // A rectangle across the view at depth z.
    QXC::XPortal* AddPortal(float x0, float x1, float y0, float y1, float z) {
        auto* portal = new QXC::XPortal("portal");
        portal->points = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        portal->CalculatePlane();
        portals.push_back(portal);
        return portal;
    }

    // An actor with a root node; a marker child at `position` gives it its animated box.
    QXC::Actor* AddActor(const std::string& name, const QXC::Vector3& position) {
        auto* actor = new QXC::Actor(name, true);
        actor->root = new QXC::Node(name + "_root", QXC::OBJECT_ACTOR, nullptr, nullptr);
        auto* marker = new QXC::Node(name + "_marker", QXC::OBJECT_ACTOR, actor->root, nullptr);
        marker->localTransform.Translate(position);
        actors.push_back(actor);
        const QXC::Vector3 extent(1.0f, 1.0f, 1.0f);
        actor->box = QXC::AABB(position - extent, position + extent);
        return actor;
    }

    QXC::Mesh* AddActorMesh(QXC::Actor* actor, const std::string& name, const QXC::Vector3& centre,
                            QXC::Material* material = nullptr) {
        auto* mesh = new QXC::Mesh(name, actor->root, actor);
        Place(*mesh, centre, 0.5f);
        mesh->currentMaterial = material;
        return mesh;
    }

    QXC::Light* AddLight(QXC::Actor* actor, const std::string& name, int kind, const QXC::Vector3& position,
                         float radius) {
        auto* light = new QXC::Light(name, actor->root, actor);
        light->kind = kind;
        light->range = radius;
        light->localTransform.Translate(position);
        return light;
    }

    // The camera the cull tests use directly: 60 degrees, 200 × 100, near 0.1, far 1000.
    static QXC::Camera MakeCamera(const QXC::Vector3& eye, const QXC::Vector3& center) {
        QXC::Camera camera;
        camera.Perspective(60.0f, 200, 100, 0.1f, 1000.0f);
        camera.LookAt(eye, center, QXC::Vector3(0.0f, 1.0f, 0.0f));
        camera.Update();
        return camera;
    }
};

// An emitter whose render records are set by the test; the scene's animation leaves them.
class FixedEmitter : public QXC::AnimatedEmitter {
public:
    FixedEmitter(const std::string& name, QXC::Actor* actor, std::uint32_t live)
        : QXC::AnimatedEmitter(name, QXC::OBJECT_EMITTER_6, actor->root, actor) {
        SetParticleCount(1000);
        liveCount = live;
        for (std::uint32_t i = 0; i < live; ++i) {
            renderRecords[i].position = QXC::Vector3(static_cast<float>(i), 1.0f, 2.0f);
            renderRecords[i].fade = 0.5f;
            renderRecords[i].color = QXC::Vector4(0.1f, 0.2f, 0.3f, 1.0f);
            renderRecords[i].phaseOrSize = 0.25f;
        }
    }

    void Simulate(std::uint32_t /*timeMs*/) override {}
    void SortByDepth(const QXC::Camera& /*camera*/) override {}
};
