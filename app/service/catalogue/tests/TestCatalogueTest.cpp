// Configurations, availability, check marks and run lists of the catalogue.

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "CatalogueFixture.h"
#include "service/testing/ScriptedSystemInfoGateway.h"

namespace {

using tfw::ApiDefinition;

// Builds the JSON of one test with a single empty variant postfix and a single empty result
// postfix, so its test id equals its name. The requirements text is pasted between the brackets as
// it is: the caller supplies quotes and commas, and an empty text gives an empty list.
std::string testObject(const std::string& name, int runOrder, const std::string& requirements) {
    return R"({"test_name": ")" + name + R"(", "group_name": "group", "run_order": )" + std::to_string(runOrder) +
           R"(, "variant_postfixes": [""], "minimum_api": [{"type": "GL", "major": 3, "minor": 0}],)"
           R"( "requirements": [)" + requirements + R"(], "results": [{"result_postfix": "", "unit": "Frames"}]})";
}

// Run orders 1, 0, 1, 0 in catalogue order; the second and third need a feature that decides
// whether they exist at all.
const std::string kSmallList = R"({"tests": [)" + testObject("a_first", 1, "") + "," +
                               testObject("b_tess", 0, R"("tessellation")") + "," +
                               testObject("c_mem", 1, R"("memory2gb")") + "," +
                               testObject("d_both", 0, R"("tessellation", "battery")") + "]}";

// Turns an exception into its text so that a test can compare it in one line. When nothing is
// thrown the marker text is returned, which makes the comparison fail visibly. Exceptions not
// derived from std::exception pass through.
template <typename F>
std::string errorText(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

TEST_F(CatalogueTest, WithoutConfigurationNothingIsAvailable) {
    loadShippedList();
    // The tests are listed even without a configuration; each merely carries a reason why it
    // cannot run. The run lists, in contrast, are empty.
    ASSERT_EQ(catalogue.getItems().size(), 52u);
    for (const TestItem& each : catalogue.getItems()) {
        EXPECT_EQ(each.getIncompatibilities(), std::vector<std::string>{"ApiNotSupported"}) << each.getTestId();
    }
    EXPECT_TRUE(catalogue.getSelectedTests().empty());
    EXPECT_TRUE(catalogue.getAllRunnableTests().empty());
    // Asking for the selected configuration when there is none raises an error, so callers need a
    // selection first.
    EXPECT_EQ(errorText([&] { catalogue.getSelectedConfiguration(); }), "No configuration selected.");
}

TEST_F(CatalogueTest, GlAndDx11Availability) {
    loadShippedList();
    catalogue.addConfiguration(desktopConfiguration());
    ASSERT_EQ(catalogue.getSelectedConfiguration().getName(), "Desktop");
    // These eight ids need an API that the desktop configuration lacks. Every other item must have
    // an empty list of reasons, so a newly listed test for an unsupported API has to be added
    // here.
    const std::vector<std::string> unsupported = {"vulkan_5_high",     "vulkan_5_high_off", "vulkan_5_normal",
                                                  "vulkan_5_normal_off", "dx12_5_high",     "dx12_5_high_off",
                                                  "dx12_5_normal",     "dx12_5_normal_off"};
    for (const TestItem& each : catalogue.getItems()) {
        const bool expectUnsupported =
            std::find(unsupported.begin(), unsupported.end(), each.getTestId()) != unsupported.end();
        EXPECT_EQ(each.getIncompatibilities(),
                  expectUnsupported ? std::vector<std::string>{"ApiNotSupported"} : std::vector<std::string>{})
            << each.getTestId();
    }
    EXPECT_TRUE(item("dx_fangor").isEnabled());
    EXPECT_TRUE(item("dx_fangor_off").isEnabled());
}

// The compiled-in descriptions stay; what decides is the plug-in folder, read at every rebuild.
TEST_F(CatalogueTest, TestsWhoseLibraryIsMissingAreNotAvailableNotCheckedAndNeverRun) {
    const std::string missing = config.pluginDir + "/vantrel40_gl.so";
    // The file goes before the configuration is added, so the first build of the items already
    // finds it gone.
    std::filesystem::remove(missing);
    loadShippedList();
    catalogue.addConfiguration(desktopConfiguration());
    // Decides from the stored descriptor, not from the catalogue's verdict, which keeps the
    // expectation independent of the result under test.
    auto namesMissing = [&](const TestItem& each) {
        const std::vector<std::string> libraries = database.loadTestDescriptor(each.getTestId()).preload_libs;
        return std::find(libraries.begin(), libraries.end(), "vantrel40_gl") != libraries.end();
    };
    std::size_t unavailable = 0;
    for (const TestItem& each : catalogue.getItems()) {
        if (!namesMissing(each)) {
            continue;
        }
        ++unavailable;
        EXPECT_EQ(each.getIncompatibilities(), std::vector<std::string>{"Missing_library"}) << each.getTestId();
        EXPECT_FALSE(each.isChecked()) << each.getTestId();
    }
    // Without this count the loop would also pass if no test named the library at all.
    EXPECT_GT(unavailable, 0u);
    EXPECT_TRUE(item("gl_5_normal").isEnabled());
    EXPECT_TRUE(item("gl_5_normal").isChecked());
    EXPECT_TRUE(item("dx_fangor").isEnabled());

    // An unavailable test can still be given a check mark by hand. The run lists therefore have to
    // leave it out themselves and cannot rely on the mark alone.
    catalogue.setTestSelected("gl_fangor", true);
    ASSERT_TRUE(item("gl_fangor").isChecked());
    for (const std::vector<TestItem>& run : {catalogue.getAllRunnableTests(), catalogue.getSelectedTests()}) {
        EXPECT_FALSE(run.empty());
        EXPECT_TRUE(std::none_of(run.begin(), run.end(), namesMissing)) << "runs only what can be loaded";
    }

    // Selecting all leaves them out both ways: the first press clears what was checked.
    catalogue.setTestSelected("gl_fangor", false);
    catalogue.setAllTestsSelected();
    // Nothing stays checked after the first press; the second checks gl_5_normal again but passes
    // over gl_fangor, whose stored value is "0".
    EXPECT_TRUE(checkedIds(catalogue.getItems()).empty());
    catalogue.setAllTestsSelected();
    EXPECT_TRUE(item("gl_5_normal").isChecked());
    EXPECT_FALSE(item("gl_fangor").isChecked());
    EXPECT_EQ(storedSelection(database, "gl_fangor"), "0");

    // Selecting the same index again rebuilds the items. The library is still absent, so the
    // reason stays.
    ASSERT_TRUE(catalogue.selectConfiguration(0));
    EXPECT_EQ(item("gl_fangor").getIncompatibilities(), std::vector<std::string>{"Missing_library"});
    // Index -1 means no configuration. The API reason then joins the library reason instead of
    // hiding it, and the order of the two is part of the expectation.
    ASSERT_TRUE(catalogue.selectConfiguration(-1));
    EXPECT_EQ(item("gl_fangor").getIncompatibilities(),
              (std::vector<std::string>{"ApiNotSupported", "Missing_library"}));

    // A link into the folder is a library like a copy.
    std::filesystem::create_symlink(config.pluginDir + "/vtrl_5.so", missing);
    // The new link takes effect only once the items are rebuilt, which this selection brings
    // about.
    ASSERT_TRUE(catalogue.selectConfiguration(0));
    EXPECT_TRUE(item("gl_fangor").isEnabled());
}

TEST_F(CatalogueTest, MissingFeatureIsNamedAndRunAloneNeverIs) {
    loadShippedList();
    // This configuration offers GL 4.6 and names no features, so a GL battery test stays listed
    // with the missing feature as its reason.
    catalogue.addConfiguration(makeConfiguration("GL only", {api(ApiDefinition::GL, 4, 6)}));
    EXPECT_EQ(item("gl_fangor_battery").getIncompatibilities(), std::vector<std::string>{"Missing_battery"});
    // For the DX battery test the unsupported API is the only reason given; no feature is named
    // beside it.
    EXPECT_EQ(item("dx_fangor_battery").getIncompatibilities(), std::vector<std::string>{"ApiNotSupported"});
    EXPECT_TRUE(item("gl_5_high").isEnabled());
}

TEST_F(CatalogueTest, FeaturesDropOrAdmitItemsAndRunOrderIsStable) {
    catalogue.load(kSmallList, ApiDefinition::NOT_DEFINED, ApiDefinition::NOT_DEFINED);
    catalogue.addConfiguration(desktopConfiguration());
    // The desktop configuration lacks memory2gb, so c_mem is absent from the list altogether
    // instead of being shown with a reason.
    EXPECT_EQ(testIds(catalogue.getItems()), (std::vector<std::string>{"a_first", "b_tess", "d_both"}));
    EXPECT_TRUE(item("d_both").isEnabled());
    // Run lists are sorted by run order, and equal orders keep their catalogue order: b_tess and
    // d_both (both 0) come before a_first (1). The item list itself stays unsorted.
    EXPECT_EQ(testIds(catalogue.getAllRunnableTests()), (std::vector<std::string>{"b_tess", "d_both", "a_first"}));
    EXPECT_EQ(testIds(catalogue.getSelectedTests()), (std::vector<std::string>{"b_tess", "d_both", "a_first"}));

    catalogue.addConfiguration(makeConfiguration("Plain", {api(ApiDefinition::GL, 4, 6)}, {"memory2gb"}));
    // Adding a second configuration leaves the first one selected, so the switch has to be made
    // explicitly.
    ASSERT_TRUE(catalogue.selectConfiguration(1));
    // With memory2gb but no tessellation the picture turns round: c_mem appears, while b_tess and
    // d_both drop out.
    EXPECT_EQ(testIds(catalogue.getItems()), (std::vector<std::string>{"a_first", "c_mem"}));
}

TEST_F(CatalogueTest, ConfigurationsAreFilteredNumberedAndTheFirstEnabledSelected) {
    loadShippedList();
    struct Case {
        const char* name;
        Configuration configuration;
        bool kept;
    };
    // The first three offer only compute APIs or METAL and are refused. A disabled graphics device
    // is kept but must not become the automatic choice, which is why it comes before "First".
    const Case cases[] = {
        {"OpenCL device is rejected", makeConfiguration("CL", {api(ApiDefinition::CL, 1, 2)}), false},
        {"CUDA device is rejected", makeConfiguration("CUDA", {api(ApiDefinition::CUDA, 3, 0)}), false},
        {"METAL is rejected", makeConfiguration("METAL", {api(ApiDefinition::METAL, 1, 0)}), false},
        {"disabled device is kept", makeConfiguration("Off", {api(ApiDefinition::GL, 4, 6)}, {}, false), true},
        {"graphics device is kept", desktopConfiguration("First"), true},
        {"second graphics device is kept", desktopConfiguration("Second"), true},
    };
    std::vector<std::string> expected;
    for (const Case& each : cases) {
        catalogue.addConfiguration(each.configuration);
        if (each.kept) {
            expected.push_back(each.configuration.getName());
        }
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < catalogue.getConfigurations().size(); ++i) {
        const Configuration& each = catalogue.getConfigurations()[i];
        names.push_back(each.getName());
        // Ids equal positions among the kept configurations, so refused ones leave no gaps: "Off"
        // is 0, "First" 1 and "Second" 2.
        EXPECT_EQ(each.getId(), static_cast<std::int64_t>(i));
        EXPECT_EQ(each.isChecked(), each.getName() == "First") << each.getName();
    }
    EXPECT_EQ(names, expected);
    // Index 1 is "First": "Off" at 0 is skipped as disabled, and adding "Second" later does not
    // move the selection.
    EXPECT_EQ(catalogue.getSelectedConfigurationIndex(), 1);
}

TEST_F(CatalogueTest, RefusedSelectionsChangeNothing) {
    loadShippedList();
    catalogue.addConfiguration(desktopConfiguration());
    // The cleared mark serves as a probe. A successful selection would reset it to checked, so
    // finding it still cleared shows that a refused one rebuilt nothing.
    catalogue.setTestSelected("gl_5_high", false);

    catalogue.selectConfigurationByName("No such device");
    EXPECT_FALSE(item("gl_5_high").isChecked());
    // With one configuration the valid indexes are -1 and 0. The values tried lie just past the
    // end, far past it and just below -1.
    for (std::int32_t index : {1, 7, -2}) {
        EXPECT_FALSE(catalogue.selectConfiguration(index)) << index;
        EXPECT_EQ(catalogue.getSelectedConfigurationIndex(), 0);
        EXPECT_FALSE(item("gl_5_high").isChecked());
    }
}

TEST_F(CatalogueTest, SelectingAConfigurationResetsCheckMarksAndRestrictions) {
    loadShippedList();
    catalogue.addConfiguration(desktopConfiguration());
    catalogue.setTestSelected("gl_5_high", false);
    catalogue.addRestriction("gl_4", "Server says no");
    EXPECT_EQ(item("gl_4").getIncompatibilities(), std::vector<std::string>{"Server says no"});
    // A restriction for an unknown test raises an error, so a caller with ids from elsewhere must
    // be ready to catch it.
    EXPECT_EQ(errorText([&] { catalogue.addRestriction("gl_nothing", "x"); }), "Test \"gl_nothing\" not found.");

    // Selecting again discards manual marks and restrictions. Marks return to their defaults: on
    // for ordinary tests, off for battery tests, which run alone.
    ASSERT_TRUE(catalogue.selectConfiguration(0));
    EXPECT_TRUE(item("gl_5_high").isChecked());
    EXPECT_FALSE(item("gl_fangor_battery").isChecked());
    EXPECT_TRUE(item("gl_4").isEnabled());

    ASSERT_TRUE(catalogue.selectConfiguration(-1));
    EXPECT_EQ(item("gl_4").getIncompatibilities(), std::vector<std::string>{"ApiNotSupported"});
}

TEST_F(CatalogueTest, RunAloneTestsExcludeEveryOther) {
    loadShippedList();
    catalogue.addConfiguration(desktopConfiguration());

    catalogue.setTestSelected("gl_fangor_battery", true);
    // Checking a test that runs alone clears all other marks, in memory and in the stored
    // selections alike.
    EXPECT_EQ(checkedIds(catalogue.getItems()), std::vector<std::string>{"gl_fangor_battery"});
    EXPECT_EQ(storedSelection(database, "gl_fangor_battery"), "1");
    EXPECT_EQ(storedSelection(database, "gl_5_high"), "0");
    EXPECT_EQ(testIds(catalogue.getSelectedTests()), std::vector<std::string>{"gl_fangor_battery"});

    // The rule works in the other direction too: checking an ordinary test clears the one that
    // runs alone.
    catalogue.setTestSelected("gl_5_high", true);
    EXPECT_EQ(checkedIds(catalogue.getItems()), std::vector<std::string>{"gl_5_high"});
    EXPECT_EQ(storedSelection(database, "gl_fangor_battery"), "0");

    catalogue.setGroupSelected("group_battery", true);
    // Selecting a group obeys the same rule: gl_5_high loses its mark, and a single test that runs
    // alone ends up checked.
    EXPECT_EQ(checkedIds(catalogue.getItems()), std::vector<std::string>{"dx_fangor_battery"});
}

TEST_F(CatalogueTest, SelectAllTogglesTheTestsThatRunWithOthers) {
    loadShippedList();
    catalogue.addConfiguration(desktopConfiguration());
    // Ordinary tests are checked by default, so the first press finds marks and clears them; the
    // second, finding none, sets them.
    catalogue.setAllTestsSelected();
    EXPECT_TRUE(checkedIds(catalogue.getItems()).empty());
    EXPECT_EQ(storedSelection(database, "gl_5_high"), "0");

    catalogue.setAllTestsSelected();
    // 52 tests less the three battery tests, which cannot run with others, leaves 49.
    EXPECT_EQ(checkedIds(catalogue.getItems()).size(), 49u);
    EXPECT_FALSE(item("gl_velmora31_battery").isChecked());
    EXPECT_EQ(storedSelection(database, "gl_5_high"), "1");
    EXPECT_EQ(storedSelection(database, "dx_fangor_battery"), "0");
}

TEST_F(CatalogueTest, UnknownTestIdChangesNeitherMemoryNorDatabase) {
    loadShippedList();
    catalogue.addConfiguration(desktopConfiguration());
    // This selection has cleared every other mark. If the unknown id below were noticed only after
    // marks had been changed, this one would be lost.
    catalogue.setTestSelected("gl_fangor_battery", true);

    EXPECT_EQ(errorText([&] { catalogue.setTestSelected("gl_missing", true); }), "Test \"gl_missing\" not found.");
    EXPECT_TRUE(item("gl_fangor_battery").isChecked());
    EXPECT_EQ(storedSelection(database, "gl_fangor_battery"), "1");
    // An empty text stands for no stored row, as opposed to "0" for a stored unchecked test.
    EXPECT_EQ(storedSelection(database, "gl_missing"), "");
}

TEST_F(CatalogueTest, DatabaseFailureRollsBackStoreAndMemory) {
    loadShippedList();
    catalogue.addConfiguration(desktopConfiguration());
    // The trigger must be created on the catalogue's own connection, because a temporary trigger
    // exists only there. It refuses a single test, so rows written before dx_fangor succeed and
    // have to be undone.
    ASSERT_EQ(sqlite3_exec(database.database(),
                           "CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.TestSelections"
                           " WHEN NEW.test_id = 'dx_fangor' BEGIN SELECT RAISE(ABORT, 'injected'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::vector<std::string> before = checkedIds(catalogue.getItems());

    // RAISE(ABORT) undoes only the failing statement; the rows inserted earlier vanish only if the
    // whole change is rolled back. The error carries the general text of the result code, not
    // 'injected'.
    EXPECT_EQ(errorText([&] { catalogue.setAllTestsSelected(); }), "constraint failed");
    EXPECT_EQ(checkedIds(catalogue.getItems()), before);
    EXPECT_EQ(storedSelection(database, "gl_5_high"), "");

    // The group path must give the same guarantee. The table is empty at the end because default
    // marks are not written to it.
    EXPECT_EQ(errorText([&] { catalogue.setGroupSelected("group_high_level", false); }), "constraint failed");
    EXPECT_EQ(checkedIds(catalogue.getItems()), before);
    EXPECT_TRUE(database.loadTestSelections().empty());
}

} // namespace

namespace {

TEST_F(CatalogueTest, FilledFromTheSystemInformationGateway) {
    ScriptedSystemInfoGateway gateway;
    // The first entry offers only OpenCL and is refused, and the second is kept although disabled.
    // That leaves two configurations, with "Desktop" as the first enabled one.
    gateway.configurations = {makeConfiguration("PoCL", {api(ApiDefinition::CL, 3, 0)}),
                              makeConfiguration("Broken", {api(ApiDefinition::GL, 4, 6)}, {}, false),
                              desktopConfiguration()};
    gateway.restrictions = {{"gl_4", "RESTRICTED_DRIVER"}, {"gl_unknown", "ignored"}};
    loadShippedList();
    catalogue.clearConfigurations();
    for (const Configuration& configuration : gateway.getConfigurations()) {
        catalogue.addConfiguration(configuration);
    }
    // Restrictions come after the configurations, because selecting a configuration, as adding the
    // first enabled one does, resets them.
    for (const auto& [testId, reason] : gateway.getRestrictions(gateway.getProperties())) {
        // The error for gl_unknown is swallowed per entry, so one unknown id does not keep the
        // remaining restrictions from being applied.
        try {
            catalogue.addRestriction(testId, reason);
        } catch (const std::runtime_error&) {
        }
    }
    ASSERT_EQ(catalogue.getConfigurations().size(), 2u);
    EXPECT_EQ(catalogue.getSelectedConfiguration().getName(), "Desktop");
    EXPECT_EQ(item("gl_4").getIncompatibilities(), std::vector<std::string>{"RESTRICTED_DRIVER"});
    // A restriction applies to the exact test id and does not spread to the "_off" variant.
    EXPECT_TRUE(item("gl_4_off").isEnabled());
}

} // namespace
