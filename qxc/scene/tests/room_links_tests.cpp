/*
 * Checks how rooms become connected: portals read from a file, single links and sight entries, and
 * the built-in tables chosen by version. A link is one object shared by the scene's list and both
 * of its rooms, while sight is a matrix indexed by room position. Rooms and matrix must therefore
 * exist before links or sight are applied, which MakeRooms arranges. Names of rooms that are not
 * in the scene are skipped, but a named portal that is missing between two existing rooms is an
 * error.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "qxc/xportal.h"
#include "qxc/xroom.h"
#include "scene_file_fixture.h"

namespace {

using namespace QXC;

class QxcRoomLinks : public QXC::Testing::SceneFileFixture {
protected:
    // Rooms in list order with a visibility matrix of ones on the diagonal, as the room file
    // leaves them, and portals of the given names.
    void MakeRooms(const std::vector<std::string>& roomNames, const std::vector<std::string>& portalNames = {}) {
        for (const std::string& name : roomNames) {
            auto* room = new XRoom(name);
            // Taken before the push, so the index equals the room's position in the list and
            // thereby its row and column in the matrix.
            room->index = static_cast<int>(scene_->rooms.size());
            scene_->rooms.push_back(room);
        }
        const std::size_t n = scene_->rooms.size();
        // Sized by the scene's whole room list, not by the names passed in, so that each index has
        // a row and a column.
        scene_->roomVisibility.assign(n, std::vector<std::uint8_t>(n, 0));
        for (std::size_t i = 0; i < n; ++i) {
            scene_->roomVisibility[i][i] = 1;
        }
        for (const std::string& name : portalNames) {
            scene_->portals.push_back(new XPortal(name));
        }
    }
    // "first-second[-portal]" per link, in list order.
    std::vector<std::string> Links() const {
        std::vector<std::string> links;
        for (const XRoomLink* link : scene_->roomLinks) {
            // The parentheses keep the portal part optional: a link without one reads
            // xRoom1-xRoom2, one with a portal xRoom2-xRoom3-xPortal1.
            links.push_back(link->firstRoom->GetName() + "-" + link->secondRoom->GetName() +
                            (link->portal ? "-" + link->portal->name : ""));
        }
        return links;
    }
    // Pairs "from>to" set in the matrix off its diagonal.
    std::set<std::string> Visible() const {
        std::set<std::string> pairs;
        for (std::size_t i = 0; i < scene_->rooms.size(); ++i) {
            for (std::size_t j = 0; j < scene_->rooms.size(); ++j) {
                if (scene_->roomVisibility[i][j] && i != j) {
                    // The row is the room that looks and the column the one that is seen, so a>b
                    // says nothing about b>a.
                    pairs.insert(scene_->rooms[i]->GetName() + ">" + scene_->rooms[j]->GetName());
                }
            }
        }
        return pairs;
    }
    // Turns a table row such as xRoom_01 with xRoom_02 and xRoom_03 into the pairs
    // xRoom_01>xRoom_02 and xRoom_01>xRoom_03. A room listed under itself, as in the xRoom2b row,
    // is dropped because Visible leaves out the diagonal as well.
    static std::set<std::string> Expand(const std::map<std::string, std::vector<std::string>>& lists) {
        std::set<std::string> pairs;
        for (const auto& [from, tos] : lists) {
            for (const std::string& to : tos) {
                if (to != from) {
                    pairs.insert(from + ">" + to);
                }
            }
        }
        return pairs;
    }
};

TEST_F(QxcRoomLinks, PortalFile) {
    // Corners are collected under the portal name, the second word, and portals come out in order
    // of first mention. This gives xPortalA two corners, xPortalB one and xPortalC three.
    Write("portals.txt", "a xPortalA 0 0 0\nb xPortalA 1 0 0\nc xPortalB 0 1 0\n"
                         "d xPortalC 0 0 0\nd xPortalC 1 0 0\nd xPortalC 0 1 0\n");
    EXPECT_EQ(scene_->ReadPortals(), QXC_OK);
    ASSERT_EQ(scene_->portals.size(), 3u);
    EXPECT_EQ(scene_->portals[0]->name, "xPortalA");
    EXPECT_EQ(scene_->portals[0]->points.size(), 2u);
    EXPECT_EQ(scene_->portals[0]->points[1].x, 1.0f);
    EXPECT_EQ(scene_->portals[1]->points.size(), 1u);
    // Two corners do not fix a plane, so xPortalA must keep the value that a fresh Vector4 has.
    const Vector4 untouched;
    EXPECT_EQ(scene_->portals[0]->plane.x, untouched.x);
    EXPECT_EQ(scene_->portals[0]->plane.z, untouched.z);
    // The sign of the normal depends on the order of the corners, so just its size is compared.
    EXPECT_EQ(std::abs(scene_->portals[2]->plane.z), 1.0f) << "three corners in the z = 0 plane";

    UseVersion(8);
    os_->ResetPolls();
    os_->InterruptFromPoll(2);  // after the first line
    EXPECT_EQ(scene_->ReadPortals(), QXC_INTERRUPTED);
    ASSERT_EQ(scene_->portals.size(), 1u);
    // xPortalA got its first corner and lost the second to the interrupt. A portal can therefore
    // be incomplete after QXC_INTERRUPTED.
    EXPECT_EQ(scene_->portals[0]->points.size(), 1u);
}

TEST_F(QxcRoomLinks, ConnectRoomsOnceInEitherOrder) {
    MakeRooms({"xRoom1", "xRoom2", "xRoom3"}, {"xPortal1"});
    EXPECT_TRUE(scene_->ConnectRooms("xRoom1", "xRoom2", ""));
    // The same pair in reverse order succeeds without a second link. The portal named here is not
    // added to the existing link either, which stays xRoom1-xRoom2 in the list below.
    EXPECT_TRUE(scene_->ConnectRooms("xRoom2", "xRoom1", "xPortal1"));
    // An unknown room makes the call a successful no-op, even though the portal is unknown too.
    EXPECT_TRUE(scene_->ConnectRooms("xRoom1", "xRoomNone", "xPortalNone"));
    ASSERT_EQ(scene_->roomLinks.size(), 1u);
    XRoomLink* link = scene_->roomLinks[0];
    // Both rooms hold the very same link object that is in the scene's list, not a copy.
    EXPECT_EQ(scene_->rooms[0]->connections, std::vector<XRoomLink*>{link});
    EXPECT_EQ(scene_->rooms[1]->connections, std::vector<XRoomLink*>{link});
    EXPECT_TRUE(scene_->rooms[2]->connections.empty());

    EXPECT_TRUE(scene_->ConnectRooms("xRoom2", "xRoom3", "xPortal1"));
    EXPECT_EQ(scene_->roomLinks[1]->portal, scene_->portals[0]);
    // A named portal that is missing while both rooms exist.
    EXPECT_FALSE(scene_->ConnectRooms("xRoom1", "xRoom3", "xPortal9"));
    EXPECT_TRUE(os_->Logged("!!!error: Missing portals.txt: no portal xPortal9 between xRoom1 and xRoom3"));
    EXPECT_EQ(Links(), (std::vector<std::string>{"xRoom1-xRoom2", "xRoom2-xRoom3-xPortal1", "xRoom1-xRoom3"}));

    // Sets one direction. The reverse entry stays 0, and the unknown room in the next call changes
    // nothing.
    scene_->SetRoomVisible("xRoom3", "xRoom1");
    scene_->SetRoomVisible("xRoom3", "xRoomNone");
    EXPECT_EQ(Visible(), std::set<std::string>{"xRoom3>xRoom1"});
    // With no matrix there is no row to write to, so the call has to return without creating one.
    scene_->roomVisibility.clear();
    scene_->SetRoomVisible("xRoom1", "xRoom2");
    EXPECT_TRUE(scene_->roomVisibility.empty());
}

TEST_F(QxcRoomLinks, BuiltInTables) {
    struct Case {
        const char* name;
        std::int32_t version;
        std::vector<std::string> rooms;
        std::vector<std::string> portals;
        std::vector<std::string> links;
        // For each room that looks, the rooms it sees. A room without an entry is expected to see
        // none but itself.
        std::map<std::string, std::vector<std::string>> visible;
    };
    const std::vector<std::string> v34Rooms{"xRoom1", "xRoom2", "xRoom2b", "xRoom3", "xRoom4",
                                            "xRoom4b", "xRoom5", "xRoom6", "xRoom7"};
    const std::map<std::string, std::vector<std::string>> v34Visible{
        {"xRoom1", {"xRoom2b", "xRoom2", "xRoom3", "xRoom4", "xRoom5", "xRoom6", "xRoom7"}},
        {"xRoom2", {"xRoom1", "xRoom2b", "xRoom3", "xRoom4", "xRoom5", "xRoom6", "xRoom7"}},
        {"xRoom2b", {"xRoom1", "xRoom2b", "xRoom3", "xRoom4", "xRoom5", "xRoom6", "xRoom7"}},
        {"xRoom3", {"xRoom1", "xRoom2", "xRoom2b", "xRoom4", "xRoom4b", "xRoom5", "xRoom6", "xRoom7"}},
        {"xRoom4", {"xRoom1", "xRoom2", "xRoom2b", "xRoom3", "xRoom4b", "xRoom5", "xRoom6", "xRoom7"}},
        {"xRoom4b", {"xRoom4", "xRoom5", "xRoom6"}},
        {"xRoom5", {"xRoom1", "xRoom2", "xRoom2b", "xRoom3", "xRoom4", "xRoom4b", "xRoom6", "xRoom7"}},
        {"xRoom6", {"xRoom1", "xRoom2", "xRoom2b", "xRoom3", "xRoom4", "xRoom4b", "xRoom5", "xRoom7"}},
        {"xRoom7", {"xRoom1", "xRoom2", "xRoom2b", "xRoom3", "xRoom4", "xRoom4b", "xRoom5", "xRoom6"}},
    };
    std::vector<std::string> withoutRoom4b = v34Rooms;
    // Position 5 is xRoom4b in the list above. The offset has to follow if rooms are inserted
    // before it.
    withoutRoom4b.erase(withoutRoom4b.begin() + 5);
    std::map<std::string, std::vector<std::string>> visibleWithout4b;
    for (const auto& [from, tos] : v34Visible) {
        // xRoom4b is taken out both as the room that looks and as the one that is seen. What
        // remains is the expected result when a table names a room the scene lacks: other entries
        // are unaffected, and of the twelve links just xRoom4-xRoom4b drops out.
        if (from != "xRoom4b") {
            for (const std::string& to : tos) {
                if (to != "xRoom4b") {
                    visibleWithout4b[from].push_back(to);
                }
            }
        }
    }
    // Sight need not be mutual: in version 2, xRoom_04 sees xRoom_01 but not the other way round.
    // Links and sight are also independent, since the version 1 rooms xRoom1 to xRoom6 are linked
    // without any sight entries. That version uses xPortal1 for two links, so one portal may serve
    // several.
    const std::vector<Case> cases{
        {"version 3",
         3,
         v34Rooms,
         {},
         {"xRoom1-xRoom2b", "xRoom1-xRoom2", "xRoom1-xRoom4", "xRoom2-xRoom2b", "xRoom2-xRoom3", "xRoom2-xRoom5",
          "xRoom3-xRoom2b", "xRoom3-xRoom6", "xRoom4-xRoom5", "xRoom4-xRoom4b", "xRoom5-xRoom6", "xRoom5-xRoom7"},
         v34Visible},
        {"version 3 without xRoom4b",
         3,
         withoutRoom4b,
         {},
         {"xRoom1-xRoom2b", "xRoom1-xRoom2", "xRoom1-xRoom4", "xRoom2-xRoom2b", "xRoom2-xRoom3", "xRoom2-xRoom5",
          "xRoom3-xRoom2b", "xRoom3-xRoom6", "xRoom4-xRoom5", "xRoom5-xRoom6", "xRoom5-xRoom7"},
         visibleWithout4b},
        {"version 4 as version 3",
         4,
         v34Rooms,
         {},
         {"xRoom1-xRoom2b", "xRoom1-xRoom2", "xRoom1-xRoom4", "xRoom2-xRoom2b", "xRoom2-xRoom3", "xRoom2-xRoom5",
          "xRoom3-xRoom2b", "xRoom3-xRoom6", "xRoom4-xRoom5", "xRoom4-xRoom4b", "xRoom5-xRoom6", "xRoom5-xRoom7"},
         v34Visible},
        {"version 2",
         2,
         {"xRoom_01", "xRoom_02", "xRoom_03", "xRoom_04", "xRoom_05", "xRoom_06"},
         {"xPortal1"},
         {"xRoom_01-xRoom_02", "xRoom_02-xRoom_03-xPortal1", "xRoom_03-xRoom_04", "xRoom_04-xRoom_05",
          "xRoom_05-xRoom_06"},
         {{"xRoom_01", {"xRoom_02", "xRoom_03"}},
          {"xRoom_02", {"xRoom_01", "xRoom_03", "xRoom_04"}},
          {"xRoom_03", {"xRoom_01", "xRoom_02", "xRoom_04", "xRoom_05"}},
          {"xRoom_04", {"xRoom_01", "xRoom_02", "xRoom_03", "xRoom_05", "xRoom_06"}},
          {"xRoom_05", {"xRoom_02", "xRoom_03", "xRoom_04", "xRoom_06"}},
          {"xRoom_06", {"xRoom_05", "xRoom_04", "xRoom_03"}}}},
        {"version 1",
         1,
         {"xRoom_Outside", "xRoom_Nagyter", "xRoom_Secondroom", "xRoom_Hatso", "xRoom_Sand", "xRoom_Backroom",
          "xRoom_Sirkamra", "xRoom_Pyramids", "xRoom_Oldal", "xRoom_01", "xRoom_02", "xRoom_03", "xRoom1", "xRoom2",
          "xRoom3", "xRoom4", "xRoom5", "xRoom6"},
         {"xPortal1", "xPortal2", "xPortal3", "xPortal4", "xPortal5", "xPortal6"},
         {"xRoom_Outside-xRoom_Nagyter-xPortal1", "xRoom_Outside-xRoom_Secondroom-xPortal3",
          "xRoom_Nagyter-xRoom_Hatso", "xRoom_Nagyter-xRoom_Secondroom-xPortal2", "xRoom_Secondroom-xRoom_Sand",
          "xRoom_Secondroom-xRoom_Backroom", "xRoom_Backroom-xRoom_Sand", "xRoom_Backroom-xRoom_Sirkamra",
          "xRoom_Sand-xRoom_Pyramids", "xRoom_01-xRoom_02", "xRoom_02-xRoom_03", "xRoom1-xRoom2-xPortal1",
          "xRoom2-xRoom3-xPortal2", "xRoom3-xRoom4-xPortal3", "xRoom4-xRoom5-xPortal4", "xRoom4-xRoom6-xPortal5",
          "xRoom5-xRoom6-xPortal6"},
         {{"xRoom_Outside", {"xRoom_Nagyter", "xRoom_Oldal", "xRoom_Hatso", "xRoom_Pyramids"}},
          {"xRoom_Nagyter", {"xRoom_Hatso", "xRoom_Outside", "xRoom_Secondroom", "xRoom_Sand"}},
          {"xRoom_Secondroom",
           {"xRoom_Nagyter", "xRoom_Sand", "xRoom_Oldal", "xRoom_Outside", "xRoom_Backroom", "xRoom_Sirkamra",
            "xRoom_Pyramids", "xRoom_Hatso"}},
          {"xRoom_Backroom",
           {"xRoom_Sirkamra", "xRoom_Secondroom", "xRoom_Outside", "xRoom_Oldal", "xRoom_Pyramids", "xRoom_Sand"}},
          {"xRoom_Sirkamra", {"xRoom_Secondroom", "xRoom_Outside", "xRoom_Oldal", "xRoom_Backroom"}},
          {"xRoom_Sand",
           {"xRoom_Pyramids", "xRoom_Oldal", "xRoom_Secondroom", "xRoom_Backroom", "xRoom_Sirkamra", "xRoom_Nagyter",
            "xRoom_Hatso", "xRoom_Outside"}},
          {"xRoom_01", {"xRoom_02", "xRoom_03"}},
          {"xRoom_02", {"xRoom_01", "xRoom_03"}},
          {"xRoom_03", {"xRoom_01", "xRoom_02"}}}},
        {"version 6 has none", 6, {"xRoom1", "xRoom2"}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseVersion(c.version);
        // Must follow UseVersion, which has to leave the scene without the rooms and links of the
        // previous row. The comparisons below are exact and would show leftovers.
        MakeRooms(c.rooms, c.portals);
        EXPECT_EQ(scene_->ApplyBuiltInRoomLinks(), QXC_OK);
        // Links are compared as a list, so their order counts, while sight is compared as a set.
        EXPECT_EQ(Links(), c.links);
        EXPECT_EQ(Visible(), Expand(c.visible));
        for (std::size_t i = 0; i < scene_->rooms.size(); ++i) {
            // Visible skips the diagonal, so it is checked separately: applying a table must not
            // clear a room's sight of itself.
            EXPECT_EQ(scene_->roomVisibility[i][i], 1);
        }
        for (const XRoomLink* link : scene_->roomLinks) {
            // Exactly one entry per room, so a link is neither missing from a room's list nor
            // added to it twice.
            EXPECT_EQ(std::count(link->firstRoom->connections.begin(), link->firstRoom->connections.end(), link), 1);
            EXPECT_EQ(std::count(link->secondRoom->connections.begin(), link->secondRoom->connections.end(), link), 1);
        }
    }
}

TEST_F(QxcRoomLinks, MissingBuiltInPortalGivesFileNotFound) {
    UseVersion(2);
    // No portal is created, yet the version 2 table wants xPortal1 between xRoom_02 and xRoom_03.
    // The last two rooms of that table are left out, which alone would be no error.
    MakeRooms({"xRoom_01", "xRoom_02", "xRoom_03", "xRoom_04"});
    EXPECT_EQ(scene_->ApplyBuiltInRoomLinks(), QXC_FILE_NOT_FOUND);
    EXPECT_TRUE(os_->Logged("!!!error: Missing portals.txt: no portal xPortal1 between xRoom_02 and xRoom_03"));
    // The remaining links and the visibility are still applied.
    EXPECT_EQ(Links(), (std::vector<std::string>{"xRoom_01-xRoom_02", "xRoom_02-xRoom_03", "xRoom_03-xRoom_04"}));
    // The sight entries are applied after the failed link, so the error code reports a problem
    // without meaning that the work stopped.
    EXPECT_TRUE(Visible().count("xRoom_04>xRoom_01"));
    // Without one of the two rooms the missing portal is no error.
    UseVersion(2);
    // xRoom_03 is absent, so the link that needs the portal is skipped before the portal matters.
    MakeRooms({"xRoom_02"});
    EXPECT_EQ(scene_->ApplyBuiltInRoomLinks(), QXC_OK);
}

} // namespace
