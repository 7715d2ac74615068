// The built vantrel30_dx plug-in: what it exports and the classes its factories make; dx_alu
// initialised and run, and the scene test's failed loading, over the reference device's host
// context with a real community service recording the begin and end reports.

#include <d3dref/system.h>

#include <gtest/gtest.h>

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>

#include <linkmoor/services.h>
#include <linkmoor/testing/community_process.h>
#include <testfw/TestFactory.h>
#include <testfw/contexts/DxWin32GraphicsContext.h>
#include <testfw/result.h>

namespace {

using Reports = linkmoor::testing::StoredReports;

// Standard output of the command.
std::string Output(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A pipe that cannot be opened gives an empty string, so the callers' comparisons and searches
    // fail instead of the process stopping.
    if (!pipe) return output;
    char block[4096];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) output.append(block, n);
    // A non-zero exit status is recorded as a failure that does not stop the test, since the fatal
    // assertions cannot be used in a function that returns a value. The output read so far is
    // still returned.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

// The plain scene tests.
const std::set<std::string> kSceneExports = {"create_test_dx_dunmoor", "create_test_dx_dunmoor_off",
                                             "create_test_dx_velmora", "create_test_dx_velmora_off",
                                             "create_test_dx_fangor",  "create_test_dx_fangor_off"};
// Kept apart from the plain scenes because their classes differ: the factories wrap Engine2 in
// BatteryTestA or QualityMatchA.
const std::set<std::string> kSpecialRunExports = {"create_test_dx_fangor_battery", "create_test_dx_fangor_qmatch",
                                                  "create_test_dx_fangor_qmatch_highp"};
const std::set<std::string> kLowLevelExports = {
    "create_test_dx_alu",    "create_test_dx_alu_off",    "create_test_dx_blending", "create_test_dx_blending_off",
    "create_test_dx_driver", "create_test_dx_driver_off", "create_test_dx_fill",     "create_test_dx_fill_off"};

std::set<std::string> AllExports() {
    std::set<std::string> all = kSceneExports;
    all.insert(kSpecialRunExports.begin(), kSpecialRunExports.end());
    all.insert(kLowLevelExports.begin(), kLowLevelExports.end());
    return all;
}

// Loaded as the application loads it, and never unloaded.
void* Plugin() {
    // The static makes the load happen once, on first use, and a null from a failed load is kept
    // too. RTLD_NOW resolves the plug-in's functions at load, so an unresolved one shows up here
    // and not at a later call; RTLD_LOCAL keeps its symbols away from libraries loaded afterwards.
    static void* library = ::dlopen(VANTREL30_DX_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    return library;
}

// The sets are compared for equality, so a missing factory fails the test just as an additional
// exported symbol does.
TEST(Vantrel30DxPlugin, ExportsOnlyTheTestFactories) {
    // Names the linking step may add by itself. They are tolerated when present but not required.
    const std::set<std::string> linkerSymbols = {"__bss_start", "_edata", "_end", "_init", "_fini"};
    std::istringstream lines(Output(std::string("nm -D --defined-only ") + VANTREL30_DX_PLUGIN));
    std::set<std::string> ours;
    std::string line;
    while (std::getline(lines, line)) {
        // The symbol is the last field of an nm line: "0000000000001139 T create_test_dx_alu"
        // gives "create_test_dx_alu". On a line without a space, npos + 1 wraps to 0 and the whole
        // line is taken.
        const std::string name = line.substr(line.rfind(' ') + 1);
        if (!linkerSymbols.count(name)) ours.insert(name);
    }
    EXPECT_EQ(ours, AllExports());
}

TEST(Vantrel30DxPlugin, FindsItsSharedLibrariesBesideItself) {
    const std::string dynamic = Output(std::string("readelf -d ") + VANTREL30_DX_PLUGIN);
    // The loader replaces $ORIGIN with the folder of the plug-in. readelf prints the search path
    // in square brackets, so including the bracket requires $ORIGIN to be the first entry.
    EXPECT_NE(dynamic.find("[$ORIGIN"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("libhexrt_core.so"), std::string::npos);
    EXPECT_NE(dynamic.find("liblinkmoor.so"), std::string::npos);
}

TEST(Vantrel30DxPlugin, EachFactoryNamesItsTest) {
    ASSERT_NE(Plugin(), nullptr) << ::dlerror();
    for (const std::string& symbol : AllExports()) {
        SCOPED_TRACE(symbol);
        auto factory = reinterpret_cast<TestFactoryFunction>(::dlsym(Plugin(), symbol.c_str()));
        ASSERT_NE(factory, nullptr);
        TestFactoryResult made = factory();
        // Ownership is taken before any check on the result, so a failing assertion still deletes
        // the test.
        std::unique_ptr<tfw::TestBase> test(made.test);
        ASSERT_NE(test, nullptr);
        EXPECT_EQ(made.code, kFactoryBuilt);
        // The expected name is the export without its prefix: "create_test_dx_fill_off" must be
        // named "dx_fill_off".
        EXPECT_EQ(test->name(), symbol.substr(std::string("create_test_").size()));
        // The test was never initialised here, so this also requires terminate to succeed without
        // a preceding init.
        EXPECT_TRUE(test->terminate());
    }
}

// The demangled class of the object the export makes.
std::string ClassMadeBy(const std::string& symbol) {
    // A missing export or a failed demangling gives "", which matches none of the class names
    // expected below. typeid on the dereferenced pointer gives the class actually built, not
    // tfw::TestBase.
    auto factory = reinterpret_cast<TestFactoryFunction>(::dlsym(Plugin(), symbol.c_str()));
    if (factory == nullptr) return "";
    std::unique_ptr<tfw::TestBase> test(factory().test);
    int status = 0;
    // The demangler allocates the name with malloc, so it must be released with free and not
    // delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*test).name(), nullptr, nullptr, &status),
                                                std::free);
    test->terminate();
    return status == 0 ? name.get() : "";
}

TEST(Vantrel30DxPlugin, EachExportMakesItsTestsClass) {
    ASSERT_NE(Plugin(), nullptr) << ::dlerror();
    // 6 scene, 3 special and 8 low-level names. The union is a set, so a name repeated between the
    // lists would bring the size below 17.
    ASSERT_EQ(AllExports().size(), 17u);
    for (const std::string& symbol : kSceneExports) {
        EXPECT_EQ(ClassMadeBy(symbol), "VantrelCommunityA<Engine2>") << symbol;
    }
    // The match is on exact text, including the demangler's space between the closing angle
    // brackets.
    EXPECT_EQ(ClassMadeBy("create_test_dx_fangor_battery"), "VantrelCommunityA<BatteryTestA<Engine2> >");
    EXPECT_EQ(ClassMadeBy("create_test_dx_fangor_qmatch"), "VantrelCommunityA<QualityMatchA<Engine2> >");
    EXPECT_EQ(ClassMadeBy("create_test_dx_fangor_qmatch_highp"), "VantrelCommunityA<QualityMatchA<Engine2> >");
    // Two missing exports would both answer "" and compare equal; the next check, with the class
    // written out, rules that out.
    EXPECT_EQ(ClassMadeBy("create_test_dx_alu"), ClassMadeBy("create_test_dx_alu_off"));
    EXPECT_EQ(ClassMadeBy("create_test_dx_alu"), "VantrelCommunityA<ALUTest>");
}

// Each test starts with a fresh one-adapter system, an initialised context and a dx_alu test;
// scene tests swap the latter through make. TearDown releases the test while the context and the
// write folder are still alive.
class PluginOverReferenceDevice : public ::testing::Test {
protected:
    static constexpr HWND kWindow = 7;

    // The adapter and the window size are set before the context is initialised over them. The
    // size, 640 by 360, is the one config writes into the description. A fatal failure here skips
    // the test body, but TearDown still runs.
    void SetUp() override {
        d3dref::resetSystem();
        d3dref::SystemDesc system;
        system.adapters = {d3dref::AdapterDesc{}};
        d3dref::setSystem(system);
        d3dref::setWindowClientSize(kWindow, 640, 360);
        ASSERT_TRUE(context_.init("", false));
        ASSERT_NE(Plugin(), nullptr) << ::dlerror();
        make("create_test_dx_alu");
    }
    // The symbol is looked up before the old test is terminated, so a missing export leaves test_
    // as it was.
    void make(const char* symbol) {
        auto factory = reinterpret_cast<TestFactoryFunction>(::dlsym(Plugin(), symbol));
        ASSERT_NE(factory, nullptr);
        if (test_) test_->terminate();
        test_.reset(factory().test);
    }
    void TearDown() override {
        // test_ is still null when SetUp stopped before make.
        if (test_) test_->terminate();
        test_.reset();
        // The services object is shared by the whole process, so the switch one test turns off is
        // put back here, where it also happens after a failed assertion.
        linkmoor::Services::instance()->enabled = true;
        d3dref::resetSystem();
    }

    // testId fills both "test_id" and "factory_method". The arguments are pasted in without
    // escaping, so they must not contain quotes or backslashes.
    std::string config(const std::string& testId = "dx_alu", const std::string& textureType = "DXT1",
                       const std::string& sceneFile = "") const {
        return R"({"version":1,"test_id":")" + testId + R"(","factory_method":")" + testId +
               R"(","env":{"width":640,"height":360,"read_path":")" DX11_DATA R"(/","write_path":")" + write_.path() +
               R"(/","graphics":{"deviceid":"Example Adapter;12345"}},"raw_config":{"color_bpp":24,"depth_bpp":24,)"
               R"("engine":"Engine2","play_time":200,"screenmode":0,"stencil_bpp":8,"texture_type":")" + textureType +
               R"(","scenefile":")" + sceneFile + R"(","test_width":640,"test_height":360,"start_animation_time":0}})";
    }
    // A result that does not parse is only recorded as a failure, so callers check that there is
    // exactly one result before they index it.
    tfw::ResultGroup parsed() const {
        tfw::ResultGroup group;
        std::string error;
        EXPECT_TRUE(group.fromJSONString(test_->result(), &error)) << error << "\n" << test_->result();
        return group;
    }

    DxWin32GraphicsContext context_{kWindow};
    linkmoor::testing::TemporaryFolder write_{"vantrel30-dx-write"};
    std::unique_ptr<tfw::TestBase> test_;
};

TEST_F(PluginOverReferenceDevice, RunsBetweenTheBeginAndEndReports) {
    linkmoor::testing::ConnectedCommunity community;
    test_->setContext(&context_);
    test_->setConfig(config());
    ASSERT_TRUE(test_->init()) << test_->result();
    // Checked between init and run to show that init sends the begin report alone and that the end
    // report comes from run.
    ASSERT_EQ(community.storedReports(), (Reports{{"begin", test_->config()}}));

    test_->run();
    const tfw::ResultGroup group = parsed();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::OK) << test_->result();
    EXPECT_GT(group.results[0].score, 0.0) << test_->result();
    EXPECT_EQ(community.storedReports(), (Reports{{"begin", test_->config()}, {"end", test_->result()}}));
}

TEST_F(PluginOverReferenceDevice, ReportingSwitchedOffEndsInitBeforeTheContext) {
    linkmoor::testing::ConnectedCommunity community;
    // The community stays connected, so an empty store at the end means nothing was sent, not that
    // nobody was listening.
    linkmoor::Services::instance()->enabled = false;
    test_->setContext(&context_);
    test_->setConfig(config());
    EXPECT_FALSE(test_->init());
    const tfw::ResultGroup group = parsed();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::FAILED);
    EXPECT_EQ(group.results[0].error_string, "NETWORK_ERROR");
    EXPECT_EQ(community.storedReports(), Reports{});
}

TEST_F(PluginOverReferenceDevice, AFailedSetUpSendsTheInitFailedResult) {
    linkmoor::testing::ConnectedCommunity community;
    test_->setContext(&context_);
    // This text is not JSON, yet the begin report must carry it unchanged. run is never called, so
    // both reports come from init.
    test_->setConfig("not a description");
    EXPECT_FALSE(test_->init());
    const tfw::ResultGroup group = parsed();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::FAILED);
    EXPECT_EQ(group.results[0].error_string, "INIT_FAILED");
    EXPECT_EQ(community.storedReports(), (Reports{{"begin", "not a description"}, {"end", test_->result()}}));
}

TEST_F(PluginOverReferenceDevice, ASceneTestRunsItsSceneBetweenTheReports) {
    // Replaces the dx_alu test that SetUp made.
    make("create_test_dx_fangor");
    linkmoor::testing::ConnectedCommunity community;
    test_->setContext(&context_);
    test_->setConfig(config("dx_fangor", "DXT1", "fangor/scene_fangor.xml"));
    ASSERT_TRUE(test_->init()) << test_->result();
    test_->run();
    const tfw::ResultGroup group = parsed();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::OK) << test_->result();
    EXPECT_EQ(group.results[0].unit, "frames");
    EXPECT_GT(group.results[0].score, 0.0) << test_->result();
    EXPECT_EQ(community.storedReports(), (Reports{{"begin", test_->config()}, {"end", test_->result()}}));
}

// The scene test's own initialisation answers: its failure status names the result.
TEST_F(PluginOverReferenceDevice, ASceneTestsLoadingFailureIsItsResult) {
    struct Case {
        const char* symbol;
        const char* textureType;
        const char* sceneFile;
        const char* error;
    };
    // Each case breaks one thing: the first asks for an unsupported texture type with the scene
    // file the passing test uses, the second keeps that test's DXT1 and names a scene that does
    // not exist.
    const Case cases[] = {
        {"create_test_dx_fangor", "PVRTC", "fangor/scene_fangor.xml", "UNSUPPORTED_TC_TYPE"},
        {"create_test_dx_dunmoor_off", "DXT1", "no_such_scene.xml", "Invalid scene version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        make(c.symbol);
        // A new community for each case, so the expected store holds only that case's two reports.
        linkmoor::testing::ConnectedCommunity community;
        const std::string testId = std::string(c.symbol).substr(std::string("create_test_").size());
        test_->setContext(&context_);
        test_->setConfig(config(testId, c.textureType, c.sceneFile));
        EXPECT_FALSE(test_->init());
        const tfw::ResultGroup group = parsed();
        ASSERT_EQ(group.results.size(), 1u);
        EXPECT_EQ(group.results[0].status, tfw::Result::FAILED);
        EXPECT_EQ(group.results[0].error_string, c.error);
        // The unit is filled in even though loading failed before a frame was run.
        EXPECT_EQ(group.results[0].unit, "frames");
        EXPECT_EQ(community.storedReports(), (Reports{{"begin", test_->config()}, {"end", test_->result()}}));
    }
}

} // namespace
