// The home page and the API selector over a scripted service: start buttons, selection panel,
// description panel, group ticks, battery confirmation, the API list and the service restarts.

#include <QAbstractItemModelTester>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <ui/ApiSelector.h>
#include <ui/DescriptionWidget.h>
#include <ui/DeviceWidget.h>
#include <ui/GroupWidget.h>
#include <ui/TestWidget.h>
#include <ui/HomePage.h>
#include <ui/ItemScrollWidget.h>
#include <ui/testing/LogCapture.h>
#include <ui/testing/ModalWatcher.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>
#include <ui/testing/WindowCapture.h>

#include <service/testing/ManualClock.h>

#include "ListFixtures.h"

namespace {

using namespace std::chrono_literals;
using list_fixtures::configurationRow;
using list_fixtures::testRow;

// Runs a whole home page over real list models and a scripted service, and judges it by the calls
// the service records and by the state of child widgets found by object name. SetUp connects
// service, models and page; load then puts rows into the service, hands their cursors to the
// models and forgets the calls made so far. After that a test clicks, emits a list signal or
// writes a check state, and runs the event loop where the effect arrives later. The restart tests
// give the API selector a manual clock, so that time passes only when they advance it.
template <typename T>
T* child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. A missing
    // child is reported by name and null goes back to the caller.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class HomePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Works on a copy of the shared texts and adds the four captions that the button tests
        // compare word for word.
        auto english = ui_testing::shellEnglish();
        english[QStringLiteral("StartAll")] = QStringLiteral("Start all");
        english[QStringLiteral("SelectTests")] = QStringLiteral("Test select");
        english[QStringLiteral("Start")] = QStringLiteral("Start");
        english[QStringLiteral("Close")] = QStringLiteral("Close");
        ui_testing::loadEnglish(english);
        configurations.setBenchmarkService(&service);
        tests.setBenchmarkService(&service);
        page.setConfigurationModel(&configurations);
        page.setTestListModel(&tests);
        page.setBenchmarkService(&service);
    }

    // Replaces both lists and can be called again within a test. The calls are cleared last, so
    // whatever loading itself caused does not show up in later comparisons of the whole call list.
    void load(std::vector<list_fixtures::ConfigurationRow> configurationRows,
              std::vector<list_fixtures::TestRow> testRows) {
        service.configurations = std::move(configurationRows);
        service.tests = std::move(testRows);
        configurations.setCursor(makeCursorPtr(service.getConfigurations()));
        tests.setCursor(makeCursorPtr(service.getTests()));
        service.clearCalls();
    }
    // The page's list: configurations first, then the grouped tests.
    QAbstractItemModel* list() { return child<ItemScrollWidget>(&page, "testSelectScrollWidget")->model(); }
    QWidget* widget(const char* name) { return child<QWidget>(&page, name); }
    QPushButton* button(const char* name) { return child<QPushButton>(&page, name); }

    // Members are destroyed in reverse order: the page goes first, then the models, then the
    // service they were given. Keep the service at the top and the page at the bottom.
    ui_testing::ScriptedBenchmarkService service;
    ConfigurationListModel configurations;
    TestListModel tests;
    QtUI::HomePage page;
};

TEST_F(HomePageTest, StartButtonsRunAllTestsOrTheSelectedOnes) {
    load({configurationRow(0, "GPU", "GL", true)}, {testRow("gl_a", "g1")});
    page.show();
    struct Case {
        const char* name;
        bool selectionOpen;
        const char* button;
        const char* call;
    };
    const Case cases[] = {
        {"closed, large button", false, "startButton", "runAllTests"},
        {"open, large button", true, "startButton", "runSelectedTests"},
        {"open, selector button", true, "selectorStartButton", "runSelectedTests"},
    };
    for (const Case& c : cases) {
        // selectButton toggles, so it is clicked only when the panel is not yet in the wanted
        // state. The second case opens it; the third finds it open and leaves it alone.
        if (widget("testSelectionPanel")->isVisible() != c.selectionOpen) {
            button("selectButton")->click();
        }
        // Cleared after the toggle, so that only the start button's own call is compared.
        service.clearCalls();
        button(c.button)->click();
        EXPECT_EQ(service.calls(), std::vector<std::string>{c.call}) << c.name;
    }
}

// Counts the windows of their own that device rows open while it is installed.
class RowWindowWatcher : public QObject {
public:
    // A filter on the application object sees the events of every widget in this thread, including
    // rows created after the watcher.
    RowWindowWatcher() { qApp->installEventFilter(this); }
    ~RowWindowWatcher() override { qApp->removeEventFilter(this); }
    int rowWindows = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* widget = qobject_cast<DeviceWidget*>(object);
        // isWindow() holds for a widget without a parent, so a row shown before it is put into the
        // list is counted here.
        if (event->type() == QEvent::Show && widget && widget->isWindow()) {
            ++rowWindows;
        }
        // The filter only counts; returning false lets the event go on to its receiver.
        return false;
    }
};

TEST_F(HomePageTest, ConfigurationRowsNeverOpenAsWindowsOfTheirOwn) {
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    RowWindowWatcher watcher;
    // The rows are loaded while the page is already on screen, so a row without a parent would
    // really appear if it were shown.
    load({configurationRow(0, "GPU", "GL", true), configurationRow(1, "GPU", "VULKAN", false)}, {testRow("gl_a", "g1")});
    button("selectButton")->click();
    // Hands the configurations over a second time, now with the selection open, to cover replacing
    // existing rows as well as creating the first ones.
    configurations.setCursor(makeCursorPtr(service.getConfigurations()));
    ui_testing::settle();
    EXPECT_EQ(watcher.rowWindows, 0);
    EXPECT_FALSE(child<DeviceWidget>(&page, "DeviceWidget")->isWindow());
}

TEST_F(HomePageTest, StartAndSelectButtonsPaintTheirPictures) {
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Opens and closes the selection once, so the buttons are painted after a full change of state
    // and back.
    button("selectButton")->click();
    button("selectButton")->click();
    struct Case {
        const char* button;
        const char* picture;
        QPoint below;  // inside the picture, below the caption
    };
    for (const Case& c : {Case{"startButton", ":/start.png", {83, 140}}, Case{"selectButton", ":/select.png", {46, 80}}}) {
        QWidget* part = button(c.button);
        const QImage shot = part->grab().toImage();
        // The picture is stretched to the size of the grab in device pixels, so one point can be
        // read from both images. At ratio 2 the point (83, 140) is read at (166, 280).
        const QImage picture = QImage(QString::fromLatin1(c.picture)).scaled(part->size() * shot.devicePixelRatio());
        ASSERT_FALSE(picture.isNull()) << c.picture;
        const QPoint at = c.below * shot.devicePixelRatio();
        EXPECT_EQ(shot.pixelColor(at), picture.pixelColor(at)) << c.button;
        // Equal colours alone would also hold at a white point of the picture, where a button
        // without its picture could look the same.
        EXPECT_NE(shot.pixelColor(at), QColor(Qt::white)) << c.button;
    }
}

TEST_F(HomePageTest, SelectionButtonsSwapTextsAndPanels) {
    load({}, {testRow("gl_a", "g1")});
    page.show();
    // isHidden() asks about the widget's own state, while isVisible() also needs every parent to
    // be shown.
    EXPECT_TRUE(widget("testSelectionPanel")->isHidden());
    EXPECT_EQ(button("startButton")->text(), QStringLiteral("Start all"));
    // Disabled before the panel opens, to show that the large button takes over the selector
    // button's enabled state while the selection is open.
    button("selectorStartButton")->setEnabled(false);
    button("selectButton")->click();
    EXPECT_TRUE(widget("testSelectionPanel")->isVisible());
    EXPECT_EQ(button("startButton")->text(), QStringLiteral("Start"));
    EXPECT_EQ(button("selectButton")->text(), QStringLiteral("Close"));
    EXPECT_FALSE(button("startButton")->isEnabled());
    // A restart with another interface hands the page the service again, and a language change
    // names everything anew: the open selection keeps its texts.
    page.setBenchmarkService(&service);
    page.localize();
    EXPECT_EQ(button("startButton")->text(), QStringLiteral("Start"));
    EXPECT_EQ(button("selectButton")->text(), QStringLiteral("Close"));
    button("selectorCloseButton")->click();
    EXPECT_TRUE(widget("testSelectionPanel")->isHidden());
    // With the selection closed the large button runs all tests, so it is enabled again although
    // selectorStartButton is still disabled.
    EXPECT_TRUE(button("startButton")->isEnabled());
    EXPECT_EQ(button("selectButton")->text(), QStringLiteral("Test select"));
    // The same call now has to give the closed texts: localize() follows the panel's current
    // state.
    page.localize();
    EXPECT_EQ(button("startButton")->text(), QStringLiteral("Start all"));
}

TEST_F(HomePageTest, DescriptionTogglesForTheSameTestAndIsReplacedForAnother) {
    load({}, {testRow("gl_a", "g1"), testRow("gl_b", "g1")});
    page.show();
    button("selectButton")->click();
    auto* scroll = child<ItemScrollWidget>(&page, "testSelectScrollWidget");
    // Row 0 is the group header, rows 1 and 2 the tests.
    const QModelIndex first = list()->index(1, 0);
    const QModelIndex second = list()->index(2, 0);
    // Emitting the list's signal directly reaches the page without a mouse click, so this test
    // does not depend on where the rows lie.
    emit scroll->descriptionClicked(first);
    EXPECT_TRUE(widget("descriptionPanel")->isVisible());
    EXPECT_TRUE(widget("controlPanel")->isHidden());
    emit scroll->descriptionClicked(second);
    EXPECT_TRUE(widget("descriptionPanel")->isVisible()) << "another test replaces the description";
    EXPECT_TRUE(widget("controlPanel")->isHidden());
    emit scroll->descriptionClicked(second);
    EXPECT_TRUE(widget("descriptionPanel")->isHidden()) << "the same test twice hides it";
    EXPECT_TRUE(widget("controlPanel")->isVisible());
    // A third signal for the same test shows the panel again, so the repeat works as a toggle and
    // the test is not remembered as dismissed.
    emit scroll->descriptionClicked(second);
    EXPECT_TRUE(widget("descriptionPanel")->isVisible());
    // Closing the selection takes the description with it.
    button("selectorCloseButton")->click();
    EXPECT_TRUE(widget("descriptionPanel")->isHidden());
    EXPECT_TRUE(widget("controlPanel")->isVisible());
}

TEST_F(HomePageTest, GroupTickSelectsOnlyForTheCheckedState) {
    load({configurationRow(0, "GPU", "GL", true)}, {testRow("gl_a", "group one", 0)});
    struct Case {
        int value;
        const char* call;
    };
    // Qt::PartiallyChecked is 1 and Qt::Checked is 2. Treating any value other than zero as a tick
    // would send 1 for the partial state, where 0 is expected.
    for (const Case& c : {Case{Qt::Checked, "setGroupSelection group one 1"},
                          Case{Qt::PartiallyChecked, "setGroupSelection group one 0"},
                          Case{Qt::Unchecked, "setGroupSelection group one 0"}}) {
        service.clearCalls();
        // Row 0 is the configuration, row 1 the group header.
        list()->setData(list()->index(1, 0), c.value, Qt::CheckStateRole);
        EXPECT_EQ(service.calls(), std::vector<std::string>{c.call}) << c.value;
    }
}

TEST_F(HomePageTest, BatteryTestIsSelectedOnlyWhenConfirmed) {
    if (!ui_testing::onXcb()) {
        GTEST_SKIP() << "needs the xcb platform";
    }
    load({}, {testRow("battery", "g1", 0, true, true)});
    page.show();
    // The refusal comes first, so the test is still unchosen when the accepting round begins.
    for (auto [click, expected] : {std::pair{"rejectButton", 0u}, std::pair{"acceptButton", 1u}}) {
        service.clearCalls();
        bool answered = false;
        // Set up before the write, because the box appears as a result of it. The name is captured
        // as click = click since a structured binding cannot be captured plainly before C++20.
        ui_testing::onNextModal([&answered, click = click](QWidget* box) {
            auto* target = box->findChild<QPushButton*>(QString::fromLatin1(click));
            // A failed ASSERT leaves only this lambda. answered then stays false, and the wait
            // below ends the test.
            ASSERT_NE(target, nullptr);
            target->click();
            answered = true;
        });
        // Row 0 is the group header.
        list()->setData(list()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
        ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }, 10000)) << click;
        // Lets the work that follows the box's answer run before the calls are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(service.count("setTestSelection battery 1"), expected) << click;
    }
}

TEST_F(HomePageTest, ApiSelectorListsTheOfferedApisAndRestartsWithTheChosenOne) {
    const auto clock = std::make_shared<ManualClock>();
    auto* selector = new ApiSelector(&service, nullptr, nullptr, clock);
    page.setApiSelector(selector);
    EXPECT_TRUE(widget("buttonsWidget")->isHidden());
    // Starts before load, because the names are read, and the unknown ones reported, while the
    // device list arrives.
    ui_testing::LogCapture log;
    load({configurationRow(0, "GPU one", "GL|DX|ES", true), configurationRow(1, "GPU two", "DX12|VULKAN|RS", false)},
         {testRow("gl_a", "g1")});
    ASSERT_NE(selector->apiModel(), nullptr);
    std::vector<QString> names;
    for (const ApiItem& item : selector->apiModel()->items()) {
        names.push_back(item.name);
    }
    // The names of both devices are joined into one list: "GL|DX|ES" gives the first two,
    // "DX12|VULKAN|RS" the last two, and ES and RS are left out.
    EXPECT_EQ(names, (std::vector<QString>{"OpenGL", "DirectX 11", "DirectX 12", "Vulkan"}));
    EXPECT_EQ(selector->apiModel()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    const auto warnings = log.lines();
    // The quotes belong to the searched text, so ES or RS inside some other word of a message does
    // not count.
    for (const char* skipped : {"'ES'", "'RS'"}) {
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                                [skipped](const auto& line) {
                                    return line.first == 4 && line.second.find(skipped) != std::string::npos;
                                }))
            << skipped;
    }
    // The first restart follows the device list by 20 ms.
    clock->advance(ApiSelector::kFirstRestartDelay - 1ms);
    // Running the event loop one millisecond before the delay ends shows that the restart depends
    // on the clock and not on queued events.
    QCoreApplication::processEvents();
    EXPECT_TRUE(service.calls().empty()) << "the first restart waits";
    clock->advance(1ms);
    // The running service is stopped before it is started again. The first number follows the
    // chosen API: 1 here for OpenGL, 128 below for Vulkan.
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"stop", "start 1 512"}));

    service.clearCalls();
    ApiModel* model = selector->apiModel();
    // A choice made in the list restarts at once; the clock is not advanced between this write and
    // the check.
    model->setData(model->index(3, 0), true, Qt::CheckStateRole);
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"stop", "start 128 512"}));
    EXPECT_EQ(model->index(3, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Only one API can be chosen, so ticking row 3 takes the tick from row 0.
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The first restart is made once.
    clock->advance(1h);
    // The calls were cleared after the first restart, so the one start counted here is the Vulkan
    // one; an hour more adds none.
    EXPECT_EQ(service.count("start"), 1u);
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(HomePageTest, ApiListWithoutKnownNamesRestartsNothing) {
    const auto clock = std::make_shared<ManualClock>();
    auto* selector = new ApiSelector(&service, nullptr, nullptr, clock);
    page.setApiSelector(selector);
    load({configurationRow(0, "GPU", "ES|NOT_DEFINED|bogus", true)}, {});
    // The model exists even when no name is known; it is just empty, and an empty list leaves no
    // timer behind.
    ASSERT_NE(selector->apiModel(), nullptr);
    EXPECT_EQ(selector->apiModel()->rowCount(), 0);
    EXPECT_EQ(clock->pendingTimers(), 0u) << "no restart is due";
    clock->advance(1h);
    EXPECT_EQ(service.count("start"), 0u);
}

TEST_F(HomePageTest, SelectorWidthsAndTheApiButtonTexts) {
    auto* content = child<QFrame>(&page, "apiSelectorContent");
    // Measured before the selector joins the page, because closing the selector has to give the
    // content exactly this width back.
    const int earlierWidth = content->geometry().width();
    auto* selector = new ApiSelector(&service, nullptr);
    page.setApiSelector(selector);
    EXPECT_EQ(content->maximumWidth(), 700);
    page.show();
    EXPECT_EQ(button("apiSelectButton")->text(), QStringLiteral("Select"));
    // The selector is open once it has been set, so the first click closes it and the second opens
    // it again.
    button("apiSelectButton")->click();
    EXPECT_EQ(button("apiSelectButton")->text(), QStringLiteral("Select API and device"));
    EXPECT_TRUE(selector->isHidden());
    EXPECT_TRUE(widget("buttonsWidget")->isVisible());
    EXPECT_EQ(content->minimumWidth(), earlierWidth);
    EXPECT_EQ(content->maximumWidth(), earlierWidth);
    button("apiSelectButton")->click();
    EXPECT_EQ(button("apiSelectButton")->text(), QStringLiteral("Ok"));
    EXPECT_TRUE(selector->isVisible());
    EXPECT_TRUE(widget("buttonsWidget")->isHidden());
    // Equal minimum and maximum widths fix the size. The casts give both list entries one type,
    // which a braced list in a range for needs.
    for (QWidget* fixed : {static_cast<QWidget*>(selector), static_cast<QWidget*>(content)}) {
        EXPECT_EQ(fixed->minimumWidth(), 700);
        EXPECT_EQ(fixed->maximumWidth(), 700);
    }
}

TEST(ApiModelTest, PassesTheModelTesterAndAnswersItsRoles) {
    ApiModel model({"GL", "VULKAN"});
    // Stays attached for the rest of the test and ends the program if the model breaks Qt's rules,
    // also during the setData call below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.index(2, 0).isValid());
    EXPECT_FALSE(model.index(0, 1).isValid());
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::NoItemFlags);
    EXPECT_EQ(model.index(1, 0).data(Qt::DisplayRole).toString(), QStringLiteral("Vulkan"));
    EXPECT_TRUE(model.index(1, 0).data(DeviceRowRole).toBool());
    EXPECT_FALSE(model.index(1, 0).data(Qt::ToolTipRole).isValid());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(model.index(1, 0), true));
    EXPECT_EQ(model.selectedApi(), 128);
    // One signal spans rows 0 to 1, because the old choice loses its tick in the same step as the
    // new one gains it.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
}

// The header of a group whose tests cannot run (the battery tests without a battery)
// is disabled like its tests; neither a click nor a write on it changes any selection.
TEST_F(HomePageTest, UnavailableGroupHeaderIsDisabledAndSelectsNothing) {
    // The fourth argument of testRow is availability. The battery group holds only an unavailable
    // test, while the other group has two that can run.
    load({configurationRow(0, "GPU", "GL", true)},
         {testRow("gl_a", "group_high_level", 1), testRow("gl_b", "group_high_level", 1),
          testRow("gl_battery", "group_battery", 0, false, true)});
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    button("selectButton")->click();
    auto* scroll = child<ItemScrollWidget>(&page, "testSelectScrollWidget");
    // Rows: the configuration, header, two tests, the battery header, the battery test.
    auto* available = qobject_cast<GroupWidget*>(scroll->itemAt(1));
    auto* battery = qobject_cast<GroupWidget*>(scroll->itemAt(4));
    ASSERT_NE(available, nullptr);
    ASSERT_NE(battery, nullptr);
    EXPECT_TRUE(available->isEnabled());
    EXPECT_FALSE(battery->isEnabled());
    service.clearCalls();
    QTest::mouseClick(battery, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.calls(), std::vector<std::string>{});
    // This write goes past the disabled widget straight to the model, so the refusal cannot rest
    // on the widget alone.
    list()->setData(list()->index(4, 0), int(Qt::Checked), Qt::CheckStateRole);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.calls(), std::vector<std::string>{}) << "a write on the header selects nothing either";
    // The available group still selects as before.
    list()->setData(list()->index(1, 0), int(Qt::Unchecked), Qt::CheckStateRole);
    EXPECT_EQ(service.calls(), std::vector<std::string>{"setGroupSelection group_high_level 0"});
}

// "Start" with no test chosen runs nothing and says why.
TEST_F(HomePageTest, StartWithoutASelectedTestSaysSoAndRunsNothing) {
    if (!ui_testing::onXcb()) {
        GTEST_SKIP() << "needs the xcb platform";
    }
    // gl_off is marked as chosen but is unavailable, so it does not count and the selection is
    // treated as empty.
    load({}, {testRow("gl_a", "g1", 0), testRow("gl_off", "g1", 1, false)});
    page.show();
    button("selectButton")->click();
    for (const char* start : {"selectorStartButton", "startButton"}) {
        service.clearCalls();
        QString title;
        // The box runs its own event loop inside click(), so the handler must be in place first.
        // By the time click() returns the box is answered and the title is filled in.
        ui_testing::onNextModal([&title](QWidget* box) {
            title = box->windowTitle();
            box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
        });
        button(start)->click();
        EXPECT_EQ(title, QStringLiteral("NoTestSelectedTitle")) << start << ": a box tells the user";
        EXPECT_EQ(service.count("runSelectedTests"), 0u) << start;
    }
    // With a test chosen, the selection runs.
    load({}, {testRow("gl_a", "g1", 1)});
    // No box is expected this time, so no handler is set and the click goes straight through to
    // the service.
    button("selectorStartButton")->click();
    EXPECT_EQ(service.calls(), std::vector<std::string>{"runSelectedTests"});
}

// A disabled (unavailable) test still opens its description panel, where its whole
// description can be read.
TEST_F(HomePageTest, UnavailableTestOpensItsDescription) {
    load({}, {testRow("gl_battery", "group_battery", 0, false, true)});
    page.resize(1169, 789);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    button("selectButton")->click();
    auto* scroll = child<ItemScrollWidget>(&page, "testSelectScrollWidget");
    auto* row = qobject_cast<TestWidget*>(scroll->itemAt(1));
    ASSERT_NE(row, nullptr);
    // The precondition of the whole test: if the row were enabled, the click would say nothing
    // about unavailable tests.
    ASSERT_FALSE(row->isEnabled());
    // Searched from the row, since the page has a panel with the same object name.
    QWidget* description = row->findChild<QWidget*>(QStringLiteral("descriptionPanel"));
    ASSERT_NE(description, nullptr);
    QTest::mouseClick(description, Qt::LeftButton, {}, QPoint(20, 20));
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget("descriptionPanel")->isVisible());
    auto* panelText = child<QLabel>(widget("descriptionPanel"), "descriptionLabel");
    EXPECT_EQ(panelText->text(), QStringLiteral("gl_battery_desc")) << "the whole text, not elided";
    // Opening the description must not choose the test as well.
    EXPECT_EQ(service.count("setTestSelection gl_battery 1"), 0u);
}

// The row whose description is shown is marked; the list and the panel keep their
// widths whatever the length of the test's name.
TEST_F(HomePageTest, DescribedRowIsMarkedAndThePanelsKeepTheirWidths) {
    // At 160 wide letters the name cannot fit the panel on one line, which forces the title to be
    // elided.
    const std::string longName(160, 'W');
    load({}, {testRow("gl_a", "g1"), testRow(longName, "g1")});
    page.resize(1169, 789);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    button("selectButton")->click();
    auto* scroll = child<ItemScrollWidget>(&page, "testSelectScrollWidget");
    auto* first = qobject_cast<TestWidget*>(scroll->itemAt(1));
    auto* second = qobject_cast<TestWidget*>(scroll->itemAt(2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    emit scroll->descriptionClicked(list()->index(1, 0));
    ui_testing::settle();
    EXPECT_TRUE(first->isHighlighted());
    EXPECT_FALSE(second->isHighlighted());
    // Both widths are taken while the short name is described and compared after the switch to the
    // long one.
    const int listWidth = widget("testSelectionPanel")->width();
    const int panelWidth = widget("descriptionPanel")->width();
    emit scroll->descriptionClicked(list()->index(2, 0));
    ui_testing::settle();
    EXPECT_FALSE(first->isHighlighted());
    EXPECT_TRUE(second->isHighlighted());
    EXPECT_EQ(widget("testSelectionPanel")->width(), listWidth) << "a long name does not move the split";
    EXPECT_EQ(widget("descriptionPanel")->width(), panelWidth);
    auto* title = child<QLabel>(widget("descriptionPanel"), "descriptionTitleLabel");
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width()) << "the long name is elided";
    // A repeated signal for the same row closes the description, and the mark has to go with it.
    emit scroll->descriptionClicked(list()->index(2, 0));
    EXPECT_FALSE(second->isHighlighted()) << "closed again";
}

// A group header's check box stands over the check boxes of its tests, whether the list is short or
// long enough to show its scroll bar.
TEST_F(HomePageTest, GroupHeaderCheckBoxStandsOverTheTestsCheckBoxes) {
    constexpr int kTolerance = 2;
    // This count hides the fixture's model of the same name inside the loop; load is a member
    // function and still reaches the model.
    for (const int tests : {2, 20}) {
        SCOPED_TRACE(tests);
        std::vector<list_fixtures::TestRow> rows;
        for (int i = 0; i < tests; ++i) {
            rows.push_back(testRow("gl_" + std::to_string(i), "g1"));
        }
        load({}, rows);
        page.resize(1169, 789);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        // The panel stays open after the first round, and a second click would close it.
        if (!widget("testSelectionPanel")->isVisible()) {
            button("selectButton")->click();
        }
        auto* scroll = child<ItemScrollWidget>(&page, "testSelectScrollWidget");
        QCoreApplication::processEvents();
        auto* header = qobject_cast<GroupWidget*>(scroll->itemAt(0));
        auto* test = qobject_cast<TestWidget*>(scroll->itemAt(1));
        ASSERT_NE(header, nullptr);
        ASSERT_NE(test, nullptr);
        auto* scrollBar = scroll->findChild<QScrollArea*>()->verticalScrollBar();
        // Makes sure the two rounds really cover both layouts: 2 tests without a scroll bar, 20
        // with one.
        EXPECT_EQ(scrollBar->isVisible(), tests > 2);
        // Header and test are different widgets, so their centres are compared only after mapping
        // both to the list.
        auto centreX = [scroll](QWidget* box) { return box->mapTo(scroll, box->rect().center()).x(); };
        EXPECT_NEAR(centreX(child<QLabel>(header, "checkLabel")), centreX(child<QLabel>(test, "onscreenCheckLabel")),
                    kTolerance);
    }
}

// With the interface selector open beside the test selection in the narrowest window, the list is
// narrower than a row at its design widths: the rows' texts give way, and every check box stays
// inside the list, where it can be seen and clicked.
TEST_F(HomePageTest, ChecksStayInsideANarrowSelectionList) {
    auto* selector = new ApiSelector(&service, nullptr);
    page.setApiSelector(selector);
    page.resize(1000, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Closes the selector, opens the test selection, then opens the selector again, which leaves
    // both side by side and the list at its narrowest.
    button("apiSelectButton")->click();
    button("selectButton")->click();
    button("apiSelectButton")->click();
    ASSERT_TRUE(selector->isVisible());
    for (const int tests : {2, 12}) {
        SCOPED_TRACE(tests);
        std::vector<list_fixtures::TestRow> rows;
        for (int i = 0; i < tests; ++i) {
            rows.push_back(testRow("gl_" + std::to_string(i) + "_with_a_long_name_of_its_own", "g1"));
        }
        load({configurationRow(0, "GPU", "GL|VULKAN", true)}, rows);
        QCoreApplication::processEvents();
        auto* scroll = child<ItemScrollWidget>(&page, "testSelectScrollWidget");
        auto* area = scroll->findChild<QScrollArea*>();
        EXPECT_EQ(area->verticalScrollBar()->isVisible(), tests > 2);
        // The viewport leaves out the scroll bar, so a check box lying under the bar counts as
        // outside the list.
        const QRect inside(area->viewport()->mapTo(&page, QPoint(0, 0)), area->viewport()->size());
        // Row 0 is the configuration and row 1 the group header, so rows 2 and 3 are the first two
        // tests in both rounds.
        for (int row = 2; row <= 3; ++row) {
            auto* test = qobject_cast<TestWidget*>(scroll->itemAt(row));
            ASSERT_NE(test, nullptr);
            const QWidget* box = child<QLabel>(test, "onscreenCheckLabel");
            const QRect shown(box->mapTo(&page, QPoint(0, 0)), box->size());
            EXPECT_TRUE(inside.contains(shown)) << "row " << row << ": check box at " << shown.x() << ".."
                                                << shown.right() << ", list at " << inside.x() << ".."
                                                << inside.right();
        }
    }
}

// In the narrowest window the description panel beside the list still shows its whole picture and
// its text: nothing of it runs past the panel's right edge.
TEST_F(HomePageTest, DescriptionFitsItsPanelInTheNarrowestWindow) {
    load({}, {testRow("gl_a", "g1")});
    page.resize(1000, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    button("selectButton")->click();
    emit child<ItemScrollWidget>(&page, "testSelectScrollWidget")->descriptionClicked(list()->index(1, 0));
    QCoreApplication::processEvents();
    QWidget* panel = widget("descriptionPanel");
    ASSERT_TRUE(panel->isVisible());
    const QWidget* viewport = child<QScrollArea>(panel, "descriptionScrollArea")->viewport();
    // The overlap of the scroll area's viewport, the panel and the page is the part a user can
    // see. Everything is mapped to the page first, so that the rectangles can be intersected.
    const QRect shown =
        QRect(viewport->mapTo(&page, QPoint(0, 0)), viewport->size()) &
        QRect(panel->mapTo(&page, QPoint(0, 0)), panel->size()) & page.rect();
    for (const char* name : {"testPictureLabel", "descriptionLabel"}) {
        const QWidget* part = child<QLabel>(panel, name);
        const QRect area(part->mapTo(&page, QPoint(0, 0)), part->size());
        // QRect::right() is left plus width minus one on both sides: a label at 600 that is 300
        // wide ends at 899 and fits an area ending there.
        EXPECT_LE(area.right(), shown.right()) << name;
        EXPECT_GE(area.left(), shown.left()) << name;
    }
}

// The selection's title stands between its top bar's buttons: a title longer than that room (a
// narrow list beside the open interface selector) is elided, not cut off at the label's edge.
TEST_F(HomePageTest, SelectionTitleFitsBetweenItsButtons) {
    auto english = ui_testing::shellEnglish();
    english[QStringLiteral("SelectTests")] = QStringLiteral("Choose the tests of this benchmark run");
    english[QStringLiteral("Start")] = QStringLiteral("Start");
    english[QStringLiteral("Close")] = QStringLiteral("Close");
    ui_testing::loadEnglish(english);
    // SetUp has already loaded other texts, so the page has to name its widgets again to show the
    // long title.
    page.localize();
    auto* selector = new ApiSelector(&service, nullptr);
    page.setApiSelector(selector);
    load({configurationRow(0, "GPU", "GL", true)}, {testRow("gl_a", "g1")});
    page.show();
    // Closes the selector, which is open after being set, so the first round measures the title
    // with the wider list.
    button("apiSelectButton")->click();
    button("selectButton")->click();
    auto* title = child<QLabel>(&page, "selectorTitleLabel");
    // The order matters: the title must fit in full first and then be shortened when the selector
    // opens again and takes room from the list.
    for (const bool selectorOpen : {false, true}) {
        SCOPED_TRACE(selectorOpen);
        if (selectorOpen) {
            button("apiSelectButton")->click();
        }
        page.resize(1000, 600);
        QCoreApplication::processEvents();
        // Measured against the contents rectangle, the room left for text inside the label's
        // margins, and not its full width.
        EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width());
        EXPECT_LE(button("selectorCloseButton")->geometry().right(), title->geometry().left());
        EXPECT_LE(title->geometry().right(), button("selectorStartButton")->geometry().left());
        // Checks both directions: the title ends with the ellipsis character when the selector is
        // open and must not when it is closed, so needless shortening fails too.
        EXPECT_EQ(title->text().endsWith(QChar(0x2026)), selectorOpen) << title->text().toStdString();
    }
}

} // namespace
