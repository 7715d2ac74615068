// Portals, the links between rooms and which rooms see which, including the links built into
// the scene versions 1 to 4.
#include <algorithm>
#include <array>
#include <vector>

#include "qxc/os.h"
#include "qxc/scene_handler.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"
#include "scene_text_file.h"

namespace QXC {

namespace {

// One connection between two rooms, held as names so that the tables can exist before a scene is
// loaded; ConnectRooms turns them into pointers. Direction does not count: {a, b} and {b, a} mean
// the same link, and whichever is applied first decides the portal.
struct BuiltInLink {
    const char* first;
    const char* second;
    const char* portal;  // null for a link without one
};

// Rooms seen from one room.
struct BuiltInVisibility {
    // Unlike a link, visibility has a direction: this room sees the listed ones, which says
    // nothing about the reverse. A row holds up to eight names, and a shorter one leaves the rest
    // null through aggregate initialization.
    const char* from;
    std::array<const char*, 8> to;  // null entries end the list
};

// A stage whose rooms are not in the loaded scene changes nothing, since ConnectRooms and
// SetRoomVisible skip unknown names. That is why tables for different sets of rooms can stand side
// by side under one version.
struct BuiltInStage {
    std::vector<BuiltInLink> links;
    std::vector<BuiltInVisibility> visibility;
};

// Many pairs are listed from both ends, such as xRoom1 to xRoom2 and back. ConnectRooms drops the
// repeat, so the 22 entries yield 12 links when all the rooms exist and none was linked before. No
// entry names a portal, so these versions cannot fail for a missing one.
const std::vector<BuiltInStage>& StagesOfVersion3And4() {
    static const std::vector<BuiltInStage> stages{{
        {
            {"xRoom1", "xRoom2b", nullptr}, {"xRoom1", "xRoom2", nullptr},   {"xRoom1", "xRoom4", nullptr},
            {"xRoom2", "xRoom1", nullptr},  {"xRoom2", "xRoom2b", nullptr},  {"xRoom2", "xRoom3", nullptr},
            {"xRoom2", "xRoom5", nullptr},  {"xRoom2b", "xRoom2", nullptr},  {"xRoom3", "xRoom2b", nullptr},
            {"xRoom3", "xRoom2", nullptr},  {"xRoom3", "xRoom6", nullptr},   {"xRoom4", "xRoom1", nullptr},
            {"xRoom4", "xRoom5", nullptr},  {"xRoom4", "xRoom4b", nullptr},  {"xRoom4b", "xRoom4", nullptr},
            {"xRoom5", "xRoom4", nullptr},  {"xRoom5", "xRoom2", nullptr},   {"xRoom5", "xRoom6", nullptr},
            {"xRoom5", "xRoom7", nullptr},  {"xRoom6", "xRoom5", nullptr},   {"xRoom6", "xRoom3", nullptr},
            {"xRoom7", "xRoom5", nullptr},
        },
        {
            {"xRoom1", {"xRoom2b", "xRoom2", "xRoom3", "xRoom4", "xRoom5", "xRoom6", "xRoom7"}},
            {"xRoom2", {"xRoom1", "xRoom2b", "xRoom3", "xRoom4", "xRoom5", "xRoom6", "xRoom7"}},
            {"xRoom2b", {"xRoom1", "xRoom2b", "xRoom3", "xRoom4", "xRoom5", "xRoom6", "xRoom7"}},
            {"xRoom3", {"xRoom1", "xRoom2", "xRoom2b", "xRoom4", "xRoom4b", "xRoom5", "xRoom6", "xRoom7"}},
            {"xRoom4", {"xRoom1", "xRoom2", "xRoom2b", "xRoom3", "xRoom4b", "xRoom5", "xRoom6", "xRoom7"}},
            {"xRoom4b", {"xRoom4", "xRoom5", "xRoom6"}},
            {"xRoom5", {"xRoom1", "xRoom2", "xRoom2b", "xRoom3", "xRoom4", "xRoom4b", "xRoom6", "xRoom7"}},
            {"xRoom6", {"xRoom1", "xRoom2", "xRoom2b", "xRoom3", "xRoom4", "xRoom4b", "xRoom5", "xRoom7"}},
            {"xRoom7", {"xRoom1", "xRoom2", "xRoom2b", "xRoom3", "xRoom4", "xRoom4b", "xRoom5", "xRoom6"}},
        },
    }};
    return stages;
}

// A chain of six rooms with one portal, xPortal1, between xRoom_02 and xRoom_03. Visibility is not
// symmetric here: xRoom_04 sees xRoom_01, but the row of xRoom_01 ends at xRoom_03.
const std::vector<BuiltInStage>& StagesOfVersion2() {
    static const std::vector<BuiltInStage> stages{{
        {
            {"xRoom_01", "xRoom_02", nullptr},
            {"xRoom_02", "xRoom_03", "xPortal1"},
            {"xRoom_03", "xRoom_04", nullptr},
            {"xRoom_04", "xRoom_05", nullptr},
            {"xRoom_05", "xRoom_06", nullptr},
        },
        {
            {"xRoom_01", {"xRoom_02", "xRoom_03"}},
            {"xRoom_02", {"xRoom_01", "xRoom_03", "xRoom_04"}},
            {"xRoom_03", {"xRoom_01", "xRoom_02", "xRoom_04", "xRoom_05"}},
            {"xRoom_04", {"xRoom_01", "xRoom_02", "xRoom_03", "xRoom_05", "xRoom_06"}},
            {"xRoom_05", {"xRoom_02", "xRoom_03", "xRoom_04", "xRoom_06"}},
            {"xRoom_06", {"xRoom_05", "xRoom_04", "xRoom_03"}},
        },
    }};
    return stages;
}

// Four stages, told apart by their room names alone. The first holds links and the second
// visibility for largely the same rooms; the last has links but no visibility. In the first,
// xRoom_Outside to xRoom_Nagyter must stay ahead of its reverse: the reverse carries no portal,
// and the earlier of the two wins.
const std::vector<BuiltInStage>& StagesOfVersion1() {
    static const std::vector<BuiltInStage> stages{
        {
            {
                {"xRoom_Outside", "xRoom_Nagyter", "xPortal1"},
                {"xRoom_Outside", "xRoom_Secondroom", "xPortal3"},
                {"xRoom_Nagyter", "xRoom_Hatso", nullptr},
                {"xRoom_Nagyter", "xRoom_Outside", nullptr},
                {"xRoom_Nagyter", "xRoom_Secondroom", "xPortal2"},
                {"xRoom_Secondroom", "xRoom_Nagyter", nullptr},
                {"xRoom_Secondroom", "xRoom_Sand", nullptr},
                {"xRoom_Secondroom", "xRoom_Backroom", nullptr},
                {"xRoom_Backroom", "xRoom_Sand", nullptr},
                {"xRoom_Backroom", "xRoom_Sirkamra", nullptr},
                {"xRoom_Backroom", "xRoom_Secondroom", nullptr},
                {"xRoom_Sirkamra", "xRoom_Backroom", nullptr},
                {"xRoom_Sand", "xRoom_Backroom", nullptr},
                {"xRoom_Sand", "xRoom_Secondroom", nullptr},
                {"xRoom_Sand", "xRoom_Pyramids", nullptr},
            },
            {},
        },
        {
            {},
            {
                {"xRoom_Outside", {"xRoom_Nagyter", "xRoom_Oldal", "xRoom_Hatso", "xRoom_Pyramids"}},
                {"xRoom_Nagyter", {"xRoom_Hatso", "xRoom_Outside", "xRoom_Secondroom", "xRoom_Sand"}},
                {"xRoom_Secondroom",
                 {"xRoom_Nagyter", "xRoom_Sand", "xRoom_Oldal", "xRoom_Outside", "xRoom_Backroom", "xRoom_Sirkamra",
                  "xRoom_Pyramids", "xRoom_Hatso"}},
                {"xRoom_Backroom",
                 {"xRoom_Sirkamra", "xRoom_Secondroom", "xRoom_Outside", "xRoom_Oldal", "xRoom_Pyramids", "xRoom_Sand"}},
                {"xRoom_Sirkamra", {"xRoom_Secondroom", "xRoom_Outside", "xRoom_Oldal", "xRoom_Backroom"}},
                {"xRoom_Sand",
                 {"xRoom_Pyramids", "xRoom_Oldal", "xRoom_Secondroom", "xRoom_Backroom", "xRoom_Sirkamra",
                  "xRoom_Nagyter", "xRoom_Hatso", "xRoom_Outside"}},
            },
        },
        {
            {
                {"xRoom_01", "xRoom_02", nullptr},
                {"xRoom_02", "xRoom_01", nullptr},
                {"xRoom_02", "xRoom_03", nullptr},
                {"xRoom_03", "xRoom_02", nullptr},
            },
            {
                {"xRoom_01", {"xRoom_02", "xRoom_03"}},
                {"xRoom_02", {"xRoom_01", "xRoom_03"}},
                {"xRoom_03", {"xRoom_01", "xRoom_02"}},
            },
        },
        {
            {
                {"xRoom1", "xRoom2", "xPortal1"},
                {"xRoom2", "xRoom3", "xPortal2"},
                {"xRoom3", "xRoom4", "xPortal3"},
                {"xRoom4", "xRoom5", "xPortal4"},
                {"xRoom4", "xRoom6", "xPortal5"},
                {"xRoom5", "xRoom6", "xPortal6"},
            },
            {},
        },
    };
    return stages;
}

// Null means that the version has no built-in tables, which ApplyBuiltInRoomLinks treats as
// success. The pointers refer to function-local statics, built on first use and valid until the
// program ends.
const std::vector<BuiltInStage>* BuiltInStages(std::int32_t sceneVersion) {
    switch (sceneVersion) {
    case 1: return &StagesOfVersion1();
    case 2: return &StagesOfVersion2();
    case 3:
    case 4: return &StagesOfVersion3And4();
    default: return nullptr;
    }
}

// Searches from the back, so the last of several rooms with the same name wins, whereas RoomIndex
// in room_reader.cpp keeps the first.
XRoom* LastRoomNamed(const std::vector<XRoom*>& rooms, const std::string& name) {
    const auto found = std::find_if(rooms.rbegin(), rooms.rend(), [&name](XRoom* room) { return room->GetName() == name; });
    return found == rooms.rend() ? nullptr : *found;
}

} // namespace

// A line is an ignored word, a portal name and one point. Lines with the same name add points to
// the same portal in file order, so four lines for xPortal1 give one portal with four points.
QXC_Status SceneHandler::ReadPortals() {
    SceneTextFile file("portals.txt");
    std::string line;
    while (PollInterrupt() == QXC_OK && file.NextLine(line)) {
        LineFields fields(line);
        fields.Word();
        const std::string name = fields.Word();
        if (!name.empty()) {
            auto found = std::find_if(portals.begin(), portals.end(), [&name](XPortal* p) { return p->name == name; });
            XPortal* portal = found == portals.end() ? nullptr : *found;
            if (!portal) {
                portal = new XPortal(name);
                portals.push_back(portal);
            }
            // Read into locals first, because C++ does not fix the order in which function
            // arguments are evaluated, and these calls must take the fields from left to right.
            const float x = fields.Float();
            const float y = fields.Float();
            const float z = fields.Float();
            portal->points.push_back(Vector3(x, y, z));
        }
        if (const QXC_Status status = PollInterrupt(); status != QXC_OK) {
            return status;
        }
    }
    for (XPortal* portal : portals) {
        if (PollInterrupt() != QXC_OK) {
            break;
        }
        portal->CalculatePlane();
    }
    return QXC_OK;
}

// False means that a portal was asked for and is not in the list. Rooms missing from the scene and
// pairs already linked count as success. Portals must therefore be read before links that name
// them are made.
bool SceneHandler::ConnectRooms(const std::string& firstName, const std::string& secondName,
                                const std::string& portalName) {
    XRoom* first = LastRoomNamed(rooms, firstName);
    XRoom* second = LastRoomNamed(rooms, secondName);
    if (!first || !second) {
        return true;
    }
    // Compares both ways round. A repeat leaves the existing link as it is, even when the repeat
    // names a portal and the link has none.
    for (const XRoomLink* link : roomLinks) {
        if ((link->firstRoom == first && link->secondRoom == second) ||
            (link->firstRoom == second && link->secondRoom == first)) {
            return true;
        }
    }
    // The same link object is shared by roomLinks and both rooms' connections, so removing one
    // means clearing it from all of them. It is stored before the portal lookup: when the portal
    // is missing, the rooms stay connected by a link whose portal is null.
    auto* link = new XRoomLink{first, second, nullptr, 1};
    roomLinks.push_back(link);
    first->connections.push_back(link);
    second->connections.push_back(link);
    if (portalName.empty()) {
        return true;
    }
    const auto found =
        std::find_if(portals.begin(), portals.end(), [&portalName](XPortal* p) { return p->name == portalName; });
    if (found == portals.end()) {
        if (g_os) {
            g_os->Log("!!!error: Missing portals.txt: no portal %s between %s and %s", portalName.c_str(),
                      firstName.c_str(), secondName.c_str());
        }
        return false;
    }
    link->portal = *found;
    link->portal->Connect(first, second);
    return true;
}

// Sets one cell, with the viewing room as row and the seen room as column. ReadRooms must have
// sized the matrix; while it is empty the call does nothing.
void SceneHandler::SetRoomVisible(const std::string& fromName, const std::string& toName) {
    XRoom* from = LastRoomNamed(rooms, fromName);
    XRoom* to = LastRoomNamed(rooms, toName);
    if (!from || !to || roomVisibility.empty()) {
        return;
    }
    // A negative index turns into a huge unsigned value here, so the size checks below reject it
    // too.
    const auto row = static_cast<std::size_t>(from->index);
    const auto column = static_cast<std::size_t>(to->index);
    if (row < roomVisibility.size() && column < roomVisibility[row].size()) {
        roomVisibility[row][column] = 1;
    }
}

QXC_Status SceneHandler::ApplyBuiltInRoomLinks() {
    const std::vector<BuiltInStage>* stages = BuiltInStages(sceneVersion);
    if (!stages) {
        return QXC_OK;
    }
    bool portalsComplete = true;
    for (const BuiltInStage& stage : *stages) {
        for (const BuiltInLink& link : stage.links) {
            // The &= still calls ConnectRooms after a failure, so one missing portal does not cost
            // the later links. A null portal is replaced by an empty string because std::string
            // must not be built from a null pointer.
            portalsComplete &= ConnectRooms(link.first, link.second, link.portal ? link.portal : "");
        }
        for (const BuiltInVisibility& visibility : stage.visibility) {
            for (const char* to : visibility.to) {
                if (to) {
                    SetRoomVisible(visibility.from, to);
                }
            }
        }
    }
    return portalsComplete ? QXC_OK : QXC_FILE_NOT_FOUND;
}

} // namespace QXC
