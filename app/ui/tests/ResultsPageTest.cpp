// The results page over fixture sessions, results and details from a scripted service: the
// history list, choosing a history row, the three views and their switches.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QScrollBar>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>

#include <ui/CursorListModel.h>
#include <ui/DescriptionWidget.h>
#include <ui/ItemScrollWidget.h>
#include <ui/ResultDetailPage.h>
#include <ui/ResultsHistoryItemWidget.h>
#include <ui/ResultsPage.h>
#include <ui/SelectableScrollWidget.h>
#include <ui/TestWidget.h>
#include <ui/testing/FixtureCursor.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>

namespace {

using ui_testing::integer;
using ui_testing::null;
using ui_testing::real;
using ui_testing::text;
using SessionRow = ui_testing::FixtureRow<ui_testing::SessionColumns>;
using ResultRow = ui_testing::FixtureRow<ui_testing::ResultColumns>;
using DetailRow = ui_testing::FixtureRow<ui_testing::DetailColumns>;

// Checks how a history selection steers the result list and how clicks switch between the views.
// Rows reach the page by two paths: sessions are put straight into their model by attach(), while
// choosing a history row makes the page ask the scripted service, whose recorded calls show the
// session id used. The fixture reads the page back through object names and the result list's
// model, and view() reduces panel visibility to one word. Select-newest has to be requested before
// the sessions model is set, as it acts when the list is built.
SessionRow bestResultsRow() {
    return SessionRow{{integer(-1), text("BestResults"), text("")}};
}
SessionRow sessionRow(std::int64_t id, const std::string& when) {
    return SessionRow{{integer(id), text(when), text("Card")}};
}
// Builds the other cells from the title: "gl_trex" gets the description key "gl_trex_desc" and the
// picture ":/gl_trex.png". A major text of "Results_NA" marks a test without a result.
ResultRow resultRow(std::int64_t id, const std::string& title, const std::string& group, const std::string& major,
                    const std::string& minor = "fps") {
    ResultRow row;
    row.cells = {integer(id), text(title), text(title + "_desc"), text(major), text(minor), text(":/" + title + ".png"),
                 text(title), text(group)};
    // The cells above cover the first eight columns; the rest get empty text so that the row has a
    // cell for each column.
    row.cells.resize(ui_testing::ResultColumns::names.size(), text(""));
    return row;
}

// Replaces the model's rows by giving it a new cursor; on a model the page already uses, this is
// what sets off a rebuild. A braced row list gives the compiler nothing to deduce Columns from, so
// such calls name it.
template <typename Columns>
void attach(CursorListModel& model, std::vector<ui_testing::FixtureRow<Columns>> rows) {
    auto cursor = ui_testing::makeFixtureCursor<Columns>(std::move(rows));
    model.setCursor(makeCursorPtr(cursor->takeSelfReference()));
}

class ResultsPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui_testing::loadEnglish({{QStringLiteral("BestResults"), QStringLiteral("Best results")},
                                 {QStringLiteral("Results_NA"), QStringLiteral("N/A")},
                                 {QStringLiteral("TabResults"), QStringLiteral("Results")},
                                 {QStringLiteral("Close"), QStringLiteral("Close")},
                                 {QStringLiteral("gl_manhattan"), QStringLiteral("Manhattan")},
                                 {QStringLiteral("STATUS_CANCELLED"), QStringLiteral("Cancelled")},
                                 {QStringLiteral("STATUS_FAILED"), QStringLiteral("Failed")},
                                 {QStringLiteral("SessionEmpty"), QStringLiteral("No results")}});
    }
    void SetUp() override {
        // One result with a value and two without, in the groups High and Low, so that a test can
        // tell hidden rows from shown ones and see a group disappear along with its last test.
        service.results = {resultRow(7, "gl_manhattan", "High", "61.5"), resultRow(8, "gl_trex", "High", "Results_NA", ""),
                           resultRow(9, "gl_alu", "Low", "Results_NA", "")};
        service.resultDetails = {DetailRow{{integer(0), text("gl_manhattan"), real(61.5), text("fps")}},
                                 DetailRow{{integer(1), text("chart"), null(), null()}}};
        page = std::make_unique<QtUI::ResultsPage>();
        page->resize(1200, 600);
        page->setBenchmarkService(&service);
        page->setResultsModel(&results);
        page->setResultDetailsModel(&details);
        // Created after the results model is set, so that it watches the list's model through the
        // changes a test makes. Fatal mode aborts the run at the first broken model rule instead
        // of recording a failure.
        proxyTester = std::make_unique<QAbstractItemModelTester>(
            resultList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // The tester watches a model of the page's list, so it ends before the page. The page ends
    // before its source models lose their cursors, so that it does not rebuild on the way out.
    void TearDown() override {
        proxyTester.reset();
        page.reset();
        for (CursorListModel* model : {&sessions, &results, &details}) {
            model->setCursor(nullptr);
        }
    }

    // The rows are in the model before the page receives it, so the first history list is built
    // from a filled model. A test that wants select-newest calls setSelectNewest() before this.
    void showHistory(std::vector<SessionRow> rows) {
        attach(sessions, std::move(rows));
        page->setSessionsModel(&sessions);
    }
    template <typename T = QWidget>
    T* part(const char* name) const {
        return page->findChild<T*>(QString::fromLatin1(name));
    }
    SelectableScrollWidget* history() const { return part<SelectableScrollWidget>("resultsHistoryScrollWidget"); }
    ItemScrollWidget* resultList() const { return part<ItemScrollWidget>("resultsScrollWidget"); }
    // Gives null when the item is not a history row; historyTexts() skips such items.
    ResultsHistoryItemWidget* historyRow(int i) const {
        return qobject_cast<ResultsHistoryItemWidget*>(history()->itemAt(i));
    }
    QStringList historyTexts() const {
        QStringList texts;
        for (int i = 0; i < history()->count(); ++i) {
            if (auto* row = historyRow(i)) {
                texts << row->findChild<QLabel*>(QStringLiteral("majorLabel"))->text();
            }
        }
        return texts;
    }
    // The title keys of the result list's test rows, in order.
    QStringList resultTitles() const {
        // Reads the model rather than the widgets. Group headers are rows of the same flat model
        // and are told apart by GroupRowRole. The texts are the raw keys, so "gl_manhattan" comes
        // back untranslated.
        QStringList titles;
        QAbstractItemModel* proxy = resultList()->model();
        for (int row = 0; row < proxy->rowCount(); ++row) {
            const QModelIndex index = proxy->index(row, 0);
            if (!index.data(GroupRowRole).toBool()) {
                titles << index.data(Qt::DisplayRole).toString();
            }
        }
        return titles;
    }
    // The index belongs to the list's current rows, so it has to be looked up again after a
    // rebuild. An unknown title gives an invalid index.
    QModelIndex resultIndex(const QString& title) const {
        QAbstractItemModel* proxy = resultList()->model();
        for (int row = 0; row < proxy->rowCount(); ++row) {
            const QModelIndex index = proxy->index(row, 0);
            if (!index.data(GroupRowRole).toBool() && index.data(Qt::DisplayRole).toString() == title) {
                return index;
            }
        }
        return {};
    }
    // Which of the views shows: "history", "description" or "detail".
    std::string view() const {
        // isVisibleTo(page) tells whether a panel would show if the page did, so the answer does
        // not depend on the page itself being on screen.
        const bool results = part("resultsPanel")->isVisibleTo(page.get());
        const bool list = history()->isVisibleTo(page.get());
        const bool description = part("descriptionPanel")->isVisibleTo(page.get());
        const bool detail = part("diagramPanel")->isVisibleTo(page.get());
        EXPECT_FALSE(part("subresultsPanel")->isVisibleTo(page.get()));
        if (results && list && !description && !detail) {
            return "history";
        }
        if (results && !list && description && !detail) {
            return "description";
        }
        if (!results && !description && detail) {
            return "detail";
        }
        // A combination that belongs to no view gets a word of its own, which makes the caller's
        // comparison fail and print it.
        return "mixed";
    }

    ui_testing::ScriptedBenchmarkService service;
    CursorListModel sessions;
    CursorListModel results;
    CursorListModel details;
    std::unique_ptr<QtUI::ResultsPage> page;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
};

TEST_F(ResultsPageTest, AnEmptyHistoryShowsOnlyTheBestResultsRowWithNotAvailableResults) {
    service.results = {resultRow(8, "gl_trex", "High", "Results_NA", ""), resultRow(9, "gl_alu", "Low", "Results_NA", "")};
    // No session gets selected in this test, so the page does not ask the service for results;
    // they are attached by hand.
    attach(results, service.results);
    page->setSelectNewest();
    showHistory({bestResultsRow()});
    EXPECT_EQ(historyTexts(), QStringList{QStringLiteral("Best results")});
    EXPECT_FALSE(historyRow(0)->isSelected()) << "with only the best row, select-newest selects nothing";
    EXPECT_EQ(service.count("getResultForSession"), 0u);
    EXPECT_EQ(resultTitles(), (QStringList{QStringLiteral("gl_trex"), QStringLiteral("gl_alu")}));
    for (int i = 0; i < resultList()->count(); ++i) {
        if (auto* row = qobject_cast<TestWidget*>(resultList()->itemAt(i))) {
            EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("onscreenMajorLabel"))->text(), QStringLiteral("N/A"));
        }
    }

    // Select-newest was cleared: a later rebuild with sessions selects nothing either.
    attach<ui_testing::SessionColumns>(sessions, {bestResultsRow(), sessionRow(5, "2026-12-15 14:02:11")});
    EXPECT_EQ(historyTexts().size(), 2);
    EXPECT_FALSE(historyRow(1)->isSelected());
}

TEST_F(ResultsPageTest, HistoryRowsAreBoldAndSelectNewestPicksTheFirstSession) {
    // Newest means row 1: row 0 is the best-results entry, and the sessions follow in the order
    // the model gives them.
    page->setSelectNewest();
    showHistory({bestResultsRow(), sessionRow(5, "2026-12-15 14:02:11"), sessionRow(4, "2026-12-14 09:30:00")});
    EXPECT_EQ(historyTexts(), (QStringList{QStringLiteral("Best results"), QStringLiteral("2026-12-15 14:02:11"),
                                           QStringLiteral("2026-12-14 09:30:00")}));
    EXPECT_TRUE(historyRow(1)->isSelected());
    EXPECT_EQ(service.calls().back(), "getResultForSession 5");
    auto* major = historyRow(0)->findChild<QLabel*>(QStringLiteral("majorLabel"));
    EXPECT_TRUE(major->styleSheet().contains(QLatin1String("font-weight: bold")));
    EXPECT_FALSE(historyRow(0)->findChild<QLabel*>(QStringLiteral("minorLabel"))->isVisibleTo(historyRow(0)))
        << "a session has no second line";
    EXPECT_EQ(major->alignment(), Qt::AlignVCenter);
}

// A session that went wrong reads so on its second line; a good one keeps one line.
TEST_F(ResultsPageTest, HistoryRowsMarkCancelledFailedAndEmptySessions) {
    // The mark goes into the fourth cell, which sessionRow() leaves out. The id also ends the
    // time, so id 4 reads 14:02:14.
    const auto marked = [](std::int64_t id, const char* mark) {
        return SessionRow{{integer(id), text("2026-12-15 14:02:1" + std::to_string(id)), text("Card"), text(mark)}};
    };
    showHistory({bestResultsRow(), marked(4, "STATUS_CANCELLED"), marked(3, "STATUS_FAILED"), marked(2, "SessionEmpty"),
                 marked(1, "")});
    // Pairs of history row and expected second line; null means that the line is hidden. Row 1 is
    // session 4, marked STATUS_CANCELLED, which the dictionary turns into "Cancelled".
    const std::pair<int, const char*> expected[] = {{1, "Cancelled"}, {2, "Failed"}, {3, "No results"}, {4, nullptr}};
    for (const auto& [row, mark] : expected) {
        auto* minor = historyRow(row)->findChild<QLabel*>(QStringLiteral("minorLabel"));
        EXPECT_EQ(minor->isVisibleTo(historyRow(row)), mark != nullptr) << row;
        if (mark) {
            EXPECT_EQ(minor->text(), QString::fromLatin1(mark)) << row;
        }
    }
}

TEST_F(ResultsPageTest, ARebuildEmitsNoCurrentItemChanged) {
    showHistory({bestResultsRow(), sessionRow(5, "a"), sessionRow(4, "b")});
    historyRow(2)->select();
    // The spy stores the signal's argument as a QVariant, which needs the pointer type to be
    // registered first.
    qRegisterMetaType<SelectableWidget*>();
    QSignalSpy changes(history(), &SelectableScrollWidget::currentItemChanged);
    ASSERT_TRUE(changes.isValid());
    // Taken after the selection above, which itself caused a query, so that a later difference can
    // come from the rebuild alone.
    const std::size_t queriesBefore = service.count("getResultForSession");
    // Session 6 arrives on top and pushes the selected session 4 from row 2 to row 3.
    attach<ui_testing::SessionColumns>(sessions, {bestResultsRow(), sessionRow(6, "c"), sessionRow(5, "a"), sessionRow(4, "b")});
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(historyTexts().size(), 4);
    EXPECT_EQ(service.count("getResultForSession"), queriesBefore) << "the results list keeps its cursor";
    historyRow(1)->select();
    EXPECT_EQ(changes.count(), 1) << "a selection after the rebuild is reported";
}

TEST_F(ResultsPageTest, ALongHistoryMakesItsRowsAsTheListIsScrolled) {
    std::vector<SessionRow> rows{bestResultsRow()};
    // Session i sits at row i + 1 with id 1000 - i, so the ids fall from 1000 to 501 and the list
    // has 501 rows together with the best-results row.
    for (int i = 0; i < 500; ++i) {
        rows.push_back(sessionRow(1000 - i, "session " + std::to_string(i)));
    }
    page->setSelectNewest();
    showHistory(rows);
    page->show();
    QApplication::processEvents();
    const int first = history()->count();
    EXPECT_GE(first, 20) << "enough rows to fill the list";
    EXPECT_LT(first, 501);
    EXPECT_TRUE(historyRow(1)->isSelected());
    QScrollBar* bar = nullptr;
    for (QScrollBar* each : history()->findChildren<QScrollBar*>()) {
        bar = each->orientation() == Qt::Vertical ? each : bar;
    }
    ASSERT_NE(bar, nullptr);
    // Reaching the bottom makes the list add rows, which raises the bar's maximum, so it is read
    // afresh on each turn. The limit of 100 turns ends the loop with a failed count instead of a
    // hang.
    for (int turn = 0; turn < 100 && history()->count() < 501; ++turn) {
        QApplication::processEvents();
        bar->setValue(bar->maximum());
    }
    ASSERT_EQ(history()->count(), 501);
    const QStringList texts = historyTexts();
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(texts[i + 1], QStringLiteral("session %1").arg(i)) << "model order";
    }
    // Row 500 is session 499, whose id is 1000 - 499 = 501; a row made late must still carry its
    // own id.
    auto* last = historyRow(500);
    last->select();
    EXPECT_EQ(service.calls().back(), "getResultForSession 501");
}

TEST_F(ResultsPageTest, ASessionHidesTestsWithoutResultsAndTheBestRowShowsThemAll) {
    showHistory({bestResultsRow(), sessionRow(5, "a")});
    historyRow(1)->select();
    EXPECT_EQ(service.calls().back(), "getResultForSession 5");
    // The scripted results are the same for both selections, so the difference comes from the row
    // chosen. The group Low held gl_alu alone, so its header goes too.
    EXPECT_EQ(resultTitles(), QStringList{QStringLiteral("gl_manhattan")});
    EXPECT_EQ(resultList()->model()->rowCount(), 2) << "one group header and its one test";

    historyRow(0)->select();
    EXPECT_EQ(service.calls().back(), "getResultForSession -1");
    EXPECT_EQ(resultTitles(), (QStringList{QStringLiteral("gl_manhattan"), QStringLiteral("gl_trex"),
                                           QStringLiteral("gl_alu")}));
}

TEST_F(ResultsPageTest, AResultOpensItsDetailPageAndCloseReturnsToTheHistory) {
    showHistory({bestResultsRow()});
    historyRow(0)->select();
    page->show();
    ASSERT_EQ(view(), "history");
    page->onResultClicked(resultIndex(QStringLiteral("gl_manhattan")));
    EXPECT_EQ(view(), "detail");
    EXPECT_EQ(service.count("getResultDetails 7"), 1u);
    // The 7 in the chart request shows that the detail page had its new result id before its rows
    // arrived; with the id set later, the request would not carry it.
    EXPECT_EQ(service.calls().back(), "getChart 7 1") << "rows that are there at once ask for the clicked result's chart";
    EXPECT_EQ(part<QLabel>("resultNameLabel")->text(), QStringLiteral("Manhattan"));
    EXPECT_EQ(part<ResultDetailPage>("diagramPanel")->findChildren<QLabel*>().size(), 3)
        << "title, name and one value line";
    part<QPushButton>("closeButton")->click();
    EXPECT_EQ(view(), "history");
}

TEST_F(ResultsPageTest, TheSameDescriptionTwiceGoesBackToTheHistory) {
    showHistory({bestResultsRow()});
    historyRow(0)->select();
    page->show();
    const QModelIndex trex = resultIndex(QStringLiteral("gl_trex"));
    page->onDescriptionClicked(trex);
    EXPECT_EQ(view(), "description");
    EXPECT_EQ(part<QLabel>("descriptionTitleLabel")->text(), QStringLiteral("gl_trex"));
    // The list's picture ":/gl_trex.png" becomes ":/gl_trex_full.png" on the description panel.
    EXPECT_TRUE(part<QLabel>("testPictureLabel")->styleSheet().contains(QLatin1String(":/gl_trex_full.png")));
    page->onDescriptionClicked(resultIndex(QStringLiteral("gl_manhattan")));
    EXPECT_EQ(view(), "description") << "another result's description replaces it";
    EXPECT_EQ(part<QLabel>("descriptionTitleLabel")->text(), QStringLiteral("Manhattan"));
    // The same result as the one open, so this call closes the panel; the next one finds nothing
    // open and opens it again.
    page->onDescriptionClicked(resultIndex(QStringLiteral("gl_manhattan")));
    EXPECT_EQ(view(), "history");
    page->onDescriptionClicked(resultIndex(QStringLiteral("gl_manhattan")));
    EXPECT_EQ(view(), "description") << "after closing, the same description opens again";
}

TEST_F(ResultsPageTest, ShowingThePageAgainResetsTheView) {
    showHistory({bestResultsRow()});
    historyRow(0)->select();
    page->show();
    page->onResultClicked(resultIndex(QStringLiteral("gl_manhattan")));
    ASSERT_EQ(view(), "detail");
    page->hide();
    page->show();
    EXPECT_EQ(view(), "history");

    page->onDescriptionClicked(resultIndex(QStringLiteral("gl_trex")));
    ASSERT_EQ(view(), "description");
    page->hide();
    page->show();
    EXPECT_EQ(view(), "history");
}

TEST_F(ResultsPageTest, TextsFollowTheDictionary) {
    // No sessions model is set and the page is not shown: these texts are already in place after
    // SetUp().
    EXPECT_EQ(part<QLabel>("sectionTitleLabel")->text(), QStringLiteral("Results"));
    EXPECT_EQ(part<QPushButton>("subresultsCloseButton")->text(), QStringLiteral("Close"));
    EXPECT_EQ(part<QLabel>("titleLabel")->text(), QStringLiteral("Results"));
    EXPECT_EQ(part<QPushButton>("descriptionCloseButton")->text(), QStringLiteral("Close"));
}

} // namespace
