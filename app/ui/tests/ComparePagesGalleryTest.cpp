// The compare and information tabs on a real X server, driven with xdotool like a user and
// compared with their checked-in screenshots. The same program runs at scale 1 and, built with
// GalleryScaleTwo.cpp, at QT_SCALE_FACTOR=2; references carry the scale in their names.
//
// VANTREL_UPDATE_REFERENCES=1 rewrites the references instead of comparing.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QTest>

#include <string>
#include <vector>

#include <lookgen/Pictures.h>
#include <ui/CompareWidget.h>
#include <ui/ComparePage.h>
#include <ui/CursorListModel.h>
#include <ui/DuelWidget.h>
#include <ui/InfoDetailWidget.h>
#include <ui/InfoPage.h>
#include <ui/InfoWidget.h>
#include <ui/ScrollWidget.h>
#include <ui/testing/ReferenceImage.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>
#include <ui/testing/WindowCapture.h>

namespace {

using namespace ui_testing;

// Reads the ratio from qApp, so it can be called only once the application object exists. The
// rounded number goes both into the reference names and into the expected picture size.
int scale() {
    return qRound(qApp->devicePixelRatio());
}

// The main window's content size at scale 1; at scale 2 what fits the 1920 x 1080 screen.
QSize pageSize() {
    // Logical pixels: at scale 2 a page of 940 x 520 covers 1880 x 1040 native ones, which leaves
    // 40 spare each way on the screen.
    return scale() > 1 ? QSize(940, 520) : QSize(1180, 640);
}

// Runs xdotool with the arguments; true when it succeeded.
bool xdotool(const QStringList& arguments) {
    // Blocks until the tool exits, and Qt handles no events meanwhile. True therefore means that
    // the X server got the input, not that a widget has reacted; callers follow up with qWait or
    // qWaitFor. A tool that cannot be started gives a negative code and so false.
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The X server's pointer over the centre of `part`, in native pixels.
QStringList pointAt(QWidget* part) {
    // mapToGlobal answers in logical pixels while xdotool counts native ones. At ratio 2 a centre
    // at (470, 260) becomes (940, 520); without the factor the pointer would land on another
    // widget.
    const QPoint native = part->mapToGlobal(part->rect().center()) * part->devicePixelRatioF();
    return {QStringLiteral("mousemove"), QString::number(native.x()), QString::number(native.y())};
}

bool click(QWidget* part) {
    // Both commands go into one xdotool run, so the pointer has moved before button 1, the left
    // one, is pressed.
    return xdotool(pointAt(part) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

// The name and the scale form the file name: "compare_list" at scale 2 becomes
// compare_list_x2.png. Failures here are EXPECTs, so a differing picture is reported and the test
// still goes on to its later steps.
void expectReference(QWidget* page, const char* name) {
    const QString file = QStringLiteral("%1_x%2.png").arg(QString::fromLatin1(name)).arg(scale());
    const QImage shot = captureWindow(page, file);
    // The shot is in native pixels: 1180 x 640 at scale 1 and 1880 x 1040 at scale 2.
    EXPECT_EQ(shot.size(), pageSize() * scale()) << name;
    const QString problem = matchReference(shot, QDir(QStringLiteral(VANTREL_UI_REFERENCE_DIR)).filePath(file));
    EXPECT_TRUE(problem.isEmpty()) << name << ": " << problem.toStdString() << "; the shot is in the build folder";
}

// Builds the icon from two renderings, at 1 and at 2, so that QIcon has a match for either scale
// the program runs at. A name that lookgen does not list falls through to a null icon.
QIcon infoIcon(const char* name) {
    for (const lookgen::Picture& picture : lookgen::infoIcons()) {
        if (picture.name == QLatin1String(name)) {
            QIcon icon;
            icon.addPixmap(QPixmap::fromImage(lookgen::render(picture, 1)));
            icon.addPixmap(QPixmap::fromImage(lookgen::render(picture, 2)));
            return icon;
        }
    }
    return {};
}

// The values must stand in the order of ResultColumns. The test name doubles as a dictionary key,
// and with "_desc" added it names the description: gl_cascade needs gl_cascade_desc in
// loadEnglish.
FixtureRow<ResultColumns> bestResult(const char* test, double score, double fps) {
    return {{integer(1), text(test), text(std::string(test) + "_desc"), text(""), text(""), text(":/logo.png"),
             text(test), text("high"), null(), null(), text("OK"), real(score), text("Frames"), real(fps),
             text("fps"), text("Workstation Card 9000")}};
}

// Each row belongs to the gl_cascade test, and the one score fills two neighbouring columns.
FixtureRow<CompareColumns> compareRow(int id, const std::string& device, const char* api, double score, double fps) {
    return {{integer(id), text(device), text(":/device.png"), text(api), text("gl_cascade"), real(score), real(score),
             text("Frames"), real(fps), text("fps")}};
}

// A score of -1 stands for a side without a result, as in the gl_drive row of CompareGallery.
FixtureRow<DuelColumns> duelRow(const char* test, double own, double other) {
    return {{integer(1), text(test), text(":/logo.png"), text("Frames"), real(own), real(other), null(), null()}};
}

class ComparePagesGalleryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The keys are the raw names that the fixture rows carry, such as gl_lake or cpu. A new
        // test or information item in the rows needs its entry here, or the screenshots will not
        // show its English text.
        loadEnglish({
            {QStringLiteral("Results_NA"), QStringLiteral("N/A")},
            {QStringLiteral("YourDevice"), QStringLiteral("Your Device")},
            {QStringLiteral("TabCompare"), QStringLiteral("Compare")},
            {QStringLiteral("TabInfo"), QStringLiteral("Info")},
            {QStringLiteral("TabGlInfo"), QStringLiteral("OpenGL Information")},
            {QStringLiteral("Close"), QStringLiteral("Close")},
            {QStringLiteral("Search"), QStringLiteral("Search")},
            {QStringLiteral("gl_cascade"), QStringLiteral("Cascade High")},
            {QStringLiteral("gl_cascade_desc"), QStringLiteral("The canyon scene at full quality.")},
            {QStringLiteral("vk_cascade"), QStringLiteral("Cascade Vulkan")},
            {QStringLiteral("vk_cascade_desc"), QStringLiteral("The canyon scene on Vulkan.")},
            {QStringLiteral("gl_lake"), QStringLiteral("Lake Low")},
            {QStringLiteral("gl_lake_desc"), QStringLiteral("A calm lake at low settings.")},
            {QStringLiteral("gl_drive"), QStringLiteral("Drive Offscreen")},
            {QStringLiteral("gl_drive_desc"), QStringLiteral("A night drive rendered off screen.")},
            {QStringLiteral("device"), QStringLiteral("Device")},
            {QStringLiteral("os"), QStringLiteral("Operating system")},
            {QStringLiteral("cpu"), QStringLiteral("CPU")},
            {QStringLiteral("gpu"), QStringLiteral("GPU")},
            {QStringLiteral("ram"), QStringLiteral("Memory")},
            {QStringLiteral("features"), QStringLiteral("Features")},
        });
    }
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, but a fixture's constructor runs
        // earlier: CompareGallery has already built and shown its page by then.
        if (!onXcb()) {
            GTEST_SKIP() << "needs the xcb platform";
        }
    }
};

class CompareGallery : public ComparePagesGalleryTest {
protected:
    CompareGallery() {
        // Sixty rows fill two pages of 25 and a last one of 10. They fall from Card 6000 with 4200
        // points to Card 3050 with 925.5, and rows 2, 5, 8 and so on are Vulkan.
        for (int i = 0; i < 60; ++i) {
            const bool isVulkan = i % 3 == 1;
            service.compareResults.push_back(compareRow(i + 1, "Card " + std::to_string(6000 - i * 50),
                                                        isVulkan ? "Vulkan" : "OpenGL", 4200.0 - i * 55.5,
                                                        70.0 - i * 0.5));
        }
        service.results = {bestResult("gl_cascade", 2500.25, 41.7), bestResult("vk_cascade", 2600, 43.2),
                           bestResult("gl_lake", 9100, 151.6), bestResult("gl_drive", 1200, 20)};
        // One row for each kind of outcome: 2500 against 2550 is 2 % apart and a draw, 2600
        // against 2200 is an own lead of 18.18 %, 22750 against 9100 is a lead of x2.50 for the
        // other device, and -1 leaves the last row without a comparison.
        service.duelResults = {duelRow("gl_cascade", 2500, 2550), duelRow("vk_cascade", 2600, 2200),
                               duelRow("gl_lake", 9100, 22750), duelRow("gl_drive", 1200, -1)};
        page.setFixedSize(pageSize());
        page.setBenchmarkService(&service);
        page.setResultModel(&results);
        page.setCompareModel(&compare);
        page.setDuelModel(&duel);
        // Comes after the rows are scripted, because getBestResults answers from them, and after
        // the page has its models, so the page must pick up rows that arrive later. The compare
        // and duel models get no cursor here.
        results.setCursor(makeCursorPtr(service.getBestResults()));
        page.show();
    }
    // Counts the rows loaded into the list so far, not those in view, so it grows as further pages
    // come in.
    int shownRows() { return page.findChild<ScrollWidget*>(QStringLiteral("compareScrollWidget"))->count(); }
    // findChildren lists siblings in child order, which the test relies on when it takes index 1
    // for the second search result.
    std::vector<CompareWidget*> deviceRows() {
        std::vector<CompareWidget*> rows;
        for (auto* row : page.findChild<QWidget*>(QStringLiteral("compareScrollWidget"))->findChildren<CompareWidget*>()) {
            rows.push_back(row);
        }
        return rows;
    }

    // The page is given pointers to the service and the models. Members are destroyed in reverse
    // order, so the page has to stay declared last to go before the objects it points to.
    ScriptedBenchmarkService service;
    CursorListModel results;
    CursorListModel compare;
    CursorListModel duel;
    QtUI::ComparePage page;
};

// One continuous session: paging, search, duel and closing each start from the state the step
// before left behind, so the steps cannot be reordered.
TEST_F(CompareGallery, BarsScrollSearchAndDuel) {
    expectReference(&page, "compare_list");
    EXPECT_EQ(shownRows(), 25);

    // Wheel steps down the list until the next page comes in.
    auto* list = page.findChild<QWidget*>(QStringLiteral("compareScrollWidget"));
    for (int expected : {50, 60}) {
        const int before = shownRows();
        // Stops at the first notch that brings in rows, so each round measures a single page. The
        // limit of 200 lets a list that never grows fail at the check below instead of looping
        // forever.
        for (int step = 0; step < 200 && shownRows() == before; ++step) {
            // X reports a wheel notch downwards as a click of button 5.
            ASSERT_TRUE(xdotool(pointAt(list) + QStringList{QStringLiteral("click"), QStringLiteral("5")}));
            QTest::qWait(10);  // the X server's time to deliver the notch
        }
        EXPECT_EQ(shownRows(), expected);
    }

    // Drops the calls that paging made, so that the list compared below holds only those of the
    // search. The new rows must be in place before the first key, since each keystroke queries the
    // service again.
    service.clearCalls();
    service.compareResults = {compareRow(1, "llvmpipe (LLVM 15.0.6, 256 bits)", "OpenGL", 310.4, 5.2),
                              compareRow(2, "llvmpipe (LLVM 15.0.6, 256 bits)", "Vulkan", 295.0, 4.9)};
    // The click gives the field the keyboard focus; xdotool types into whatever holds it.
    ASSERT_TRUE(click(page.findChild<QLineEdit*>(QStringLiteral("searchLineEdit"))));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                         QStringLiteral("llvm")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.count("getCompareResults") == 4; }, 5000));
    // No keystroke is skipped or merged: four letters give four queries, each with the text typed
    // so far.
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"getCompareResults gl_cascade l",
                                                          "getCompareResults gl_cascade ll",
                                                          "getCompareResults gl_cascade llv",
                                                          "getCompareResults gl_cascade llvm"}));
    EXPECT_EQ(shownRows(), 2);
    expectReference(&page, "compare_search");

    // Index 1 is the Vulkan row, and the expected call names Vulkan for the own device as well as
    // for the clicked one.
    ASSERT_TRUE(click(deviceRows()[1]));
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.count("getDuelResults") == 1; }, 5000));
    EXPECT_EQ(service.calls().back(), "getDuelResults Vulkan own Vulkan llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("duelPanel"))->isVisible());
    expectReference(&page, "compare_duel");

    ASSERT_TRUE(click(page.findChild<QWidget*>(QStringLiteral("duelSectionCloseButton"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.findChild<QWidget*>(QStringLiteral("duelPanel"))->isVisible(); },
                                5000));
    EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("testListWidget"))->isVisible());
}

TEST_F(CompareGallery, RetinaPicturesAtScaleTwo) {
    const QString loupe = page.findChild<QLabel*>(QStringLiteral("loupeLabel"))->styleSheet();
    // Comparing the two booleans checks both directions: the retina picture must be named at scale
    // 2 and must be absent at scale 1.
    EXPECT_EQ(loupe.contains(QStringLiteral("retina_loupe.png")), scale() > 1) << loupe.toStdString();
    // This item is never shown, so its arrow's sheet has to be set by the constructor already.
    InfoWidget item(QStringLiteral("cpu"), QIcon(), QStringLiteral("x"), QString());
    const QString arrow = item.findChild<QLabel*>(QStringLiteral("openArrowLabel"))->styleSheet();
    EXPECT_EQ(arrow.contains(QStringLiteral("retina_arrow.png")), scale() > 1) << arrow.toStdString();
}

// The title is a dictionary key, while major and minor are plain texts of which either may be
// empty.
FixtureRow<SystemInfoColumns> infoItem(int id, const char* title, const char* icon, const char* major,
                                       const char* minor, bool enabled, const char* attributesJson) {
    return {{integer(id), text(title), text(icon), text(major), text(minor), integer(enabled ? 1 : 0),
             text(attributesJson), text("")}};
}

// The service names icon files; the gallery hands the page lookgen's information icons instead.
class IconModel : public CursorListModel {
public:
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DecorationRole) {
            // The base model supplies the icon's name under IconTextRole, and only the decoration
            // is replaced. The temporary byte array lives until infoIcon returns, which is long
            // enough because the resulting icon keeps no pointer to the name.
            return infoIcon(CursorListModel::data(index, IconTextRole).toString().toLatin1().constData());
        }
        return CursorListModel::data(index, role);
    }
};

TEST_F(ComparePagesGalleryTest, InfoItemsAndTheirAttributes) {
    ScriptedBenchmarkService service;
    IconModel items;
    service.systemInfoItems = {
        infoItem(1, "device", "device", "Workstation", "Morvane Tower", true, "{}"),
        infoItem(2, "os", "windows", "Debian GNU/Linux 12", "Kernel 6.1", true, "{}"),
        infoItem(3, "cpu", "cpu", "8 cores", "3.2 GHz", true, "{}"),
        infoItem(4, "gpu", "gpu", "llvmpipe (LLVM 15.0.6, 256 bits)", "", true, "{}"),
        infoItem(5, "ram", "ram", "23 GB", "", false, ""),
        infoItem(6, "features", "features", "", "", false, "{\"f\":1}"),
    };
    // The first two attributes carry a text as their value, the others an integer 1 or 0, so the
    // detail picture covers both kinds.
    service.systemInfoAttributes = {
        {{integer(1), text("GL_VENDOR"), text("Mesa")}},         {{integer(2), text("GL_VERSION"), text("4.5")}},
        {{integer(3), text("Compute"), integer(1)}},             {{integer(4), text("Tessellation"), integer(1)}},
        {{integer(5), text("Ray tracing"), integer(0)}},         {{integer(6), text("Geometry"), integer(1)}},
    };
    QtUI::InfoPage page;
    page.setFixedSize(pageSize());
    page.setBenchmarkService(&service);
    page.setSystemInfoModel(&items);
    items.setCursor(makeCursorPtr(service.getSystemInfoItems()));
    page.show();
    expectReference(&page, "info_list");

    auto* list = page.findChild<ScrollWidget*>(QStringLiteral("systemInfoScrollWidget"));
    // Index 2 is the third row, the one with id 3, which is why the click must ask for
    // getSystemInfoAttributes 3. Another widget type at that place gives null and ends the test at
    // the assertion.
    auto* cpu = qobject_cast<InfoWidget*>(list->itemAt(2));
    ASSERT_NE(cpu, nullptr);
    service.clearCalls();
    ASSERT_TRUE(click(cpu->findChild<QWidget*>(QStringLiteral("infoPanel"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.findChild<QWidget*>(QStringLiteral("detailPanel"))->isVisible(); },
                                5000));
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"getSystemInfoAttributes 3"}));
    expectReference(&page, "info_detail");

    // A second click on the same item closes the details again.
    ASSERT_TRUE(click(cpu->findChild<QWidget*>(QStringLiteral("infoPanel"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.findChild<QWidget*>(QStringLiteral("detailPanel"))->isVisible(); },
                                5000));
    expectReference(&page, "info_closed");
}

} // namespace
