/*
 * Gives graphics tests a common setup and teardown. The constructor installs a capturing logger,
 * makes folders of the test's own and fills a default description; a test may edit that
 * description and then asks for a scene, which receives it as JSON text. After the run, the
 * helpers parse the stored result for comparison. Because the description is handed over as text,
 * edits made after the scene is created do not reach it.
 */
#pragma once
// One graphics test over the recording back end: a hand-stepped platform, a scripted host, a
// captured core log, temporary read and write folders and a description that can be edited.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "hexrt/json.h"
#include "hexrt/log.h"
#include "hexrt/result.h"
#include "ngl/testing/recording_backend.h"
#include "testbase/testing/fake_host.h"
#include "testbase/testing/scene_double.h"
#include "testbase/testing/test_platform.h"
#include "testfw/descriptor.h"
#include "testfw/result.h"

namespace orq_tests {

class CapturedLog : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override { lines.push_back(message.text()); }
    std::vector<std::string> lines;
};

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class GraphicsTestFixture : public ::testing::Test {
public:
    GraphicsTestFixture() {
        log = std::make_shared<CapturedLog>();
        // The threshold is lowered to 0 so that informational lines are captured as well as
        // errors.
        log->setMinSeverity(0);
        auto logger = std::make_shared<hexrt::log::Logger>();
        logger->addSink(log);
        hexrt::log::Logger::setTheGlobal(logger);

        // The process id and the test name keep folders apart when test processes run side by
        // side.
        folder = std::filesystem::temp_directory_path() /
                 ("orq_gfx_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "read");
        std::filesystem::create_directories(folder / "write");

        descriptor.test_id = "gl_test";
        descriptor.env.width = 64;
        descriptor.env.height = 32;
        // The trailing slash matters: tests build file paths by appending the bare file name to
        // these strings.
        descriptor.env.read_path = (folder / "read").string() + "/";
        descriptor.env.write_path = (folder / "write").string() + "/";
        descriptor.env.graphics.device_index = 2;
        descriptor.raw_config = hexrt::JsonValue::object();
        descriptor.raw_config["engine"] = "scene5";
        descriptor.raw_config["color_bpp"] = 24;
        descriptor.raw_config["depth_bpp"] = 24;
        descriptor.raw_config["stencil_bpp"] = 8;
        descriptor.raw_config["texture_type"] = "DXT1";
        descriptor.raw_config["play_time"] = 30000;
    }
    ~GraphicsTestFixture() override {
        // The scene goes first, while the logger and the folders it may still use exist.
        scene.reset();
        hexrt::log::Logger::setTheGlobal(nullptr);
        std::error_code ignored;
        // The overload with an error code does not throw for file system errors, which matters
        // inside a destructor.
        std::filesystem::remove_all(folder, ignored);
    }

    // A new test on `host` with the description as it stands.
    orq_testing::SceneDouble& MakeScene(GraphicsContext& host) {
        // The new scene is built before the assignment destroys a previous one. Tests that need
        // several scenes therefore reset the old one first, so that two never overlap. The
        // returned reference is valid until the scene is replaced or reset.
        scene = std::make_unique<orq_testing::SceneDouble>(platform, &events);
        scene->setContext(&host);
        scene->setConfig(descriptor.toJSONString(false));
        return *scene;
    }

    // The stored result group, parsed.
    hexrt::JsonValue ResultJson() const {
        hexrt::JsonValue value;
        hexrt::Result parsed;
        // A parse failure is recorded with the raw text but does not stop the test; the caller
        // then gets whatever the value holds.
        EXPECT_TRUE(value.fromString(scene->result(), parsed)) << scene->result();
        return value;
    }
    tfw::ResultGroup ResultGroup() const {
        tfw::ResultGroup group;
        EXPECT_TRUE(group.fromJSONString(scene->result())) << scene->result();
        return group;
    }

    orq_testing::TestPlatform platform;
    ngl::testing::RecordingBackend recorder;
    std::shared_ptr<CapturedLog> log;
    std::filesystem::path folder;
    tfw::Descriptor descriptor;
    std::vector<std::string> events;
    // Declared last and so destroyed first among the members, before the platform and the event
    // list whose addresses it was given.
    std::unique_ptr<orq_testing::SceneDouble> scene;
};

} // namespace orq_tests
