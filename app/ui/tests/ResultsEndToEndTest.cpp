// The results tab after a real run: the main window over the real service, a real community
// service on loopback, the encrypted results database in temporary folders and the probe test
// library installed as vtrl_5 in a temporary plug-in folder. After the run the tab lists the best
// results and the sessions newest first, the newest selected; a result opens its detail page; a new window and
// service over the same folders list the same sessions. Clearing the history in the settings empties the tab.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

#include <ui/ResultsHistoryItemWidget.h>
#include <ui/SelectableScrollWidget.h>
#include <ui/TestWidget.h>
#include <ui/testing/ModalWatcher.h>
#include <ui/testing/ReferenceImage.h>
#include <ui/testing/WindowCapture.h>

#include "ProgramFixture.h"

namespace {

class ResultsEndToEndTest : public ui_e2e::ProgramFixture {
protected:
    void SetUp() override { install(PROBE_PLUGIN); }

    SelectableScrollWidget* history() const { return part<SelectableScrollWidget>("resultsHistoryScrollWidget"); }
    ResultsHistoryItemWidget* historyRow(int row) const {
        return qobject_cast<ResultsHistoryItemWidget*>(history()->itemAt(row));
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
    void runOnce(int sessionsAfter) {
        service->setAllTestsSelection();
        service->setTestSelection("gl_5_high", true);
        service->runSelectedTests();
        const bool ended = QTest::qWaitFor(
            [this, sessionsAfter] {
                return window->isVisible() && part("resultsPage")->isVisible() &&
                       history()->count() == sessionsAfter + 1 && historyRow(1) != nullptr && historyRow(1)->isSelected();
            },
            120000);
        if (!ended) {
            ui_testing::captureWindow(window.get(), QStringLiteral("results_e2e_run_failed.png"));
            QWidget* modal = QApplication::activeModalWidget();
            FAIL() << "the run ends on the results tab with its session listed and selected; results page shown "
                   << part("resultsPage")->isVisible() << ", " << history()->count() << " rows, modal window "
                   << (modal ? modal->windowTitle().toStdString() : "none");
        }
    }
    QImage resultsShot() {
        QTest::qWait(300);  // the picture only: the program's thread and the X server finish the screen
        QWidget* page = part("resultsPage");
        return ui_testing::captureWindow(window.get()).copy(QRect(page->mapTo(window.get(), QPoint(0, 0)), page->size()));
    }
};

TEST_F(ResultsEndToEndTest, RunsAreListedNewestFirstOpenTheirDetailAndStayAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(openProgram());
    for (int run = 1; run <= 2; ++run) {
        ASSERT_NO_FATAL_FAILURE(runOnce(run)) << "run " << run;
    }
    const QStringList sessions = historyTexts();
    ASSERT_EQ(sessions.size(), 3);
    EXPECT_EQ(sessions[0], QStringLiteral("Best results"));
    EXPECT_GT(sessions[1], sessions[2]) << "newest first";
    ASSERT_TRUE(QTest::qWaitFor([this] { return part("resultsPage")->findChild<TestWidget*>() != nullptr; }, 10000));
    const QImage before = resultsShot();
    before.save(QStringLiteral("results_e2e_before.png"));

    TestWidget* result = part("resultsPage")->findChild<TestWidget*>();
    click(result->findChild<QWidget*>(QStringLiteral("onscreenResultWidget")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return part("diagramPanel")->isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return part("diagramPanel")->findChildren<QLabel*>().size() > 2; }, 10000))
        << "the result's value lines arrive";
    EXPECT_FALSE(part<QLabel>("resultNameLabel")->text().isEmpty());
    ui_testing::captureWindow(window.get(), QStringLiteral("results_e2e_detail.png"));
    click(part("closeButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return history()->isVisible(); }, 10000));

    closeProgram();
    ASSERT_NO_FATAL_FAILURE(openProgram());
    click(part("resultsButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return part("resultsPage")->isVisible() && history()->count() == 3; }, 30000));
    EXPECT_EQ(historyTexts(), sessions) << "the same sessions after a restart";
    // The list can still be rebuilt by late data after the restart, which drops a selection made
    // before it; select again until the tab settles.
    QImage after;
    const bool settled = QTest::qWaitFor(
        [&] {
            // A rebuild may be under way: its rows are not there yet.
            ResultsHistoryItemWidget* newest = historyRow(1);
            if (newest == nullptr) {
                return false;
            }
            if (!newest->isSelected()) {
                click(newest);
            }
            if (!newest->isSelected() || part("resultsPage")->findChild<TestWidget*>() == nullptr) {
                return false;
            }
            after = resultsShot();
            return ui_testing::differingShare(before, after) <= 0.002;
        },
        30000);
    after.save(QStringLiteral("results_e2e_after.png"));
    EXPECT_TRUE(settled) << "the tab looks as it did before the restart";
}

TEST_F(ResultsEndToEndTest, ClearingTheHistoryInTheSettingsEmptiesTheResultsTab) {
    ASSERT_NO_FATAL_FAILURE(openProgram());
    ASSERT_NO_FATAL_FAILURE(runOnce(1));
    ASSERT_TRUE(QTest::qWaitFor([this] { return part("resultsPage")->findChild<TestWidget*>() != nullptr; }, 10000));

    click(part("settingsButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return part("optionsPage")->isVisible(); }, 10000));
    auto title = std::make_shared<QString>();
    ui_testing::onNextModal([title](QWidget* box) {
        *title = box->windowTitle();
        box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
    });
    click(part("clearResultHistoryButton"));
    ASSERT_TRUE(QTest::qWaitFor([title] { return !title->isEmpty(); }, 10000)) << "the confirmation box";
    EXPECT_EQ(*title, QStringLiteral("Clear History"));

    click(part("resultsButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return part("resultsPage")->isVisible() && history()->count() <= 1; }, 30000))
        << "only the best-results row is left, now " << history()->count() << " rows";
    EXPECT_EQ(historyTexts(), QStringList{QStringLiteral("Best results")});
    EXPECT_TRUE(QTest::qWaitFor([this] { return part("resultsPage")->findChild<TestWidget*>() == nullptr; }, 10000))
        << "no result is shown";

    closeProgram();
    ASSERT_NO_FATAL_FAILURE(openProgram());
    click(part("resultsButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return part("resultsPage")->isVisible(); }, 30000));
    ASSERT_NO_FATAL_FAILURE(waitForTheCommandThread());
    EXPECT_LE(history()->count(), 1) << "the history stays empty after a restart";
}

} // namespace
