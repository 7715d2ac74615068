#pragma once
// A portal polygon between two rooms.

#include <string>
#include <vector>

#include "qxc/vector.h"

namespace QXC {

class XRoom;

class XPortal {
public:
    explicit XPortal(const std::string& name_) : name(name_) {}

    // The plane of the first three points; a portal with fewer keeps its plane.
    void CalculatePlane();
    // Orders the rooms by the side of the plane their box centres lie on: the first room on the
    // positive side. Nothing when either is missing or both lie on the positive side.
    void Connect(XRoom* a, XRoom* b);

    std::string name;
    std::vector<Vector3> points;
    Vector4 plane;
    XRoom* firstRoom = nullptr;
    XRoom* secondRoom = nullptr;
};

} // namespace QXC
