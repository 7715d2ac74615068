// The compare and information tabs after a real run: the main window over the real service and
// community service, the probe as vtrl_5, and a comparison database of other devices' top
// results written by the test where the synchronisation would put it. Driven with xdotool on the
// program's own X server; screenshots of each state are left in the working folder.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include <ui/CompareWidget.h>
#include <sysinfo/SystemInfoGatewayImpl.h>
#include <ui/DuelWidget.h>
#include <ui/InfoWidget.h>
#include <ui/ScrollWidget.h>

#include "ProgramFixture.h"

namespace {

constexpr int kDevices = 60;
constexpr int kLlvmDevices = 3;

// Devices "Card 1".. with falling scores for the high OpenGL scene, the last few named after the
// software renderer; each also has a normal-scene result, for the duel.
bool writeCompareDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        return false;
    }
    std::string sql =
        "BEGIN;"
        "CREATE TABLE device (_id INTEGER PRIMARY KEY, name TEXT, image TEXT, form_factor TEXT);"
        "CREATE TABLE result (_id INTEGER PRIMARY KEY, device_id INTEGER, score DOUBLE, fps DOUBLE, api TEXT,"
        " test_base TEXT, variant TEXT, sub_type TEXT);";
    for (int i = 1; i <= kDevices; ++i) {
        const std::string id = std::to_string(i);
        const std::string name = i > kDevices - kLlvmDevices ? "llvmpipe " + id : "Card " + id;
        sql += "INSERT INTO device VALUES (" + id + ", '" + name + "', 'card.png', 'desktop');";
        sql += "INSERT INTO result VALUES (" + id + ", " + id + ", " + std::to_string(6000 - i * 50) + ", " +
               std::to_string(100.0 - i) + ", 'gl', '5_high', 'on', '');";
        sql += "INSERT INTO result VALUES (" + std::to_string(1000 + i) + ", " + id + ", " +
               std::to_string(9000 - i * 50) + ", 150.0, 'gl', '5_normal', 'on', '');";
    }
    sql += "COMMIT;";
    const bool written = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return written;
}

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}
QStringList pointAt(QWidget* target) {
    const QPoint centre = target->mapToGlobal(target->rect().center());
    return {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())};
}
bool clickOn(QWidget* target) {
    return xdotool(pointAt(target) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

class CompareEndToEndTest : public ui_e2e::ProgramFixture {
protected:
    void SetUp() override {
        install(PROBE_PLUGIN);
        if (IsSkipped()) {
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "xdotool is not installed";
        }
        ASSERT_TRUE(writeCompareDatabase(folder.path() + "/sync/compare/top-results.sqlite"));
        ASSERT_NO_FATAL_FAILURE(openProgram());
        // One stored result of the high scene.
        service->setAllTestsSelection();
        service->setTestSelection("gl_5_high", true);
        service->runSelectedTests();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isVisible() && part("resultsPage")->isVisible(); },
                                    120000))
            << "the run ends on the results tab";
    }

    QWidget* compareList() const { return part("compareScrollWidget"); }
    int shownRows() const { return part<ScrollWidget>("compareScrollWidget")->count(); }
    // The bars' device names and scores, top to bottom.
    std::vector<std::pair<QString, QString>> bars() const {
        std::vector<CompareWidget*> rows;
        for (auto* row : compareList()->findChildren<CompareWidget*>()) {
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end(), [](CompareWidget* a, CompareWidget* b) { return a->y() < b->y(); });
        std::vector<std::pair<QString, QString>> texts;
        for (CompareWidget* row : rows) {
            const auto labels = row->findChildren<QLabel*>();
            QString title;
            QString score;
            for (QLabel* label : labels) {
                if (label->objectName() == QLatin1String("deviceNameLabel")) {
                    title = label->text();
                } else if (label->objectName() == QLatin1String("scoreLabel")) {
                    score = label->text();
                }
            }
            texts.emplace_back(title, score);
        }
        return texts;
    }
};

TEST_F(CompareEndToEndTest, BarsPageSearchAndDuel) {
    click(part("compareButton"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return compareList()->isVisible() && shownRows() == 25; }, 30000))
        << "the first 25 bars, now " << shownRows();
    QTest::qWait(300);  // the picture only: the program's thread and the X server finish the screen
    ui_testing::captureWindow(window.get(), QStringLiteral("compare_e2e_list.png"));
    const auto first = bars();
    ASSERT_EQ(first.size(), 25u);
    EXPECT_EQ(first.front().first, QStringLiteral("Card 1")) << "highest first";
    EXPECT_EQ(first.front().second, QStringLiteral("5950.0"));
    EXPECT_EQ(first.back().first, QStringLiteral("Card 25"));

    // Wheel steps down the list until the next pages come in.
    for (int expected : {50, kDevices}) {
        const int before = shownRows();
        for (int step = 0; step < 300 && shownRows() == before; ++step) {
            ASSERT_TRUE(xdotool(pointAt(compareList()) + QStringList{QStringLiteral("click"), QStringLiteral("5")}));
            QTest::qWait(10);  // the X server's time to deliver the notch
        }
        EXPECT_EQ(shownRows(), expected);
    }
    ui_testing::captureWindow(window.get(), QStringLiteral("compare_e2e_scrolled.png"));

    const std::size_t queriesBefore = logged("Dispatching getCompareResults");
    ASSERT_TRUE(clickOn(part<QLineEdit>("searchLineEdit")));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("llvm")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return logged("Dispatching getCompareResults") == queriesBefore + 4; }, 10000))
        << "one query per key";
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownRows() == kLlvmDevices; }, 10000)) << shownRows() << " bars";
    QTest::qWait(300);  // the picture only: the program's thread and the X server finish the screen
    ui_testing::captureWindow(window.get(), QStringLiteral("compare_e2e_search.png"));
    for (const auto& [name, score] : bars()) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("llvmpipe"))) << name.toStdString();
    }

    // A device opens the duel with its results against this machine's.
    auto rows = compareList()->findChildren<CompareWidget*>();
    ASSERT_FALSE(rows.isEmpty());
    ASSERT_TRUE(clickOn(rows.front()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return part("duelPanel")->isVisible(); }, 10000));
    // This machine's high scene (the probe's 100) against the device's 3100.
    QStringList leads;
    const bool led = QTest::qWaitFor(
        [&] {
            leads.clear();
            for (auto* duel : part("duelPanel")->findChildren<DuelWidget*>()) {
                for (const char* name : {"indicatorLabelLeft", "indicatorLabelRight"}) {
                    auto* lead = duel->findChild<QLabel*>(QString::fromLatin1(name));
                    if (lead->isVisible()) {
                        leads << lead->text();
                    }
                }
            }
            return leads.contains(QStringLiteral("x31.00"));
        },
        10000);
    EXPECT_TRUE(led) << leads.join(QLatin1Char(' ')).toStdString();
    QTest::qWait(300);  // the picture only: the program's thread and the X server finish the screen
    ui_testing::captureWindow(window.get(), QStringLiteral("compare_e2e_duel.png"));
    ASSERT_TRUE(clickOn(part("duelSectionCloseButton")));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !part("duelPanel")->isVisible(); }, 5000));
    EXPECT_TRUE(part("testListWidget")->isVisible());
}

// The information tab over this machine's own description, as the program collects it.
class InfoEndToEndTest : public ui_e2e::ProgramFixture {
protected:
    void SetUp() override {
        install(PROBE_PLUGIN);
        if (IsSkipped()) {
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "xdotool is not installed";
        }
        makeSystemInfo = [] { return std::make_unique<SystemInfoGatewayImpl>(); };
        ASSERT_NO_FATAL_FAILURE(openProgram());
    }
};

TEST_F(InfoEndToEndTest, ItemsOfThisMachineOpenAndCloseTheirAttributes) {
    click(part("infoButton"));
    auto* list = part<ScrollWidget>("systemInfoScrollWidget");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->count() >= 6; }, 30000))
        << list->count() << " items";
    // The list is rebuilt when later descriptions arrive (the selector's restart collects again,
    // the server answers): the test goes on once it has been quiet for 8 s, and looks the rows up
    // anew at each step.
    QPointer<QWidget> first = list->itemAt(0);
    for (int quiet = 0, waited = 0; quiet < 8000 && waited < 120000; quiet += 50, waited += 50) {
        QTest::qWait(50);  // the program's own thread and server rebuild the list in their time
        if (first.isNull()) {
            first = list->itemAt(0);
            quiet = 0;
        }
    }
    ui_testing::captureWindow(window.get(), QStringLiteral("info_e2e_list.png"));
    QStringList titles;
    QStringList withoutIcon;
    int firstEnabled = -1;
    for (int i = 0; i < list->count(); ++i) {
        auto* item = qobject_cast<InfoWidget*>(list->itemAt(i));
        if (item == nullptr) {
            continue;
        }
        const QString title = item->findChild<QLabel*>(QStringLiteral("titleLabel"))->text();
        titles << title;
        if (item->findChild<QLabel*>(QStringLiteral("titleIcon"))->pixmap(Qt::ReturnByValue).isNull()) {
            withoutIcon << title;
        }
        if (firstEnabled < 0 && item->isEnabled()) {
            firstEnabled = i;
        }
    }
    const QString shown = titles.join(QStringLiteral(", "));
    // This machine under its X server: the device, its system, the virtual screen, the processor,
    // memory, the OpenGL, Vulkan and OpenCL devices and the features, each as the dictionary
    // names it. It has no graphics adapter of its own (no display controller on its bus), so no
    // "GPU" item: llvmpipe shows as the OpenGL and Vulkan devices.
    for (const char* expected : {"Device", "Operating system", "Display", "CPU", "Memory", "OpenCL device", "OpenGL",
                                 "Vulkan device", "Features"}) {
        EXPECT_TRUE(titles.contains(QLatin1String(expected))) << expected << " missing from " << shown.toStdString();
    }
    EXPECT_FALSE(titles.contains(QStringLiteral("gl"))) << "a raw title key";
    EXPECT_TRUE(withoutIcon.isEmpty()) << "without an icon: " << withoutIcon.join(QStringLiteral(", ")).toStdString();
    const auto textOf = [&](const char* title, const char* label) {
        for (int i = 0; i < list->count(); ++i) {
            auto* item = qobject_cast<InfoWidget*>(list->itemAt(i));
            if (item && item->findChild<QLabel*>(QStringLiteral("titleLabel"))->text() == QLatin1String(title)) {
                return item->findChild<QLabel*>(QLatin1String(label))->text();
            }
        }
        return QString();
    };
    // The test's X server: one screen of 1920 x 1080 without a monitor description.
    EXPECT_EQ(textOf("Display", "majorLabel"), QStringLiteral("Generic PnP Display"));
    EXPECT_EQ(textOf("Display", "minorLabel"), QStringLiteral("1920x1080"));
    ASSERT_GE(firstEnabled, 0);
    const auto itemPanel = [&] {
        auto* item = qobject_cast<InfoWidget*>(list->itemAt(firstEnabled));
        return item ? item->findChild<QWidget*>(QStringLiteral("infoPanel")) : nullptr;
    };

    // Clicks the row until the attributes are shown or hidden. A later description can rebuild the
    // list at any moment: a click whose row went is repeated on the new row, and where the rebuild
    // itself moved the panel, it is first clicked back, so that the last change is always the
    // click's own on a row that stayed. A click on a row that stayed must change the panel.
    const auto clickTo = [&](bool visible) {
        for (int attempt = 0; attempt < 6; ++attempt) {
            const bool target = attempt > 0 && part("detailPanel")->isVisible() == visible ? !visible : visible;
            QPointer<QWidget> row = itemPanel();
            if (row.isNull()) {
                return false;
            }
            // Past the double-click interval, so that each click is one of its own.
            QTest::qWait(QApplication::doubleClickInterval() + 200);
            if (row.isNull()) {
                continue;  // a rebuild took the row while waiting: the next attempt takes the new one
            }
            if (!clickOn(row)) {
                return false;
            }
            const bool reached =
                QTest::qWaitFor([&] { return part("detailPanel")->isVisible() == target; }, 5000);
            if (!row.isNull()) {
                if (!reached) {
                    ADD_FAILURE() << "a click on a row that stayed changed nothing";
                    return false;
                }
                if (target == visible) {
                    return true;
                }
            }
        }
        return false;
    };
    ASSERT_TRUE(clickTo(true)) << "the attributes open";
    QTest::qWait(300);  // the picture only: the program's thread and the X server finish the screen
    ui_testing::captureWindow(window.get(), QStringLiteral("info_e2e_attributes.png"));
    EXPECT_TRUE(clickTo(false)) << "and close again";
    ui_testing::captureWindow(window.get(), QStringLiteral("info_e2e_closed.png"));
}

} // namespace
