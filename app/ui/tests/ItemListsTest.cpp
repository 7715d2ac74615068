/*
 * Checks that the item lists build the right widget for each model row, refresh or rebuild the
 * widgets as the model changes, and pass clicks back. Most tests load rows into a HomeList, set
 * its concat model on a list, act on the row widgets, and call settle() before looking for the
 * effect of a click, because clicks take effect in a later turn of the event loop. Row numbers
 * count through the combined model: device rows first, then each group header followed by its
 * tests. Some tests put a bare ItemScrollWidget over a QStandardItemModel instead, to control
 * exactly which changes are announced and how wide the texts are.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <string>
#include <vector>

#include <ui/DeviceSelectorScrollWidget.h>
#include <ui/DeviceWidget.h>
#include <ui/GroupWidget.h>
#include <ui/TestWidget.h>
#include <ui/testing/UiDictionaryFixture.h>

#include "HomeListFixture.h"

namespace {

using namespace list_fixtures;

// The meta-object gives the concrete widget class, although itemAt() is used here without knowing
// the type, so one comparison covers both the number and the order of the row types.
std::vector<std::string> kinds(ItemScrollWidget& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.count(); ++i) {
        names.push_back(list.itemAt(i)->metaObject()->className());
    }
    return names;
}

// The row must contain a QLabel with this object name, since the result of findChild() is used
// without a check.
QString labelText(QWidget* row, const char* name) {
    return row->findChild<QLabel*>(QString::fromLatin1(name))->text();
}

// GoogleTest makes a new fixture object, and with it a new HomeList, for each test, while the
// dictionary is loaded once before the first test of the suite.
class HomeListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui_testing::loadEnglish({}); }

    // Gives six list rows: 0 the device, 1 header A, 2 a1, 3 a2, 4 header B, 5 b1. Group A is
    // partly chosen (a1 on, a2 off), group B wholly, and b1 is a run-alone test. The tests below
    // rely on these positions.
    void loadTwoGroups() {
        home.load({configurationRow(0, "Card", "GL", true)},
                  {testRow("a1", "A", 1), testRow("a2", "A", 0), testRow("b1", "B", 1, true, true)});
        home.list.setModel(&home.concat);
    }

    HomeList home;
};

TEST_F(HomeListTest, RowsFollowTheKindsOfTheModelRows) {
    loadTwoGroups();
    EXPECT_EQ(kinds(home.list), (std::vector<std::string>{"DeviceWidget", "GroupWidget", "TestWidget", "TestWidget",
                                                         "GroupWidget", "TestWidget"}));
    auto* test = home.row<TestWidget>(2);
    EXPECT_EQ(labelText(test, "titleLabel"), QStringLiteral("a1"));
    EXPECT_TRUE(test->onscreenChecked());
    EXPECT_FALSE(home.row<TestWidget>(3)->onscreenChecked());
    EXPECT_TRUE(home.row<GroupWidget>(4)->isChecked());
    EXPECT_FALSE(home.row<GroupWidget>(1)->isChecked()) << "a partly chosen group shows unchecked";
    // The widget holds an index of the model that was set on the list, not of a model beneath it,
    // so its row counts the device row and the group header above.
    EXPECT_EQ(test->modelIndex(), home.concat.index(2, 0));
}

// Of two configurations the unchecked one is hidden and the checked one shows; a single
// configuration is hidden even though it is checked.
TEST_F(HomeListTest, OnlyTheChosenOfSeveralConfigurationsShows) {
    struct Case {
        const char* name;
        std::vector<ConfigurationRow> rows;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {"two", {configurationRow(0, "Card", "GL|VULKAN", false), configurationRow(1, "Chip", "GL", true)}, {false, true}},
        {"one (disabled)", {configurationRow(0, "Card", "GL", true)}, {false}},
    };
    for (const Case& c : cases) {
        // A HomeList of its own for each case keeps rows of the previous case out; the fixture's
        // member stays unused in this test.
        HomeList list;
        list.load(c.rows, {testRow("a1", "A")});
        list.list.setModel(&list.concat);
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            auto* device = list.row<DeviceWidget>(static_cast<int>(i));
            ASSERT_NE(device, nullptr) << c.name;
            // isHidden() tells whether the row itself was hidden. isVisible() would be false for
            // all rows here, because the list is never shown.
            EXPECT_EQ(!device->isHidden(), c.shown[i]) << c.name << " row " << i;
            EXPECT_FALSE(device->isEnabled()) << c.name << ": the home page's device rows are read-only";
        }
        if (c.shown.size() == 2) {
            // The home page joins the title and the api text in the device label; the selector
            // test further down expects the title alone for its card.
            EXPECT_EQ(labelText(list.row<DeviceWidget>(1), "deviceNameLabel"), QStringLiteral("Chip (GL)"));
        }
    }
}

// Row 3 is a2, loaded unchecked, so the tick must ask the service for 1. The count taken before
// settle() is what proves the queueing: a write made inside the click would already be recorded
// there.
TEST_F(HomeListTest, TickWritesToTheModelInALaterTurn) {
    loadTwoGroups();
    auto* test = home.row<TestWidget>(3);
    test->clickCheckOnscreen();
    EXPECT_TRUE(test->onscreenChecked()) << "the row changes at once";
    EXPECT_EQ(home.service.count("setTestSelection"), 0u) << "the write is queued";
    home.settle();
    EXPECT_EQ(home.service.calls(), (std::vector<std::string>{"setTestSelection a2 1"}));
    EXPECT_TRUE(test->onscreenChecked());
}

// The only test, solo, is at row 2 after the device and its header, unchecked and marked
// run-alone. Its tick first shows, then is taken back in the later turn, when the model refuses
// the write: the id lands in runAloneAsked and the service hears nothing.
TEST_F(HomeListTest, RefusedTickIsUndone) {
    home.load({configurationRow(0, "Card", "GL", true)}, {testRow("solo", "A", 0, true, true)});
    home.list.setModel(&home.concat);
    auto* test = home.row<TestWidget>(2);
    test->clickCheckOnscreen();
    EXPECT_TRUE(test->onscreenChecked());
    home.settle();
    EXPECT_FALSE(test->onscreenChecked()) << "the run-alone test is refused until confirmed";
    EXPECT_EQ(home.runAloneAsked, (std::vector<std::string>{"solo"}));
    EXPECT_EQ(home.service.count("setTestSelection"), 0u);
}

// Header A shows unchecked because a2 is off, so one click turns it on and must choose the whole
// group, not clear a1.
TEST_F(HomeListTest, PartlyChosenGroupAsksForTheWholeGroup) {
    loadTwoGroups();
    auto* header = home.row<GroupWidget>(1);
    QSignalSpy asked(&home.grouped, &GroupProxyModel::setGroupData);
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(header->isChecked());
    home.settle();
    ASSERT_EQ(asked.count(), 1);
    // The signal's second argument is a check state, where 2 is Qt::Checked; the service call
    // below carries 1 for the same choice.
    EXPECT_EQ(asked.at(0).at(1).toInt(), 2);
    EXPECT_EQ(home.service.calls(), (std::vector<std::string>{"setGroupSelection A 1"}));
}

// The new rows keep the ids, groups and order of the old ones and differ only in their check and
// enabled cells, which must update the widgets in place.
TEST_F(HomeListTest, DataChangeRefreshesTheSameRowWidgets) {
    loadTwoGroups();
    std::vector<QPointer<QWidget>> before;
    for (int i = 0; i < home.list.count(); ++i) {
        before.emplace_back(home.list.itemAt(i));
    }
    home.swapTests({testRow("a1", "A", 0), testRow("a2", "A", 0), testRow("b1", "B", 0, false)});
    ASSERT_EQ(home.list.count(), static_cast<int>(before.size()));
    for (int i = 0; i < home.list.count(); ++i) {
        // A QPointer turns null when its widget is deleted, so a new widget that happened to get
        // the old address would still fail this comparison.
        EXPECT_EQ(home.list.itemAt(i), before[static_cast<std::size_t>(i)].data()) << "row " << i;
    }
    EXPECT_FALSE(home.row<TestWidget>(2)->onscreenChecked());
    EXPECT_FALSE(home.row<GroupWidget>(4)->isChecked());
    EXPECT_FALSE(home.row<TestWidget>(5)->isEnabled());
}

// Going from three tests to one changes the set of rows, so the old widgets must be deleted, not
// merely hidden or detached: only deletion makes the QPointers null.
TEST_F(HomeListTest, ResetRebuildsEveryRow) {
    loadTwoGroups();
    std::vector<QPointer<QWidget>> before;
    for (int i = 0; i < home.list.count(); ++i) {
        before.emplace_back(home.list.itemAt(i));
    }
    home.swapTests({testRow("a1", "A", 1)});
    for (const auto& row : before) {
        EXPECT_TRUE(row.isNull());
    }
    EXPECT_EQ(kinds(home.list), (std::vector<std::string>{"DeviceWidget", "GroupWidget", "TestWidget"}));
}

// The swap comes between the click on a2 and settle(), while the write is still queued. Afterwards
// the list has rows 0 to 2 only, so a write carried out for row 3 would concern a test that no
// longer exists.
TEST_F(HomeListTest, ClickPendingAcrossAResetIsDropped) {
    loadTwoGroups();
    home.row<TestWidget>(3)->clickCheckOnscreen();
    home.swapTests({testRow("a1", "A", 1)});
    home.settle();
    EXPECT_EQ(home.service.count("setTestSelection"), 0u) << "the clicked row is gone";
}

// 60 tests in 3 groups below one device row: far taller than the shown list.
std::vector<TestRow> longTestList(int checked) {
    // Integer division puts t0 to t19 in G0, t20 to t39 in G1 and t40 to t59 in G2. With the
    // device row in front, the headers are list rows 1, 22 and 43, and t59 is row 63.
    std::vector<TestRow> rows;
    for (int i = 0; i < 60; ++i) {
        rows.push_back(testRow("t" + std::to_string(i), "G" + std::to_string(i / 20), checked));
    }
    return rows;
}

TEST_F(HomeListTest, LongListBuildsRowsInViewAndHoldsThePlacesOfTheRest) {
    home.load({configurationRow(0, "Card", "GL", true)}, longTestList(1));
    // The list gets its size and is shown before the model is set, so that there is a real view
    // height to decide which rows are built at first.
    home.list.resize(700, 400);
    home.list.show();
    home.list.setModel(&home.concat);
    QCoreApplication::processEvents();
    auto builtTests = [this] { return home.list.findChildren<TestWidget*>().size(); };
    // One device, three headers and 60 tests make 64: count() includes rows whose widgets do not
    // exist yet, while builtTests() finds only real widgets.
    ASSERT_EQ(home.list.count(), 64);
    EXPECT_GT(builtTests(), 0);
    EXPECT_LT(builtTests(), 20) << "rows far below the view wait";
    QScrollBar* bar = home.list.findChild<QScrollArea*>()->verticalScrollBar();
    const int maximum = bar->maximum();
    // In a scroll area the bar's maximum plus its page step is the height of the whole content.
    // The sum takes in headers and tests only, as the row of a lone device is hidden.
    EXPECT_GE(maximum + bar->pageStep(), 3 * GroupWidget::rowHeight + 60 * TestWidget::rowHeight)
        << "the rows not yet built take their room";

    // No events are processed between this call and the search below, so the last row has to be
    // built while the scroll bar's change is being handled.
    bar->setValue(maximum);
    auto* last = home.list.findChild<TestWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (TestWidget* row : home.list.findChildren<TestWidget*>()) {
        if (row->modelIndex().row() == 63) {
            last = row;
        }
    }
    ASSERT_EQ(last->modelIndex().row(), 63) << "scrolling to the end builds the last row";
    EXPECT_TRUE(last->isVisible());
    EXPECT_EQ(labelText(last, "titleLabel"), QStringLiteral("t59"));

    // A data change while most rows wait: the built ones change in place, the rest are built
    // from the model as it is now.
    home.swapTests(longTestList(0));
    // The pointer taken before the swap is still used here: ids and groups are unchanged, so the
    // swap must update the row and not replace it.
    EXPECT_FALSE(last->onscreenChecked());
    // Row 30 is t27. Whenever its widget is built, it must show the new check state 0 and not the
    // 1 loaded at first.
    EXPECT_FALSE(home.row<TestWidget>(30)->onscreenChecked());
    // Asks for all 64 rows, including those never scrolled into view, so that the height checks
    // below run with real widgets in place of the blanks.
    for (int i = 0; i < home.list.count(); ++i) {
        ASSERT_NE(home.list.itemAt(i), nullptr) << "row " << i;
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->maximum(), maximum) << "each blank was as high as its row";
    // Starting at 2 makes header G0 and t0 the first pair compared and leaves out the hidden
    // device row, whose place says nothing about the others.
    for (int i = 2; i < home.list.count(); ++i) {
        const QWidget* above = home.list.itemAt(i - 1);
        EXPECT_EQ(home.list.itemAt(i)->y(), above->y() + above->height()) << "row " << i;
    }
    EXPECT_EQ(kinds(home.list)[22], "GroupWidget");
}

// Both signals come in the later turn and carry an index of the combined model. The column tells
// the clicks apart: the description of row 3 gives column 0, the offscreen result of row 2 gives
// column 1.
TEST_F(HomeListTest, DescriptionAndResultClicksCarryTheRowsIndex) {
    loadTwoGroups();
    QSignalSpy descriptions(&home.list, &ItemScrollWidget::descriptionClicked);
    QSignalSpy results(&home.list, &ItemScrollWidget::resultClicked);
    home.row<TestWidget>(3)->clickDescription();
    home.row<TestWidget>(2)->clickResultOffscreen();
    EXPECT_EQ(descriptions.count(), 0);
    home.settle();
    ASSERT_EQ(descriptions.count(), 1);
    EXPECT_EQ(descriptions.at(0).at(0).value<QModelIndex>(), home.concat.index(3, 0));
    ASSERT_EQ(results.count(), 1);
    EXPECT_EQ(results.at(0).at(0).value<QModelIndex>(), home.concat.index(2, 1));
}

// A model whose changes name any range, as a faulty or out-of-step model could.
class AnnouncingModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    // createIndex() does not check the range as index() does, so the signal can name rows beyond
    // rowCount() with indexes that still count as valid.
    void announce(int first, int last) { emit dataChanged(createIndex(first, 0), createIndex(last, 0)); }
    // Leaves one end of the range invalid and puts the other on row 0, a row that exists, so a
    // list that looked at only one end would refresh it.
    void announceInvalid(bool top) {
        emit dataChanged(top ? QModelIndex() : index(0, 0), top ? index(0, 0) : QModelIndex());
    }
};

TEST(ItemListRefreshTest, OnlyRowsThatExistAreRefreshed) {
    // Declared before the list, so the model outlives the list that uses it.
    AnnouncingModel model;
    for (const char* title : {"one", "two", "three"}) {
        model.appendRow(new QStandardItem(QString::fromLatin1(title)));
    }
    ItemScrollWidget list;
    list.setModel(&model);
    ASSERT_EQ(list.count(), 3);
    auto title = [&list](int row) { return labelText(list.itemAt(row), "titleLabel"); };

    // With signals blocked the texts change unannounced and the widgets stay out of date. A title
    // that changes later therefore shows that an announced range reached its row.
    model.blockSignals(true);
    model.item(0)->setText(QStringLiteral("uno"));
    model.item(2)->setText(QStringLiteral("tres"));
    model.blockSignals(false);
    model.announceInvalid(true);
    model.announceInvalid(false);
    EXPECT_EQ(title(0), QStringLiteral("one")) << "an invalid range refreshes nothing";

    // The range 0 to 10 runs past both the model and the list, which have three rows each; rows 0
    // to 2 must be refreshed and the rest ignored.
    model.announce(0, 10);
    EXPECT_EQ(title(0), QStringLiteral("uno"));
    EXPECT_EQ(title(2), QStringLiteral("tres"));

    // Leaves the model with one row while the list keeps three widgets. The next range, 0 to 2,
    // lies within the list but past the model's end, so checking against the list's count alone
    // would not be enough.
    model.removeRows(1, 2);
    EXPECT_EQ(list.count(), 3) << "removed rows stay until the next reset";
    model.blockSignals(true);
    model.item(0)->setText(QStringLiteral("eins"));
    model.blockSignals(false);
    model.announce(0, 2);
    EXPECT_EQ(title(0), QStringLiteral("eins"));
    EXPECT_EQ(title(2), QStringLiteral("tres")) << "a row the model no longer has is left alone";

    model.appendRow(new QStandardItem(QStringLiteral("new")));
    EXPECT_EQ(list.count(), 3) << "inserted rows wait for the next reset";
}

// A widget's layout hands a new size on to its parent's in a turn of the event loop of its own.
void settleLayouts() {
    // The number of turns is fixed, so layouts nested so deeply that they need more than eight
    // would be measured too early.
    for (int turn = 0; turn < 8; ++turn) {
        QCoreApplication::processEvents();
    }
}

// The result cells' and description arrows' places in each row of a shown list, in the list's
// coordinates.
std::vector<std::vector<int>> resultColumns(ItemScrollWidget& list, bool offscreen) {
    std::vector<std::vector<int>> rows;
    for (int i = 0; i < list.count(); ++i) {
        QWidget* row = list.itemAt(i);
        // Each part adds its left and right edge to the row's places: four numbers with one result
        // column, six with two. The order is the same for all rows, which lets them be compared
        // edge by edge.
        std::vector<const char*> names{"openArrowLabel", "onscreenResultWidget"};
        if (offscreen) {
            names.push_back("offscreenResultWidget");
        }
        std::vector<int> places;
        for (const char* name : names) {
            auto* part = row->findChild<QWidget*>(QString::fromLatin1(name));
            // mapTo() needs the list to be an ancestor of the part. It removes the effect of
            // nesting, so equal numbers mean equal places on screen.
            places.push_back(part->mapTo(&list, QPoint(0, 0)).x());
            places.push_back(part->mapTo(&list, QPoint(part->width(), 0)).x());
        }
        rows.push_back(places);
    }
    return rows;
}

// A row's score, renderer name or second column never moves its result column: rows with and
// without a result share the places of their cells and arrows, also after a result changes, and
// the score itself is never cut.
TEST(ItemListResultColumnTest, RowsWithAndWithoutAResultLineUp) {
    ui_testing::loadEnglish({{QStringLiteral("Results_NA"), QStringLiteral("N/A")}});
    const QString renderer = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    // The line feed at the end puts the renderer's name on a second line of the minor text.
    const QString fps = QStringLiteral("(14.6723 Fps)\n");
    struct Case {
        const char* name;
        QString minor;
        int columns;
    };
    const Case cases[] = {
        {"renderer", fps + renderer, 1},
        {"long renderer", fps + renderer + QLatin1Char(' ') + renderer + QLatin1Char(' ') + renderer, 1},
        {"on and off screen", fps + renderer, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStandardItemModel model(0, c.columns);
        // All cells of a row get the same major and minor text. The title takes rowCount() before
        // the row is appended, so numbering starts at Scene 0 and the row with a result is Scene
        // 6.
        auto addRow = [&model, &c](const QString& major, const QString& minor) {
            QList<QStandardItem*> cells;
            for (int column = 0; column < c.columns; ++column) {
                auto* cell = new QStandardItem(QStringLiteral("Scene %1").arg(model.rowCount()));
                cell->setData(major, MajorRole);
                cell->setData(minor, MinorRole);
                cells.append(cell);
            }
            model.appendRow(cells);
        };
        for (int i = 0; i < 6; ++i) {
            addRow(QStringLiteral("Results_NA"), QString());
        }
        // Below the view at first: built as the list asks for it.
        addRow(QStringLiteral("44.017 Frames"), c.minor);
        ItemScrollWidget list;
        list.setModel(&model);
        list.resize(900, 300);
        list.show();
        settleLayouts();
        // Row 0 is the reference: each edge of the other rows may differ from it by one pixel at
        // most, which allows for rounding in the layouts.
        auto expectOneColumn = [&list, &c](const char* step) {
            SCOPED_TRACE(step);
            const std::vector<std::vector<int>> rows = resultColumns(list, c.columns == 2);
            for (std::size_t i = 1; i < rows.size(); ++i) {
                for (std::size_t edge = 0; edge < rows[0].size(); ++edge) {
                    EXPECT_NEAR(rows[i][edge], rows[0][edge], 1) << "row " << i << ", edge " << edge;
                }
            }
            // Row 6 has a score from the start and row 0 gets one later; in the first pass row 0
            // still shows the text for a missing result.
            for (const int i : {0, 6}) {
                auto* score = list.itemAt(i)->findChild<QLabel*>(QStringLiteral("onscreenMajorLabel"));
                EXPECT_GE(score->contentsRect().width(), score->fontMetrics().horizontalAdvance(score->text()))
                    << "row " << i;
            }
        };
        expectOneColumn("shown");
        // A row without a result gets one, longer than the others'.
        model.item(0)->setData(QStringLiteral("1234.56789 Frames"), MajorRole);
        model.item(0)->setData(c.minor + QLatin1Char(' ') + renderer, MinorRole);
        settleLayouts();
        expectOneColumn("after a change");
    }
}

// --- Device selector ---

class SelectorCallBack : public IDeviceSelectorCallBack {
public:
    void onDeviceListReady() override { ++calls; }
    int calls = 0;
};

// The api texts are split at the bars and trimmed, and a name is kept at its first appearance: GL
// and VULKAN come from Card, only DX is new in Chip, and Compute adds nothing, neither CL nor its
// empty pieces.
TEST_F(HomeListTest, DeviceSelectorCollectsInterfaceNamesOnce) {
    home.load({configurationRow(0, "Card", "GL | VULKAN", true), configurationRow(1, "Chip", "GL|DX", false),
               configurationRow(2, "Compute", "CL||", false)},
              {testRow("a1", "A")});
    DeviceSelectorScrollWidget selector;
    SelectorCallBack callBack;
    // Set before the model, because the callback is already expected to have run by the time
    // setModel() returns.
    selector.setDeviceSelectorCallBack(&callBack);
    selector.setModel(&home.concat);
    EXPECT_EQ(kinds(selector), (std::vector<std::string>{"DeviceWidget", "DeviceWidget", "DeviceWidget"}))
        << "no group or test rows";
    EXPECT_EQ(selector.apiNames(), (std::vector<std::string>{"GL", "VULKAN", "DX"}));
    EXPECT_EQ(callBack.calls, 1);
    auto* card = qobject_cast<DeviceWidget*>(selector.itemAt(0));
    EXPECT_EQ(labelText(card, "deviceNameLabel"), QStringLiteral("Card"));
    EXPECT_TRUE(card->isEnabled()) << "selector rows stay selectable";
    EXPECT_TRUE(card->isChecked());

    // A new cursor over the configurations makes the selector go through the rows again; the names
    // must not be doubled, nor the callback repeated.
    home.configurations.setCursor(makeCursorPtr(home.service.getConfigurations()));
    EXPECT_EQ(callBack.calls, 1) << "the callback is called once";
    EXPECT_EQ(selector.apiNames(), (std::vector<std::string>{"GL", "VULKAN", "DX"}));

    // Looked up only after the new cursor is set, since a pointer taken earlier could belong to a
    // row that has been replaced.
    auto* chip = qobject_cast<DeviceWidget*>(selector.itemAt(1));
    chip->findChild<QRadioButton*>()->click();
    home.settle();
    EXPECT_EQ(home.service.count("selectConfiguration"), 1u);
    EXPECT_EQ(home.service.calls().back(), "selectConfiguration 1");
}

// The device row is still built when its api text is empty, but the callback needs at least one
// interface name.
TEST_F(HomeListTest, DeviceSelectorWithoutNamesDoesNotCallBack) {
    home.load({configurationRow(0, "Card", "", true)}, {});
    DeviceSelectorScrollWidget selector;
    SelectorCallBack callBack;
    selector.setDeviceSelectorCallBack(&callBack);
    selector.setModel(&home.concat);
    EXPECT_EQ(selector.count(), 1);
    EXPECT_TRUE(selector.apiNames().empty()) << "a blank api text names no interface";
    EXPECT_EQ(callBack.calls, 0);
}

} // namespace
