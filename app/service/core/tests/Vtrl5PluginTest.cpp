// The test runner with the real newest test library, installed as vtrl_5 in a temporary plug-in
// folder, on an OpenGL host context (needs an X server) and a real vantrel-community service.

#include "service/TestRunner.h"

#include <ngl/testing/host/GlTestContext.h>
#include <testfw/descriptor.h>
#include <testfw/result.h>

#include <hexrt/json.h>
#include <linkmoor/services.h>
#include <linkmoor/testing/community_process.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Reports = linkmoor::testing::StoredReports;

// Builds a plug-in folder and separate read and write folders inside a temporary folder for each
// test, so no test sees files another one left behind.
class Vtrl5PluginTest : public ::testing::Test {
protected:
    Vtrl5PluginTest() : folder_("vtrl5-plugin") {
        fs::create_directories(pluginDir());
        fs::create_directories(folder_.file("read"));
        fs::create_directories(folder_.file("write"));
        // The runner forms the path from the plug-in folder, the name in preload_libs and ".so",
        // so the copy must be called vtrl_5.so to match the descriptor below.
        fs::copy_file(VTRL5_PLUGIN, pluginDir() + "/vtrl_5.so");
    }
    // The services object is shared by the whole process and one test switches it off. Restoring
    // it here also works when an assertion leaves that test early.
    ~Vtrl5PluginTest() override { linkmoor::Services::instance()->enabled = true; }

    std::string pluginDir() const { return folder_.file("plugins"); }

    // A description of the shipped form: factory gl_5 from vtrl_5, at 64 × 64 for 3 frames.
    tfw::Descriptor description(const std::string& readPath) const {
        tfw::Descriptor descriptor;
        descriptor.test_id = "gl_5_high";
        descriptor.factory_method = "gl_5";
        descriptor.preload_libs = {"vtrl_5"};
        descriptor.env.width = 64;
        descriptor.env.height = 64;
        descriptor.env.read_path = readPath;
        // Ends in a slash, as do the read paths the tests pass in.
        descriptor.env.write_path = folder_.file("write") + "/";
        descriptor.raw_config = hexrt::JsonValue::object();
        descriptor.raw_config["engine"] = "scene5";
        descriptor.raw_config["scenefile"] = "scene_5_high.xml";
        descriptor.raw_config["color_bpp"] = 24;
        descriptor.raw_config["depth_bpp"] = 24;
        descriptor.raw_config["stencil_bpp"] = 8;
        descriptor.raw_config["texture_type"] = "ETC2";
        descriptor.raw_config["play_time"] = 100000;
        descriptor.raw_config["frame_step_time"] = 40;
        descriptor.raw_config["max_rendered_frames"] = 3;
        return descriptor;
    }

    linkmoor::testing::TemporaryFolder folder_;
};

TEST_F(Vtrl5PluginTest, ARunOfTheAuthoredSceneReachesTheCommunityAndCounts) {
    // Declared before the context and the runner, so it is still there while they are destroyed.
    linkmoor::testing::ConnectedCommunity community;
    testfw::host::GlTestContext context(64, 64);
    ASSERT_TRUE(context.isValid()) << "no OpenGL context; run under xvfb-run";
    const tfw::Descriptor descriptor = description(std::string(QXC_GENERATED_SCENES) + "/scene5/");
    TestRunner runner;
    runner.load(pluginDir(), descriptor, &context);
    tfw::ResultGroup group = runner.getResult();
    ASSERT_EQ(group.results.size(), 1u);
    // Stops the test here on a failed load, because run() would then raise an exception that hides
    // the error text.
    ASSERT_EQ(group.results[0].status, tfw::Result::OK) << group.results[0].error_string;
    runner.run();
    group = runner.getResult();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::OK) << group.results[0].error_string;
    EXPECT_EQ(group.results[0].test_id, "gl_5_high");

    const Reports reports = community.storedReports();
    ASSERT_EQ(reports.size(), 2u);
    // The begin report must carry the descriptor's JSON text exactly, so any change to it on the
    // way through the runner and the plug-in shows up here.
    EXPECT_EQ(reports[0], std::make_pair(std::string("begin"), descriptor.toJSONString(false)));
    EXPECT_EQ(reports[1].first, "end");
    tfw::ResultGroup ended;
    // The end report holds a result group as JSON; it is parsed back to check the status that the
    // community stored, not just the one the runner returned.
    ASSERT_TRUE(ended.fromJSONString(reports[1].second));
    EXPECT_EQ(ended.results.at(0).status, tfw::Result::OK);
}

TEST_F(Vtrl5PluginTest, ReportingSwitchedOffFailsTheLoadWithNetworkError) {
    linkmoor::testing::ConnectedCommunity community;
    // Switched off only after the community is connected, so the flag is the one thing that stands
    // in the way of reporting.
    linkmoor::Services::instance()->enabled = false;
    testfw::host::GlTestContext context(64, 64);
    ASSERT_TRUE(context.isValid()) << "no OpenGL context; run under xvfb-run";
    TestRunner runner;
    // The failure does not come out of load() as an exception; it is found in the result group.
    runner.load(pluginDir(), description(std::string(QXC_GENERATED_SCENES) + "/scene5/"), &context);
    const tfw::ResultGroup group = runner.getResult();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::FAILED);
    EXPECT_EQ(group.results[0].error_string, "NETWORK_ERROR");
    // Not even a begin report may arrive.
    EXPECT_EQ(community.storedReports(), Reports{});
}

TEST_F(Vtrl5PluginTest, ASceneThatDoesNotLoadIsReportedAndFailsTheLoad) {
    linkmoor::testing::ConnectedCommunity community;
    testfw::host::GlTestContext context(64, 64);
    ASSERT_TRUE(context.isValid()) << "no OpenGL context; run under xvfb-run";
    // The read folder exists but is empty, so the scene file named in the descriptor cannot be
    // found.
    const tfw::Descriptor descriptor = description(folder_.file("read") + "/");
    TestRunner runner;
    runner.load(pluginDir(), descriptor, &context);
    const tfw::ResultGroup group = runner.getResult();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::FAILED);
    EXPECT_EQ(group.results[0].error_string, "INIT_FAILED");
    const Reports reports = community.storedReports();
    // run() is never called here, so both reports come from load() alone: begin goes out although
    // the scene then fails, and end follows with the failure.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, "begin");
    EXPECT_EQ(reports[1].first, "end");
    // Searches the raw text, which is enough to show that the stored end report names the same
    // error as the runner's result.
    EXPECT_NE(reports[1].second.find("INIT_FAILED"), std::string::npos) << reports[1].second;
}

} // namespace
