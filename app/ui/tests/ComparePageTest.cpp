// The compare page over a scripted service: the test list, paging of the compare list, the search
// field, the own row and the duel panel; the page's three models under Qt's model checks.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include <ui/CompareWidget.h>
#include <ui/ComparePage.h>
#include <ui/CursorListModel.h>
#include <ui/DuelWidget.h>
#include <ui/ScrollWidget.h>
#include <ui/TestWidget.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>
#include <ui/testing/WindowCapture.h>

#include "ModelWarnings.h"

namespace {

using namespace ui_testing;

// Cells are matched to columns by position. Tests that need a row without a result overwrite
// cells[3] and cells[4], "major" and "minor" here, by index, so a change in the column order must
// be followed there too.
FixtureRow<ResultColumns> bestResult(const char* test, double score, double fps) {
    return {{integer(1), text(test), text(std::string(test) + "_desc"), text("major"), text("minor"),
             text(":/logo.png"), text(test), text("high"), null(), null(), text("OK"), real(score), text("Frames"),
             real(fps), text("fps"), text("Own Card")}};
}

// The score fills two neighbouring cells. The test name is gl_cascade in every row, also when the
// page has asked for another test, so the tests check what was asked through the service's
// recorded calls.
FixtureRow<CompareColumns> compareRow(int id, const std::string& device, double score) {
    return {{integer(id), text(device), text(":/device.png"), text("OpenGL"), text("gl_cascade"), real(score),
             real(score), text("Frames"), real(60.0), text("fps")}};
}

// `count` devices, highest score first, from 2000 down by 10.
std::vector<FixtureRow<CompareColumns>> compareRows(int count) {
    std::vector<FixtureRow<CompareColumns>> rows;
    for (int i = 0; i < count; ++i) {
        // Three rows score 2000, 1990 and 1980. The top score of 2000 is the reference that the
        // bar ratio checks below divide by.
        rows.push_back(compareRow(i + 1, "Device " + std::to_string(i + 1), 2000.0 - 10.0 * i));
    }
    return rows;
}

// A side without a frame rate passes a negative one, which the row carries as null.
FixtureRow<DuelColumns> duelRow(const char* test, double own, double other, double ownFps = -1,
                                double otherFps = -1) {
    const auto rate = [](double fps) { return fps < 0 ? null() : real(fps); };
    // Unlike the rates, the scores go in unchanged: a side without a result is passed as -1 and
    // stays -1 in the row.
    return {{integer(1), text(test), text(":/logo.png"), text("Frames"), real(own), real(other), rate(ownFps),
             rate(otherFps)}};
}

// Joins a real page and three real models to a scripted service. A test fills the service's rows
// first and then calls setBestResults, which makes the page select a test and query at once.
class ComparePageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        loadEnglish({
            {QStringLiteral("Results_NA"), QStringLiteral("N/A")},
            {QStringLiteral("YourDevice"), QStringLiteral("Your Device")},
            {QStringLiteral("TabCompare"), QStringLiteral("Compare")},
            {QStringLiteral("Search"), QStringLiteral("Search")},
        });
    }

    // The checks watch the models before the page gets them, so warnings caused by the page's
    // first use of a model are collected as well.
    ComparePageTest() {
        checks.watch(&results);
        checks.watch(&compare);
        checks.watch(&duel);
        page.setBenchmarkService(&service);
        page.setResultModel(&results);
        page.setCompareModel(&compare);
        page.setDuelModel(&duel);
        page.resize(1100, 700);
    }
    // Runs after each test while the members still exist, so every test in this fixture also fails
    // on a model warning. It has to be an EXPECT, as the fatal ASSERT macros cannot be used in a
    // destructor.
    ~ComparePageTest() override { EXPECT_EQ(checks.warnings, std::vector<std::string>{}); }

    // The cursor is fetched through the service, so the call is recorded: "getBestResults" stands
    // first in the calls unless a test clears them. The compare rows must be in the service before
    // this, because the page queries them while the cursor is being set.
    void setBestResults(std::vector<FixtureRow<ResultColumns>> rows) {
        service.results = std::move(rows);
        results.setCursor(makeCursorPtr(service.getBestResults()));
    }

    template <typename T>
    T* child(const char* name) {
        // Finds a descendant of any depth by its object name and type. The result is null when
        // either does not match, and most callers use it without a check.
        return page.findChild<T*>(QString::fromLatin1(name));
    }
    // Looks at direct children only, so compare rows nested deeper in the panel are not taken for
    // the own row. value(0) gives null instead of failing when there is none.
    CompareWidget* ownRow() {
        return child<QWidget>("compareListPanel")
            ->findChildren<CompareWidget*>(QString(), Qt::FindDirectChildrenOnly)
            .value(0);
    }
    int shownRows() { return child<ScrollWidget>("compareScrollWidget")->count(); }
    std::vector<TestWidget*> testRows() {
        std::vector<TestWidget*> rows;
        for (auto* row : child<QWidget>("testListWidget")->findChildren<TestWidget*>()) {
            rows.push_back(row);
        }
        return rows;
    }
    // The pointers belong to the list as it is now. Tests ask again before each click instead of
    // keeping them across a change.
    std::vector<CompareWidget*> deviceRows() {
        std::vector<CompareWidget*> rows;
        for (auto* row : child<QWidget>("compareScrollWidget")->findChildren<CompareWidget*>()) {
            rows.push_back(row);
        }
        return rows;
    }
    QString ownText(const char* label) { return ownRow()->findChild<QLabel*>(QString::fromLatin1(label))->text(); }

    // Scrolls the compare list to its end once the layout has found its height.
    void scrollToEnd() {
        // The page has to be shown for the layout to give the scroll bar its range.
        page.show();
        QScrollBar* bar = child<ScrollWidget>("compareScrollWidget")->findChild<QScrollArea*>()->verticalScrollBar();
        // After an earlier call the bar already stands at its old end. Waiting until value and
        // maximum differ makes sure that the added rows have been laid out; otherwise setValue
        // would change nothing and no further page would be asked for. A failed wait leaves only
        // this helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0 && bar->value() != bar->maximum(); }, 20000));
        bar->setValue(bar->maximum());
    }

    // The order of these members matters. They are destroyed in reverse, so the page goes first,
    // while the service and models it points to still exist, and the models go before the checks
    // that watch them.
    ModelWarnings checks;
    ScriptedBenchmarkService service;
    CursorListModel results;
    CursorListModel compare;
    CursorListModel duel;
    QtUI::ComparePage page;
};

TEST_F(ComparePageTest, StartsWithTheOwnRowAndTheDuelHidden) {
    EXPECT_EQ(child<QLabel>("sectionTitleLabel")->text(), QStringLiteral("Compare"));
    EXPECT_EQ(child<QLineEdit>("searchLineEdit")->placeholderText(), QStringLiteral("Search"));
    // isVisibleTo tells whether the panel would show if the page did. The page is not shown in
    // this test, so isVisible would be false for every part of it.
    EXPECT_FALSE(child<QWidget>("duelPanel")->isVisibleTo(&page));
    ASSERT_NE(ownRow(), nullptr);
    EXPECT_EQ(ownText("deviceNameLabel"), QStringLiteral("Your Device"));
    EXPECT_EQ(ownText("scoreLabel"), QStringLiteral("N/A"));
}

TEST_F(ComparePageTest, NoBestResultsQueryNothing) {
    // The service has rows to give, so a query sent by mistake would show both in the call count
    // and in the list.
    service.compareResults = compareRows(3);
    setBestResults({});
    EXPECT_TRUE(testRows().empty());
    EXPECT_EQ(service.count("getCompareResults"), 0u);
    EXPECT_EQ(shownRows(), 0);
    EXPECT_EQ(ownText("deviceNameLabel"), QStringLiteral("Your Device"));
    EXPECT_EQ(ownText("scoreLabel"), QStringLiteral("N/A"));
}

// Clearing the history leaves no test with a result: the own row and the compare list must not
// keep showing the cleared score and the rows of a test that is no longer listed.
TEST_F(ComparePageTest, ClearedResultsEmptyTheOwnRowAndTheList) {
    service.compareResults = compareRows(3);
    setBestResults({bestResult("gl_cascade", 1234.56, 59.96)});
    ASSERT_EQ(shownRows(), 3);
    ASSERT_EQ(ownText("scoreLabel"), QStringLiteral("1234.6"));

    // Clearing does not remove the row: the test stays in the best results with a score of 0 and
    // "Results_NA". The page has to recognise this as no result, not just handle an empty model.
    auto cleared = bestResult("gl_cascade", 0, 0);
    cleared.cells[3] = text("Results_NA");
    cleared.cells[4] = text("");
    setBestResults({cleared});
    EXPECT_TRUE(testRows().empty());
    EXPECT_EQ(ownText("deviceNameLabel"), QStringLiteral("Your Device"));
    EXPECT_EQ(ownText("scoreLabel"), QStringLiteral("N/A"));
    EXPECT_FALSE(ownRow()->findChild<QLabel*>(QStringLiteral("fpsLabel"))->isVisibleTo(ownRow()));
    EXPECT_EQ(shownRows(), 0);
    EXPECT_EQ(service.count("getCompareResults"), 1u) << "nothing is asked for the cleared list";
}

TEST_F(ComparePageTest, FirstTestIsSelectedAndFillsTheOwnRow) {
    service.compareResults = compareRows(3);
    setBestResults({bestResult("gl_cascade", 1234.56, 59.96), bestResult("vk_cascade", 800, 30)});
    ASSERT_EQ(testRows().size(), 2u);
    EXPECT_TRUE(testRows()[0]->isSelected());
    // The recorded call ends with the search text, so an empty search leaves a space after the
    // test name. Only the selected test is queried, not vk_cascade.
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"getBestResults", "getCompareResults gl_cascade "}));
    EXPECT_EQ(ownText("deviceNameLabel"), QStringLiteral("Own Card"));
    EXPECT_EQ(ownText("scoreLabel"), QStringLiteral("1234.6"));
    EXPECT_EQ(ownText("metricLabel"), QStringLiteral("Frames"));
    EXPECT_EQ(ownText("fpsLabel"), QStringLiteral("(60.0 FPS)"));
    // 1234.56 / 2000 is about 0.617. The ratio uses the full score, not the 1234.6 shown in the
    // label.
    EXPECT_DOUBLE_EQ(ownRow()->barRatio(), 1234.56 / 2000.0) << "measured against the top row";
    const auto rows = deviceRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("manufacturerLabel"))->text(), QStringLiteral("OpenGL"));
    EXPECT_DOUBLE_EQ(rows[2]->barRatio(), 1980.0 / 2000.0);
    EXPECT_TRUE(child<QWidget>("testListWidget")->isVisibleTo(&page));
}

// A best-results row without a result of the own device ("Results_NA", score 0) is
// not listed, and the first test with a result is the one selected.
TEST_F(ComparePageTest, ListsOnlyTestsWithAResult) {
    service.compareResults = compareRows(3);
    // Two kinds of row without a result: one never run, one failed. The first stands at the top of
    // the model, so selecting model row 0 would pick a test that is not listed.
    auto none = bestResult("gl_none", 0, 0);
    none.cells[3] = text("Results_NA");
    none.cells[4] = text("");
    auto failed = bestResult("gl_failed", 0, 0);
    failed.cells[3] = text("STATUS_FAILED");
    setBestResults({none, bestResult("gl_cascade", 1000, 60), failed, bestResult("vk_cascade", 900, 50)});
    const auto rows = testRows();
    ASSERT_EQ(rows.size(), 2u);
    // The listed widgets keep the index of their model row, here rows 1 and 3, although they stand
    // at places 0 and 1 in the list.
    EXPECT_EQ(rows[0]->modelIndex().data(Qt::DisplayRole).toString(), QStringLiteral("gl_cascade"));
    EXPECT_EQ(rows[1]->modelIndex().data(Qt::DisplayRole).toString(), QStringLiteral("vk_cascade"));
    EXPECT_TRUE(rows[0]->isSelected());
    EXPECT_EQ(service.count("getCompareResults gl_none"), 0u);
    EXPECT_EQ(service.count("getCompareResults gl_cascade "), 1u);
}

TEST_F(ComparePageTest, CompareListGrowsByPagesAsItScrolls) {
    // Sixty rows make pages of 25, 25 and 10, so the third page is a short one.
    service.compareResults = compareRows(60);
    setBestResults({bestResult("gl_cascade", 1000, 60), bestResult("vk_cascade", 900, 50)});
    EXPECT_EQ(shownRows(), 25);
    scrollToEnd();
    EXPECT_EQ(shownRows(), 50);
    scrollToEnd();
    EXPECT_EQ(shownRows(), 60);
    scrollToEnd();
    EXPECT_EQ(shownRows(), 60) << "nothing more to add";

    // No device name contains an "x", yet a full page is expected: the scripted service returns
    // the same 60 rows for any search. The drop to 25 therefore comes from the paging starting
    // over, not from fewer matches.
    QTest::keyClicks(child<QLineEdit>("searchLineEdit"), QStringLiteral("x"));
    EXPECT_EQ(shownRows(), 25) << "a new search starts again";
    // Grows the list again, so that the return to 25 on the change of test can be seen.
    scrollToEnd();
    EXPECT_EQ(shownRows(), 50);
    testRows()[1]->select();
    EXPECT_EQ(shownRows(), 25) << "a new test starts again";
}

TEST_F(ComparePageTest, SearchQueriesOnEveryEditAndStaysAcrossTests) {
    service.compareResults = compareRows(3);
    setBestResults({bestResult("gl_cascade", 1000, 60), bestResult("vk_cascade", 900, 50)});
    // Drops the calls made while the page was filled, so that the whole list of calls can be
    // compared.
    service.clearCalls();
    auto* search = child<QLineEdit>("searchLineEdit");
    QTest::keyClicks(search, QStringLiteral("llvm"));
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"getCompareResults gl_cascade l",
                                                          "getCompareResults gl_cascade ll",
                                                          "getCompareResults gl_cascade llv",
                                                          "getCompareResults gl_cascade llvm"}));
    service.clearCalls();
    // Text set from code is not an edit by the user and must send no query. The next setText puts
    // "llvm" back in the same way, for the change of test below to pick up.
    search->setText(QStringLiteral("set from code"));
    EXPECT_EQ(service.count("getCompareResults"), 0u);
    search->setText(QStringLiteral("llvm"));

    testRows()[1]->select();
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"getCompareResults vk_cascade llvm"}));
    service.clearCalls();
    QTest::keyClicks(search, QStringLiteral("%_"));
    EXPECT_EQ(service.calls().back(), "getCompareResults vk_cascade llvm%_") << "wildcards go unchanged";
    // Selecting all and deleting empties the field through key events, which count as an edit and
    // so send a query.
    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(search, Qt::Key_Delete);
    EXPECT_EQ(service.calls().back(), "getCompareResults vk_cascade ") << "an empty search lists all";
}

TEST_F(ComparePageTest, OwnBarAgainstTheReference) {
    service.compareResults = compareRows(2);
    setBestResults({bestResult("gl_cascade", 3000, 60), bestResult("vk_cascade", 1000, 50)});
    EXPECT_GT(ownRow()->barRatio(), 1.0);
    ownRow()->resize(600, 75);
    const QImage image = ownRow()->grab().toImage();
    // On a scaled screen the image has more pixels than the widget, so the x position of 590 out
    // of 600 is scaled to the image's width. Its place near the right end shows that the bar, at a
    // ratio of 1.5, reaches across the row.
    EXPECT_EQ(image.pixelColor(image.width() * 590 / 600, 1), QColor(QStringLiteral("#d4eaf9")))
        << "an own score above all fills the row";

    // The change takes effect only with the next query, which selecting the second test sends. The
    // reference stays at 2000 from the first test, so the own 1000 gives half a bar.
    service.compareResults.clear();
    testRows()[1]->select();
    EXPECT_EQ(shownRows(), 0);
    EXPECT_EQ(ownRow()->referenceScore(), 2000.0) << "a test without compare rows keeps the last reference";
    EXPECT_DOUBLE_EQ(ownRow()->barRatio(), 0.5);
}

// In the smallest main window (1000 x 600 less the menu) the duel rows must fit the duel panel's
// view: both scores, the other device's on the right included, stay in sight.
TEST_F(ComparePageTest, DuelRowsFitThePanelInTheSmallestWindow) {
    service.compareResults = compareRows(3);
    // Enough rows for the list's scroll bar to take its part of the panel.
    for (int i = 0; i < 6; ++i) {
        service.duelResults.push_back(duelRow("gl_cascade", 35.42, 38.74 + i, 11.8, 12.9));
    }
    // A row where only the other device has a result, to cover the layout with one side missing.
    service.duelResults.push_back(duelRow("vk_cascade", -1, 2500));
    setBestResults({bestResult("gl_cascade", 35.42, 11.8)});
    page.resize(1000, 520);
    page.show();
    QTest::mouseClick(deviceRows()[1], Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return child<QWidget>("duelScrollWidget")->findChildren<DuelWidget*>().size() == 7; }));
    ui_testing::settle();
    // The width is taken from the viewport, which excludes the scroll bar. Measured against the
    // whole scroll area, a label partly under the bar would still pass.
    QWidget* view = child<ScrollWidget>("duelScrollWidget")->findChild<QScrollArea*>()->viewport();
    const auto duels = child<QWidget>("duelScrollWidget")->findChildren<DuelWidget*>();
    ASSERT_EQ(duels.size(), 7);
    for (DuelWidget* duel : duels) {
        for (const char* name : {"otherScoreLabel", "indicatorLabelRight", "yourScoreLabel"}) {
            auto* part = duel->findChild<QLabel*>(QString::fromLatin1(name));
            // Skips labels that the row itself hides, but still checks rows that are merely
            // scrolled out of sight.
            if (part->isVisibleTo(duel)) {
                // QRect's right edge is the last pixel inside it, so "less than the width" means
                // that the whole label is in view.
                EXPECT_LT(part->mapTo(view, part->rect().topRight()).x(), view->width()) << name;
            }
        }
    }
}

TEST_F(ComparePageTest, DeviceClickOpensTheDuelAndCloseBringsTheTestsBack) {
    service.compareResults = compareRows(3);
    service.duelResults = {duelRow("gl_cascade", 1000, 1040), duelRow("vk_cascade", 1100, 1000)};
    setBestResults({bestResult("gl_cascade", 1000, 60), bestResult("vk_cascade", 900, 50)});
    // The checks below use isVisible, which needs the page itself to be shown.
    page.show();
    service.clearCalls();
    QTest::mouseClick(deviceRows()[1], Qt::LeftButton);
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"getDuelResults OpenGL own OpenGL Device 2"}));
    EXPECT_TRUE(child<QWidget>("duelPanel")->isVisible());
    EXPECT_FALSE(child<QWidget>("testListWidget")->isVisible());
    EXPECT_EQ(child<QWidget>("duelScrollWidget")->findChildren<DuelWidget*>().size(), 2);

    // The other device scores 2500 against 1000, so the lead of x2.50 appears on its side, the
    // right. The rates also show the rounding to one decimal, 60.12 becoming 60.1.
    service.duelResults = {duelRow("gl_cascade", 1000, 2500, 60.12, 150)};
    QTest::mouseClick(deviceRows()[2], Qt::LeftButton);
    EXPECT_EQ(service.calls().back(), "getDuelResults OpenGL own OpenGL Device 3");
    const auto duels = child<QWidget>("duelScrollWidget")->findChildren<DuelWidget*>();
    ASSERT_EQ(duels.size(), 1) << "the duel list is replaced";
    EXPECT_EQ(duels[0]->findChild<QLabel*>(QStringLiteral("indicatorLabelRight"))->text(), QStringLiteral("x2.50"));
    // Both sides' frame rates show.
    EXPECT_TRUE(duels[0]->findChild<QLabel*>(QStringLiteral("yourFpsLabel"))->isVisibleTo(duels[0]));
    EXPECT_TRUE(duels[0]->findChild<QLabel*>(QStringLiteral("otherFpsLabel"))->isVisibleTo(duels[0]));
    EXPECT_EQ(duels[0]->findChild<QLabel*>(QStringLiteral("yourFpsLabel"))->text(), QStringLiteral("(60.1 FPS)"));
    EXPECT_EQ(duels[0]->findChild<QLabel*>(QStringLiteral("otherFpsLabel"))->text(), QStringLiteral("(150.0 FPS)"));

    // Only the own score is given. Both rates default to -1 and reach the row as null, so the own
    // rate label must be hidden too, although that side has a result.
    service.duelResults = {duelRow("gl_cascade", 1000, -1)};
    QTest::mouseClick(deviceRows()[1], Qt::LeftButton);
    const auto oneSided = child<QWidget>("duelScrollWidget")->findChildren<DuelWidget*>();
    ASSERT_EQ(oneSided.size(), 1);
    EXPECT_FALSE(oneSided[0]->findChild<QLabel*>(QStringLiteral("yourFpsLabel"))->isVisibleTo(oneSided[0]));
    EXPECT_FALSE(oneSided[0]->findChild<QLabel*>(QStringLiteral("otherMetricLabel"))->isVisibleTo(oneSided[0]))
        << "a side without a result shows no unit";

    // Sets the best results again while the duel is open. For a moment the test list and the duel
    // panel are both visible; closing the duel then has to hide the panel and keep the list.
    setBestResults({bestResult("vk_cascade", 900, 50)});
    EXPECT_TRUE(child<QWidget>("testListWidget")->isVisible()) << "new best results bring the tests back";
    EXPECT_TRUE(child<QWidget>("duelPanel")->isVisible());

    child<QPushButton>("duelSectionCloseButton")->click();
    EXPECT_FALSE(child<QWidget>("duelPanel")->isVisible());
    EXPECT_TRUE(child<QWidget>("testListWidget")->isVisible());
}

} // namespace
