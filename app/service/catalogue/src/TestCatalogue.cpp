/*
 * Keeps the tests that can be chosen for a run, each with a check mark and the reasons why it
 * cannot run. Loading a list or selecting a configuration rebuilds all items from the tests, the
 * configuration's APIs and features, and the libraries found on disk. Changes of the check marks
 * go through changeSelection, which keeps the marks in memory and in the database in step when
 * something fails. The run queries then filter the items and sort them by run order. The list
 * should be loaded before configurations are added, because a configuration is admitted by what
 * the loaded tests use.
 */
#include "catalogue/TestCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "database/DataGateway.h"
#include "database/DatabaseException.h"
#include "database/Savepoint.h"
#include "hexrt/log.h"
#include "service/ServiceConfig.h"
#include "service/TestRunner.h"

namespace {

constexpr const char* kApiNotSupported = "ApiNotSupported";
constexpr const char* kMissingPrefix = "Missing_";
constexpr const char* kMissingLibrary = "Missing_library";
constexpr const char* kRunAlone = "runalone";
// Only a log text; the state itself is m_selected below zero.
constexpr const char* kNoneSelected = "No configuration selected --> disable all tests!!!";

void logInfo(const std::string& text) {
    hexrt::log::Logger::log(hexrt::log::Info, text);
}

// Empty requirements fit anything; otherwise some definition must satisfy some entry.
bool fitsApis(const std::vector<tfw::ApiDefinition>& available, const std::vector<tfw::ApiDefinition>& required) {
    if (required.empty()) {
        return true;
    }
    // One satisfied entry is enough: the entries are alternatives, not a list that must be met in
    // full.
    for (const tfw::ApiDefinition& entry : required) {
        for (const tfw::ApiDefinition& definition : available) {
            if (definition.satisfies(entry)) {
                return true;
            }
        }
    }
    return false;
}

bool hasApi(const std::vector<tfw::ApiDefinition>& definitions, std::int32_t apiBit) {
    return std::any_of(definitions.begin(), definitions.end(),
                       [apiBit](const tfw::ApiDefinition& definition) { return definition.type == apiBit; });
}

} // namespace

TestCatalogue::TestCatalogue(const ServiceConfig& config, DataGateway& database)
    : m_config(config), m_database(database) {}

void TestCatalogue::load(const std::string& text, std::int32_t apiMask, std::int32_t computeApiMask) {
    // The base class call has to come first, since rebuildItems reads the tests it loads. The
    // qualified name keeps this method from calling itself.
    TestList::load(text, apiMask, computeApiMask);
    rebuildItems();
}

// Compute requirements always count; graphics requirements count only on request. An empty list
// uses no API, so the answer is then false.
bool TestCatalogue::anyTestUsesApi(std::int32_t apiBit, bool includeGraphicsApis) const {
    return std::any_of(getTests().begin(), getTests().end(), [&](const TestInfo& test) {
        return hasApi(test.minimumComputeApi, apiBit) || (includeGraphicsApis && hasApi(test.minimumApi, apiBit));
    });
}

// Drops a configuration whose CL, CUDA or METAL bit no loaded test asks for, even if its mask also
// holds other APIs. For CL and CUDA only compute requirements count, for METAL graphics ones as
// well.
void TestCatalogue::addConfiguration(const Configuration& configuration) {
    const std::int32_t mask = configuration.getApiMask();
    if ((mask & tfw::ApiDefinition::CL) && !anyTestUsesApi(tfw::ApiDefinition::CL, false)) {
        return;
    }
    if ((mask & tfw::ApiDefinition::CUDA) && !anyTestUsesApi(tfw::ApiDefinition::CUDA, false)) {
        return;
    }
    if ((mask & tfw::ApiDefinition::METAL) && !anyTestUsesApi(tfw::ApiDefinition::METAL, true)) {
        return;
    }
    m_configurations.push_back(configuration);
    // The id equals the position in the list, so dropped configurations leave no gap: if the
    // second of three is dropped, the third gets id 1.
    m_configurations.back().setId(static_cast<std::int64_t>(m_configurations.size() - 1));
    // The first enabled configuration becomes the selection. It must already be in the list,
    // because the selection looks it up by name.
    if (m_selected < 0 && configuration.isEnabled()) {
        selectConfigurationByName(configuration.getName());
    }
}

// Ids start from 0 again and the next enabled configuration added is selected. The items stay as
// they were until the next rebuild.
void TestCatalogue::clearConfigurations() {
    m_configurations.clear();
    m_selected = -1;
}

// Takes a list index, or -1 for no selection. Returns false and leaves everything unchanged for
// any other value; with two configurations, -1, 0 and 1 are accepted.
bool TestCatalogue::selectConfiguration(std::int32_t index) {
    logInfo("Selecting configuration: " + std::to_string(index));
    // The sign is tested before the cast, since -1 as an unsigned size would look like a huge
    // index.
    if (index < -1 || (index >= 0 && static_cast<std::size_t>(index) >= m_configurations.size())) {
        hexrt::log::Logger::log(hexrt::log::Warning, "No configuration at index " + std::to_string(index) +
                                                         "; the selection stays unchanged");
        return false;
    }
    // Set before rebuildItems, which reads the selection from this member.
    m_selected = index;
    for (std::size_t i = 0; i < m_configurations.size(); ++i) {
        // At most one configuration ends up checked; with index -1 no position matches and all are
        // cleared.
        m_configurations[i].setChecked(static_cast<std::int32_t>(i) == index);
    }
    rebuildItems();
    for (TestItem& item : m_items) {
        if (index < 0) {
            logInfo(kNoneSelected);
            item.addIncompatibility(kApiNotSupported);
        } else {
            updateAvailability(item, m_configurations[static_cast<std::size_t>(index)]);
        }
    }
    return true;
}

void TestCatalogue::selectConfigurationByName(const std::string& name) {
    logInfo("Selecting configuration: " + name);
    // The search does not stop at a match, so with equal names the last one ends up selected. An
    // unknown name leaves the selection alone.
    for (std::size_t i = 0; i < m_configurations.size(); ++i) {
        if (m_configurations[i].getName() == name) {
            selectConfiguration(static_cast<std::int32_t>(i));
        }
    }
}

Configuration TestCatalogue::getSelectedConfiguration() const {
    if (m_selected < 0) {
        throw std::runtime_error("No configuration selected.");
    }
    return m_configurations.at(static_cast<std::size_t>(m_selected));
}

// Builds one item per test and variant from scratch. Check marks and added restrictions of the old
// items are not carried over, and references from findItem become invalid.
void TestCatalogue::rebuildItems() {
    // Collected in a local vector and moved over at the end, so an exception on the way leaves the
    // old items in place.
    std::vector<TestItem> items;
    const Configuration* selected = nullptr;
    bool hasTessellation = false;
    bool hasMemory2gb = false;
    if (m_selected < 0) {
        logInfo(kNoneSelected);
    } else {
        selected = &m_configurations[static_cast<std::size_t>(m_selected)];
        hasTessellation = selected->hasFeature("tessellation");
        hasMemory2gb = selected->hasFeature("memory2gb");
    }
    for (const TestInfo& test : getTests()) {
        for (std::size_t variant = 0; variant < test.variantPostfixes.size(); ++variant) {
            TestItem item;
            item.setTestInfo(test);
            item.setVariantIndex(variant);
            // Default mark: everything is checked except tests that must run alone.
            item.setChecked(!test.hasRequirement(kRunAlone));
            item.setImageFolder(m_config.testImageDir);
            if (!selected) {
                item.addIncompatibility(kApiNotSupported);
            } else if ((test.hasRequirement("tessellation") && !hasTessellation) ||
                       (test.hasRequirement("memory2gb") && !hasMemory2gb)) {
                // A lack of these two features removes the item altogether. Other missing features
                // leave it in the list with a "Missing_" reason.
                continue;
            } else {
                updateAvailability(item, *selected);
            }
            if (!librariesInstalled(item.getTestId())) {
                item.setChecked(false);
                item.addIncompatibility(kMissingLibrary);
            }
            items.push_back(std::move(item));
        }
    }
    m_items = std::move(items);
}

// A test whose descriptor cannot be loaded counts as installed, as does one that names no
// libraries; only a library known to be needed and not found as a regular file gives false.
bool TestCatalogue::librariesInstalled(const std::string& testId) const {
    std::vector<std::string> libraries;
    try {
        libraries = m_database.loadTestDescriptor(testId).preload_libs;
    } catch (const DatabaseException&) {
        return true;
    }
    return std::all_of(libraries.begin(), libraries.end(), [this](const std::string& name) {
        std::error_code error;
        // The overload with an error code reports an unreadable path as false instead of throwing.
        return std::filesystem::is_regular_file(testLibraryPath(m_config.pluginDir, name), error);
    });
}

// Adds or removes the reasons against an item for one configuration. It stops at the first
// obstacle, so API reasons come before feature reasons, and reasons set elsewhere, such as a
// missing library, are not cleared by a match.
void TestCatalogue::updateAvailability(TestItem& item, const Configuration& configuration) const {
    logInfo("Updating test " + item.getTestId() + " availability for config " + configuration.getName());
    const TestInfo& test = item.getTestInfo();
    const std::vector<tfw::ApiDefinition> definitions = configuration.getApiDefinitions();
    if (!fitsApis(definitions, test.minimumApi) || !fitsApis(definitions, test.minimumComputeApi)) {
        logInfo("Not compatible (different api level)!!!");
        item.addIncompatibility(kApiNotSupported);
        return;
    }
    std::vector<std::string> features = configuration.getFeatures();
    // Running alone is a rule for the selection, not a device feature. Listing it here keeps it
    // from being reported as missing.
    features.emplace_back(kRunAlone);
    std::sort(features.begin(), features.end());
    std::vector<std::string> missing;
    // set_difference needs both ranges sorted. The features are sorted just above; the
    // requirements must already come in ascending order.
    std::set_difference(test.requirements.begin(), test.requirements.end(), features.begin(), features.end(),
                        std::back_inserter(missing));
    if (!missing.empty()) {
        logInfo("Not compatible (missing feature)!!!");
        // Only the first missing feature is named: lacking "battery" and "tessellation" gives
        // "Missing_battery".
        item.addIncompatibility(kMissingPrefix + missing.front());
        return;
    }
    for (const std::string& feature : features) {
        item.removeIncompatibility(kMissingPrefix + feature);
    }
    logInfo("Compatible");
    item.removeIncompatibility(kApiNotSupported);
}

const TestItem& TestCatalogue::findItem(const std::string& testId) const {
    for (const TestItem& item : m_items) {
        if (item.getTestId() == testId) {
            return item;
        }
    }
    throw std::runtime_error("Test \"" + testId + "\" not found.");
}

TestItem& TestCatalogue::itemFor(const std::string& testId) {
    // The cast is sound because m_items is not const in this non-const method; it lets both
    // lookups share one search and one error.
    return const_cast<TestItem&>(findItem(testId));
}

void TestCatalogue::addRestriction(const std::string& testId, const std::string& reason) {
    // The reason lasts until the next rebuild of the items, and an unknown id raises.
    itemFor(testId).addIncompatibility(reason);
}

// Runs a change of check marks as a whole or not at all. Calls may nest, as setGroupSelected does
// through setTestSelected; each level then has its own savepoint and snapshot. The change must not
// add, remove or reorder items, since the marks are put back by position.
template <typename Change>
void TestCatalogue::changeSelection(Change&& change) {
    std::vector<bool> previous;
    previous.reserve(m_items.size());
    for (const TestItem& item : m_items) {
        previous.push_back(item.isChecked());
    }
    Savepoint savepoint(m_database.database());
    try {
        change();
        savepoint.release();
    } catch (...) {
        // The savepoint rolls the stored marks back as it goes; memory follows.
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            m_items[i].setChecked(previous[i]);
        }
        throw;
    }
}

// Writes memory first and then the database. If the store fails, changeSelection puts the memory
// back, so this is to be called from within it.
void TestCatalogue::setChecked(TestItem& item, bool checked) {
    item.setChecked(checked);
    m_database.storeTestSelection(item.getTestId(), checked);
}

void TestCatalogue::setTestSelected(const std::string& testId, bool selected) {
    changeSelection([&] { setTestSelectedInSavepoint(testId, selected); });
}

void TestCatalogue::setTestSelectedInSavepoint(const std::string& testId, bool selected) {
    // Looked up first, so that an unknown id changes nothing.
    TestItem& target = itemFor(testId);
    // Any choice first unchecks the tests that must run alone, so an ordinary test is never left
    // checked beside one of them.
    for (TestItem& item : m_items) {
        if (item.hasRequirement(kRunAlone)) {
            setChecked(item, false);
        }
    }
    // Choosing a test that runs alone clears all the others as well; unchecking one does not touch
    // the ordinary tests.
    if (target.hasRequirement(kRunAlone) && selected) {
        for (TestItem& item : m_items) {
            setChecked(item, false);
        }
    }
    // Comes last, because the loops above may have just cleared the target itself.
    setChecked(target, selected);
}

void TestCatalogue::setGroupSelected(const std::string& groupName, bool selected) {
    changeSelection([&] {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].getTestInfo().groupName != groupName) {
                continue;
            }
            setChecked(m_items[i], selected);
            if (selected && m_items[i].hasRequirement(kRunAlone)) {
                setTestSelected(m_items[i].getTestId(), true);
            }
        }
    });
}

void TestCatalogue::setAllTestsSelected() {
    // Neither a test that must run alone nor one whose library is missing is part of "all".
    const auto selectable = [](const TestItem& item) {
        const std::vector<std::string>& reasons = item.getIncompatibilities();
        return !item.hasRequirement(kRunAlone) && std::find(reasons.begin(), reasons.end(), kMissingLibrary) == reasons.end();
    };
    changeSelection([&] {
        // Works as a toggle: with 2 of 3 selectable tests checked, the call checks all 3, and the
        // next call clears them. Tests that are not selectable end up unchecked both times.
        const bool checkAll = std::any_of(m_items.begin(), m_items.end(),
                                          [&](const TestItem& item) { return !item.isChecked() && selectable(item); });
        for (TestItem& item : m_items) {
            setChecked(item, checkAll && selectable(item));
        }
    });
}

std::vector<TestItem> TestCatalogue::sortedForRun(std::vector<TestItem> items) const {
    // The stable sort keeps the list order among equal run orders: a(2), b(1), c(1) becomes b, c,
    // a.
    std::stable_sort(items.begin(), items.end(), [](const TestItem& a, const TestItem& b) {
        return a.getTestInfo().runOrder < b.getTestInfo().runOrder;
    });
    return items;
}

// A check mark alone is not enough: a checked item that is not enabled stays out of the run.
std::vector<TestItem> TestCatalogue::getSelectedTests() const {
    std::vector<TestItem> items;
    std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(items),
                 [](const TestItem& item) { return item.isEnabled() && item.isChecked(); });
    return sortedForRun(std::move(items));
}

// Ignores the check marks and leaves out the tests that must run alone.
std::vector<TestItem> TestCatalogue::getAllRunnableTests() const {
    std::vector<TestItem> items;
    std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(items),
                 [](const TestItem& item) { return item.isEnabled() && !item.hasRequirement(kRunAlone); });
    return sortedForRun(std::move(items));
}
