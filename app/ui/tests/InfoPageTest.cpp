// The information page over a scripted service: item rows, feature marks, clicks and the detail
// panel; the items model under Qt's model checks.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include <ui/CursorListModel.h>
#include <ui/Dictionary.h>
#include <ui/InfoDetailWidget.h>
#include <ui/InfoPage.h>
#include <ui/InfoWidget.h>
#include <ui/ScrollWidget.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>
#include <ui/testing/WindowCapture.h>

#include "ModelWarnings.h"

namespace {

using namespace ui_testing;

// The values stand in the column order of SystemInfoColumns, so their order here is part of the
// contract. The title is a dictionary key: "cpu" shows as "CPU", while "ram", which has no entry
// in infoTexts(), shows as itself. The enabled flag is stored as 1 or 0, and each row gets the
// same icon and an empty last column.
FixtureRow<SystemInfoColumns> item(int id, const char* title, const char* major, const char* minor, bool enabled,
                                   const char* attributesJson) {
    return {{integer(id), text(title), text(":/cpu.png"), text(major), text(minor), integer(enabled ? 1 : 0),
             text(attributesJson), text("")}};
}

// The value is passed ready-made, so one list can mix integer(), real() and text() values, as a
// service's answer does.
FixtureRow<AttributeColumns> attribute(int id, const char* key, CursorValue value) {
    return {{integer(id), text(key), value}};
}

// Built on the first call and shared by reference afterwards; a test that needs another text
// copies the map and changes the copy. Some keys differ from the attribute names: widthPixels is
// looked up as "res/x", xDpi as "dpi/x" and isRemovable as "is/removable".
const std::map<QString, QString>& infoTexts() {
    static const std::map<QString, QString> entries = {
        {QStringLiteral("TabInfo"), QStringLiteral("Info")},
        {QStringLiteral("Close"), QStringLiteral("Close")},
        {QStringLiteral("TabGlInfo"), QStringLiteral("OpenGL Information")},
        {QStringLiteral("TabClInfo"), QStringLiteral("OpenCL Information")},
        {QStringLiteral("cpu"), QStringLiteral("CPU")},
        {QStringLiteral("features"), QStringLiteral("Features")},
        {QStringLiteral("feature_1"), QStringLiteral("Feature one")},
        {QStringLiteral("res/x"), QStringLiteral("Width (pixels)")},
        {QStringLiteral("size"), QStringLiteral("Size")},
        {QStringLiteral("diagonal"), QStringLiteral("Diagonal")},
        {QStringLiteral("dpi/x"), QStringLiteral("Horizontal DPI")},
        {QStringLiteral("frequency"), QStringLiteral("Maximum clock")},
        {QStringLiteral("is/removable"), QStringLiteral("Removable")},
        {QStringLiteral("Unknown"), QStringLiteral("Unknown")},
        {QStringLiteral("No"), QStringLiteral("No")},
        {QStringLiteral("vendor"), QStringLiteral("Vendor")},
    };
    return entries;
}

// Each test gets its own page, model and scripted service. SetUp() connects them, setItems() feeds
// rows through the model and shows the page, and the tests then act through drag() and read the
// result through row() and part(). TearDown() adds the model check to every test.
class InfoPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The page is already constructed when SetUp() runs, so the texts are loaded first and
        // localize() then makes it take them. The model is watched before the page receives it, so
        // that warnings from the first use on are collected.
        loadEnglish(infoTexts());
        page.localize();
        checks.watch(&items);
        page.setBenchmarkService(&service);
        page.setSystemInfoModel(&items);
        page.resize(1000, 600);
    }

    // Runs after every test body, even one ended by a failed ASSERT, so a breach of the model's
    // rules fails a test whose own expectations hold.
    void TearDown() override { EXPECT_EQ(checks.warnings, std::vector<std::string>{}); }

    // Rows that fetch their attributes on arrival do so while the cursor is being set, so a test
    // must fill service.systemInfoAttributes before it calls this.
    void setItems(std::vector<FixtureRow<SystemInfoColumns>> rows) {
        service.systemInfoItems = std::move(rows);
        items.setCursor(makeCursorPtr(service.getSystemInfoItems()));
        // Drops the calls made while the list was filled. Later checks of calls() and count()
        // therefore see only what happened after this point, such as a single
        // "getSystemInfoAttributes 4" after a click.
        service.clearCalls();
        page.show();
        // Visibility checks, sizes and click positions depend on a window that is really shown, so
        // the helper waits up to five seconds for it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, 5000));
    }
    // Gives null when the entry at this index is not an InfoWidget. Tests call it again after a
    // refresh instead of keeping the pointer, because the list may have other widgets by then.
    InfoWidget* row(int index) {
        return qobject_cast<InfoWidget*>(page.findChild<ScrollWidget*>(QStringLiteral("systemInfoScrollWidget"))
                                             ->itemAt(index));
    }
    template <typename T>
    static T* part(QWidget* widget, const char* name) {
        // The search goes through all levels below the widget, so a label inside a nested panel is
        // found too. It gives null for an unknown name, and most callers use the result unchecked,
        // so renaming an object in the page means changing the names here as well.
        return widget->findChild<T*>(QString::fromLatin1(name));
    }
    // Press and release of the left button at the centres of two parts of the row.
    static void drag(InfoWidget* item, const char* from, const char* to) {
        QWidget* start = part<QWidget>(item, from);
        QWidget* end = part<QWidget>(item, to);
        // Both events go to the row itself, not to the child under the pointer, so the centres are
        // mapped into the row's coordinates. The same part given twice makes a plain click; two
        // different parts make a press that is released elsewhere.
        QTest::mousePress(item, Qt::LeftButton, {}, start->mapTo(item, start->rect().center()));
        QTest::mouseRelease(item, Qt::LeftButton, {}, end->mapTo(item, end->rect().center()));
    }
    // A detail row's text as it reads, without the line-break marks (zero-width spaces) the row adds.
    static QString shownText(QWidget* detail, const char* name) {
        return part<QLabel>(detail, name)->text().remove(QChar(0x200b));
    }
    // isVisible() is true only when the page and every parent between are shown as well, so this
    // has meaning only after setItems() has shown the page.
    bool detailShown() { return page.findChild<QWidget*>(QStringLiteral("detailPanel"))->isVisible(); }
    // Counts the detail rows anywhere below the page, whether they are visible or not, so it tells
    // how many were built rather than whether the panel is open.
    int attributeRows() { return page.findChildren<InfoDetailWidget*>().size(); }

    // Members are destroyed in reverse order: the page goes before the model and the service it
    // was given pointers to. Keep the page declared after both.
    ScriptedBenchmarkService service;
    CursorListModel items;
    QtUI::InfoPage page;
    ModelWarnings checks;
};

TEST_F(InfoPageTest, ItemsShowTheirTextsOrTheirFeatureArea) {
    setItems({item(1, "cpu", "Eight cores", "3.2 GHz", true, "{}"), item(2, "features", "", "", false, ""),
              item(3, "ram", "16 GB", "", false, "")});
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("sectionTitleLabel"))->text(), QStringLiteral("Info"));
    EXPECT_FALSE(detailShown());
    struct Case {
        int row;
        const char* title;
        bool major;
        bool minor;
        bool gadgets;
        bool arrow;
    };
    // Row 0 has both texts and is enabled, so it has the arrow. Row 1 has empty texts and shows
    // the feature area in their place. Row 2 has an empty minor text, which hides that label, and
    // being disabled it has no arrow.
    const Case cases[] = {
        {0, "CPU", true, true, false, true},
        {1, "Features", false, false, true, false},
        {2, "ram", true, false, false, false},
    };
    for (const Case& c : cases) {
        InfoWidget* widget = row(c.row);
        ASSERT_NE(widget, nullptr) << c.row;
        EXPECT_EQ(part<QLabel>(widget, "titleLabel")->text(), QString::fromLatin1(c.title)) << c.row;
        EXPECT_EQ(part<QLabel>(widget, "majorLabel")->isVisible(), c.major) << c.row;
        EXPECT_EQ(part<QLabel>(widget, "minorLabel")->isVisible(), c.minor) << c.row;
        EXPECT_EQ(part<QWidget>(widget, "gadgetWidget")->isVisible(), c.gadgets) << c.row;
        EXPECT_EQ(part<QLabel>(widget, "openArrowLabel")->isVisible(), c.arrow) << c.row;
    }
    EXPECT_EQ(service.count("getSystemInfoAttributes"), 0u) << "no disabled item has attributes";
}

// Beside an open detail the list is narrow: a value longer than its column must not push the
// column line of its row away from the other rows' nor run out of the row.
TEST_F(InfoPageTest, ALongValueKeepsTheColumnsOfTheOtherRows) {
    setItems({item(1, "cpu", "AMD", "Number of cores: 8", true, "{}"),
              item(2, "cpu", "pthread-skylake-avx512-AMD EPYC",
                   "OpenCL 3.0 PoCL HSTR: pthread-x86_64-pc-linux-gnu-skylake-avx512 and more words past the edge",
                   true, "{}")});
    // No detail is opened here; the list is made narrow through the window's width instead. Events
    // are processed after each resize so that the layout has run before positions are read.
    for (const int width : {1000, 640, 480}) {
        SCOPED_TRACE(width);
        page.resize(width, 600);
        QCoreApplication::processEvents();
        InfoWidget* shortRow = row(0);
        InfoWidget* longRow = row(1);
        EXPECT_EQ(part<QWidget>(longRow, "verticalLine")->x(), part<QWidget>(shortRow, "verticalLine")->x());
        QWidget* view = page.findChild<QScrollArea*>()->viewport();
        for (const char* name : {"majorLabel", "minorLabel"}) {
            QWidget* label = part<QWidget>(longRow, name);
            // The x of topRight() is that of the last pixel inside the rectangle, so the
            // comparison is strict: in a view 640 pixels wide the label may end at 639 at most.
            EXPECT_LT(label->mapTo(view, label->rect().topRight()).x(), view->width()) << name;
        }
    }
}

// Every row's icon part is as wide as the widest title needs, so that no title reaches the column
// line, and the lines stay aligned.
TEST_F(InfoPageTest, TitlesKeepClearOfTheColumnLine) {
    // Only the "os" title is long. The "cpu" row would do with far less room, so equal column
    // lines show that its icon part follows the widest title in the list and not its own.
    loadEnglish({{QStringLiteral("cpu"), QStringLiteral("CPU")},
                 {QStringLiteral("os"), QStringLiteral("Operating system and graphics processor")}});
    setItems({item(1, "cpu", "AMD", "", true, "{}"), item(2, "os", "Linux", "", true, "{}")});
    page.resize(1000, 600);
    QCoreApplication::processEvents();
    for (const int index : {0, 1}) {
        QLabel* title = part<QLabel>(row(index), "titleLabel");
        QWidget* line = part<QWidget>(row(index), "verticalLine");
        // The mapped point lies just past the title's right edge, so the difference is the free
        // gap before the line, at least 8 pixels. The next check makes sure that the gap was not
        // won by squeezing the title below the width it asks for.
        EXPECT_GE(line->x() - title->mapTo(row(index), QPoint(title->width(), 0)).x(), 8) << index;
        EXPECT_GE(title->width(), title->sizeHint().width()) << index;
    }
    EXPECT_EQ(part<QWidget>(row(0), "verticalLine")->x(), part<QWidget>(row(1), "verticalLine")->x());
}

// In the smallest window, beside an open detail, a row of four long feature names must not widen
// the list past its view: every row, and the open arrow of every row that has one, stays inside,
// and the features row keeps the column line of the others.
TEST_F(InfoPageTest, FeatureNamesKeepEveryRowInsideTheNarrowList) {
    loadEnglish({{QStringLiteral("f1"), QStringLiteral("Accelerometer sensor")},
                 {QStringLiteral("f2"), QStringLiteral("Bluetooth low energy")},
                 {QStringLiteral("f3"), QStringLiteral("Front-facing camera")},
                 {QStringLiteral("f4"), QStringLiteral("Wireless networking")}});
    // Scripted before setItems(), because the features row asks for its attributes as soon as the
    // items arrive.
    service.systemInfoAttributes = {attribute(1, "f1", integer(0)), attribute(2, "f2", integer(0)),
                                    attribute(3, "f3", integer(1)), attribute(4, "f4", integer(0))};
    page.resize(1000, 520);
    setItems({item(1, "cpu", "AMD EPYC", "Number of cores: 8", true, "{}"),
              item(2, "features", "", "", false, "{\"f\":1}")});
    // geometry() is given in the coordinates of the panel's parent, so this centre is a point of
    // the row only as long as the panel is a direct child of it.
    QTest::mouseClick(row(0), Qt::LeftButton, {}, part<QWidget>(row(0), "infoPanel")->geometry().center());
    ASSERT_TRUE(detailShown());
    // Opening the detail takes width from the list, so the layouts must come to rest before any
    // position is compared.
    ui_testing::settle();
    QWidget* view = page.findChild<ScrollWidget*>(QStringLiteral("systemInfoScrollWidget"))
                        ->findChild<QScrollArea*>()
                        ->viewport();
    for (int i = 0; i < 2; ++i) {
        InfoWidget* item = row(i);
        EXPECT_LE(item->mapTo(view, item->rect().topRight()).x(), view->width()) << "row " << i;
        QWidget* arrow = part<QWidget>(item, "openArrowLabel");
        // A hidden arrow may keep a stale position, so only an arrow that its row shows is
        // measured.
        if (arrow->isVisibleTo(item)) {
            EXPECT_LE(arrow->mapTo(view, arrow->rect().topRight()).x(), view->width()) << "arrow of row " << i;
        }
    }
    EXPECT_EQ(part<QWidget>(row(1), "verticalLine")->x(), part<QWidget>(row(0), "verticalLine")->x());
}

// A close text longer than the bar's 70-pixel buttons widens both, the invisible counterweight too,
// so no language's text is cut and the title stays centred.
TEST_F(InfoPageTest, DetailCloseTextFitsItsButtonInEveryLanguage) {
    setItems({item(1, "cpu", "AMD EPYC", "Number of cores: 8", true, "{}")});
    QTest::mouseClick(row(0), Qt::LeftButton, {}, part<QWidget>(row(0), "infoPanel")->geometry().center());
    ASSERT_TRUE(detailShown());
    for (const char* close : {"Close", "Schlie\u00dfen", "Fermer la fen\u00eatre"}) {
        // A copy, since the shared map must stay as it is for the other tests. Only the close text
        // changes, and the page picks it up when localize() runs after the load.
        std::map<QString, QString> texts = infoTexts();
        texts[QStringLiteral("Close")] = QString::fromUtf8(close);
        loadEnglish(texts);
        page.localize();
        ui_testing::settle();
        auto* button = page.findChild<QPushButton*>(QStringLiteral("detailCloseButton"));
        auto* counterweight = page.findChild<QPushButton*>(QStringLiteral("detailHiddenButton"));
        EXPECT_EQ(button->text(), QString::fromUtf8(close));
        // horizontalAdvance() is the width of the text alone. The minimum of 70 is checked apart
        // from it, as a short text like "Close" could fit in a narrower button.
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << close;
        EXPECT_GE(button->width(), 70) << close;
        EXPECT_EQ(counterweight->width(), button->width()) << close;
    }
    loadEnglish(infoTexts());
}

TEST_F(InfoPageTest, SixFeaturesGiveTwoRowsWithTheNewestOnTop) {
    service.systemInfoAttributes = {
        attribute(1, "feature_1", integer(1)), attribute(2, "f2", integer(0)), attribute(3, "f3", integer(1)),
        attribute(4, "f4", integer(1)),        attribute(5, "f5", integer(0)), attribute(6, "f6", integer(1)),
    };
    // The list is set directly here, not through setItems(), which would clear the calls this test
    // compares. Both items are disabled but have attributes, so each is asked for at once, in list
    // order. The page is not shown either, which is why visibility is checked further down with
    // isVisibleTo().
    service.systemInfoItems = {item(1, "cpu", "Eight cores", "", false, "{\"f\":1}"),
                               item(7, "features", "", "", false, "{\"f\":1}")};
    items.setCursor(makeCursorPtr(service.getSystemInfoItems()));
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"getSystemInfoItems", "getSystemInfoAttributes 1",
                                                          "getSystemInfoAttributes 7"}));
    InfoWidget* features = row(1);
    ASSERT_NE(features, nullptr);
    QLayout* grid = part<QWidget>(features, "gadgetWidget")->layout();
    ASSERT_EQ(grid->count(), 2);
    // Features fill rows of four, and each new row goes above the earlier ones: 1 to 4 make the
    // lower row, at index 1, and 5 and 6 the upper one, at index 0.
    const std::vector<std::vector<const char*>> expected = {{"f5:", "f6:"}, {"Feature one:", "f2:", "f3:", "f4:"}};
    for (int r = 0; r < 2; ++r) {
        QLayout* marks = grid->itemAt(r)->layout();
        ASSERT_NE(marks, nullptr);
        const std::size_t count = expected[static_cast<std::size_t>(r)].size();
        // Each feature takes two places, its name at 2i and its mark at 2i + 1, and the spacer
        // comes last: four features give 9 entries, two give 5.
        ASSERT_EQ(marks->count(), static_cast<int>(count * 2 + 1)) << "name and mark per feature, then a spacer";
        for (std::size_t i = 0; i < count; ++i) {
            auto* name = qobject_cast<QLabel*>(marks->itemAt(static_cast<int>(i * 2))->widget());
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QString::fromLatin1(expected[static_cast<std::size_t>(r)][i]));
        }
        EXPECT_NE(marks->itemAt(static_cast<int>(count * 2))->spacerItem(), nullptr);
    }
    // In the lower row, place 1 is the mark of feature_1, whose value is 1, and place 3 is the
    // mark of f2, whose value is 0.
    auto* firstMark = qobject_cast<QLabel*>(grid->itemAt(1)->layout()->itemAt(1)->widget());
    auto* secondMark = qobject_cast<QLabel*>(grid->itemAt(1)->layout()->itemAt(3)->widget());
    EXPECT_TRUE(firstMark->styleSheet().contains(QStringLiteral("url(:/support.png)")));
    EXPECT_TRUE(secondMark->styleSheet().contains(QStringLiteral("url(:/notsupport.png)")));
    EXPECT_TRUE(part<QWidget>(row(0), "gadgetWidget")->isVisibleTo(row(0))) << "shown once its features arrive";

    loadEnglish({{QStringLiteral("feature_1"), QStringLiteral("Erstes Merkmal")}});
    // The grid pointer taken earlier is used again after this call, so localize() has to change
    // the texts within the existing layout and not replace it.
    page.localize();
    EXPECT_EQ(qobject_cast<QLabel*>(grid->itemAt(1)->layout()->itemAt(0)->widget())->text(),
              QStringLiteral("Erstes Merkmal:")) << "the colon stays across a language change";
}

// The records' English labels and feature names read in German, the values and the names of
// the devices as the records hold them.
TEST_F(InfoPageTest, RecordTextsFollowTheShippedGermanDictionary) {
    service.systemInfoAttributes = {attribute(1, "wifi", integer(1)), attribute(2, "camera (face)", integer(0))};
    setItems({item(1, "cpu", "Model X, 8 cores", "Number of cores: 8, Number of logical processors: 16", false, ""),
              item(2, "gpu", "llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa: 22.3.6", false, ""),
              item(3, "features", "", "", false, "{\"f\":1}")});
    // The rows were built with the fixture's English texts. The shipped dictionary is loaded, its
    // language chosen and only then the page localized, so this checks that existing rows are
    // translated again from their records.
    QtUI::Dictionary::instance().load(QStringLiteral(":/localization"));
    QtUI::Dictionary::instance().setLanguage(QStringLiteral("de"));
    page.localize();
    const auto shown = [this](int index, const char* label) {
        return part<QLabel>(row(index), label)->text().toStdString();
    };
    EXPECT_EQ(shown(0, "titleLabel"), "Prozessor");
    EXPECT_EQ(shown(0, "majorLabel"), "Model X, 8 cores") << "a name with no label stays";
    // The text is a list of "label: value" parts separated by commas. Each label is translated on
    // its own and each value is kept, so one line can hold several translated labels.
    EXPECT_EQ(shown(0, "minorLabel"), "Anzahl der Kerne: 8, Anzahl logischer Prozessoren: 16");
    EXPECT_EQ(shown(1, "majorLabel"), "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(shown(1, "minorLabel"), "Mesa: 22.3.6") << "a label the dictionary lacks stays";
    QStringList features;
    for (QLabel* name : part<QWidget>(row(2), "gadgetWidget")->findChildren<QLabel*>()) {
        // The marks are labels as well, but they show an image through their style sheet and have
        // no text, so they are passed over. The names are sorted because their order is not the
        // point here.
        if (!name->text().isEmpty()) {
            features << name->text();
        }
    }
    features.sort();
    EXPECT_EQ(features, (QStringList{QStringLiteral("Frontkamera:"), QStringLiteral("WLAN:")}));
}

TEST_F(InfoPageTest, ClicksOpenAndCloseTheAttributes) {
    service.systemInfoAttributes = {attribute(1, "GL_VENDOR", text("Mesa")), attribute(2, "GL_VERSION", text("4.5"))};
    setItems({item(4, "cpu", "Eight cores", "", true, "{}"), item(5, "ram", "16 GB", "", false, "")});
    QSignalSpy disabledClicks(row(1), &InfoWidget::clicked);
    drag(row(1), "infoPanel", "infoPanel");
    EXPECT_EQ(disabledClicks.count(), 0) << "a disabled item emits nothing";
    drag(row(0), "iconPanel", "iconPanel");
    // A press in the info part counts as a click only if the release falls there too, so letting
    // go over the icon part must open nothing.
    drag(row(0), "infoPanel", "iconPanel");
    EXPECT_EQ(service.count("getSystemInfoAttributes"), 0u) << "the icon part and a release outside do nothing";
    EXPECT_FALSE(detailShown());

    drag(row(0), "infoPanel", "infoPanel");
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"getSystemInfoAttributes 4"}));
    EXPECT_TRUE(detailShown());
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("detailTitleLabel"))->text(), QStringLiteral("CPU"));
    ASSERT_EQ(attributeRows(), 2);
    EXPECT_EQ(shownText(page.findChildren<InfoDetailWidget*>()[0], "valueLabel"), QStringLiteral("Mesa"));

    drag(row(0), "infoPanel", "infoPanel");
    EXPECT_FALSE(detailShown()) << "a second click closes";
    // The page keeps the attributes of an item it has shown. The first opening asked the service,
    // and this one must be served from what was kept, which leaves the count at 1.
    drag(row(0), "infoPanel", "infoPanel");
    EXPECT_TRUE(detailShown()) << "a third opens again";
    EXPECT_EQ(service.count("getSystemInfoAttributes"), 1u) << "without asking again";
    page.findChild<QPushButton*>(QStringLiteral("detailCloseButton"))->click();
    EXPECT_FALSE(detailShown());
}

// A value longer than its column in the detail panel wraps there, whole, and keeps the column
// line of the other rows.
TEST_F(InfoPageTest, ALongDetailValueWrapsInItsColumn) {
    // The two spaces in a row after "debian" belong to the value and must survive: the comparison
    // below takes out only the zero-width break marks.
    const char* const longValue =
        "OpenCL 3.0 PoCL 3.1+debian  Linux, None+Asserts, RELOC, SPIR, LLVM 15.0.6, SLEEF, DISTRO, POCL_DEBUG";
    service.systemInfoAttributes = {attribute(1, "CL_PLATFORM_VENDOR", text("The pocl project")),
                                    attribute(2, "CL_PLATFORM_VERSION", text(longValue))};
    setItems({item(4, "cpu", "AMD", "8 cores", true, "{}")});
    drag(row(0), "infoPanel", "infoPanel");
    ASSERT_EQ(attributeRows(), 2);
    QCoreApplication::processEvents();
    const QList<InfoDetailWidget*> rows = page.findChildren<InfoDetailWidget*>();
    EXPECT_EQ(part<QWidget>(rows[1], "verticalLine")->x(), part<QWidget>(rows[0], "verticalLine")->x());
    auto* value = part<QLabel>(rows[1], "valueLabel");
    EXPECT_EQ(shownText(rows[1], "valueLabel"), QString::fromLatin1(longValue));
    EXPECT_LE(value->mapTo(rows[1], value->rect().topRight()).x(), rows[1]->width());
    // heightForWidth() is the height the wrapped text needs at the label's present width; a lower
    // label would cut off its last lines.
    EXPECT_GE(value->height(), value->heightForWidth(value->width())) << "every wrapped line is shown";
}

// A table of an interface's attributes keeps one column line from top to bottom, whatever its
// rows hold: long attribute names, lists of extension names longer than the value column, short
// rows after them. Every value stays inside its row with all its lines shown.
TEST_F(InfoPageTest, TheDetailTableKeepsOneColumnLineAllTheWayDown) {
    // The line breaks are part of the value, so one row must hold several lines, each of which may
    // itself wrap.
    const char* const extensions =
        "VK_KHR_external_semaphore_capabilities (ver. 1)\nVK_EXT_multisampled_render_to_single_sampled (ver. 1)\n"
        "VK_KHR_surface (ver. 25)";
    service.systemInfoAttributes = {
        attribute(1, "apiVersion", text("1.3.230")),
        attribute(2, "deviceName", text("llvmpipe (LLVM 15.0.6, 256 bits)")),
        attribute(3, "Instance Extensions", text(extensions)),
        attribute(4, "features.shaderStorageImageArrayDynamicIndexing", integer(0)),
        attribute(5, "Device Extensions", text(extensions)),
        attribute(6, "limits.maxTessellationControlPerVertexOutputComponents", integer(128)),
        attribute(7, "luid", integer(0)),
    };
    setItems({item(4, "cpu", "llvmpipe", "Vulkan 1.3.230", true, "{}")});
    drag(row(0), "infoPanel", "infoPanel");
    ASSERT_EQ(attributeRows(), 7);
    QCoreApplication::processEvents();
    const QList<InfoDetailWidget*> rows = page.findChildren<InfoDetailWidget*>();
    // The first row, with a short name and a short value, sets the position that all seven rows
    // must share.
    const int columnLine = part<QWidget>(rows[0], "verticalLine")->x();
    for (InfoDetailWidget* detail : rows) {
        auto* key = part<QLabel>(detail, "keyLabel");
        auto* value = part<QLabel>(detail, "valueLabel");
        SCOPED_TRACE(shownText(detail, "keyLabel").toStdString());
        EXPECT_EQ(part<QWidget>(detail, "verticalLine")->x(), columnLine);
        EXPECT_LE(value->mapTo(detail, value->rect().topRight()).x(), detail->width());
        for (QLabel* label : {key, value}) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every wrapped line is shown";
            // For a wrapping label this hint is as wide as the widest piece that cannot be broken.
            // Names without spaces, such as the long "limits." one, pass only because the row puts
            // break marks into them.
            EXPECT_LE(label->minimumSizeHint().width(), label->width()) << "no line is wider than its column";
        }
    }
}

TEST_F(InfoPageTest, DetailsShowTheirDictionaryTitlesAndUnits) {
    // The values cover one conversion each: 25274486784 bytes divided by 1024 three times is about
    // 23.54 and reads "23.5 GiB"; a diagonal of -1 and an empty text read "Unknown"; 99.93 is
    // rounded to "100 dpi"; 0 for isRemovable reads "No". GL_MAX_SAMPLES has no entry, so its key
    // and number stay as they are.
    service.systemInfoAttributes = {
        attribute(1, "widthPixels", integer(1920)),     attribute(2, "size", integer(25274486784)),
        attribute(3, "diagonal", real(-1.0)),           attribute(4, "xDpi", real(99.93)),
        attribute(5, "frequency", real(2096.0)),        attribute(6, "isRemovable", integer(0)),
        attribute(7, "driver", text("")),               attribute(8, "GL_MAX_SAMPLES", integer(8)),
    };
    setItems({item(4, "display", "Display", "1920x1080", true, "{}"), item(5, "device", "N/A", "N/A", false, "")});
    EXPECT_EQ(row(1)->findChild<QLabel*>(QStringLiteral("majorLabel"))->text(), QStringLiteral("Unknown"))
        << "a text the collector could not read";
    drag(row(0), "infoPanel", "infoPanel");
    ASSERT_EQ(attributeRows(), 8);
    std::vector<std::pair<QString, QString>> shown;
    for (InfoDetailWidget* detail : page.findChildren<InfoDetailWidget*>()) {
        shown.emplace_back(shownText(detail, "keyLabel"),
                           shownText(detail, "valueLabel"));
    }
    const std::vector<std::pair<QString, QString>> expected = {
        {"Width (pixels)", "1920"}, {"Size", "23.5 GiB"},     {"Diagonal", "Unknown"},
        {"Horizontal DPI", "100 dpi"}, {"Maximum clock", "2096 MHz"}, {"Removable", "No"},
        {"driver", "Unknown"},      {"GL_MAX_SAMPLES", "8"},
    };
    EXPECT_EQ(shown, expected);
}

// A device's ids and packed versions read as a person reads them; the stored values stay numbers.
// Each case is its own test: the page keeps the attributes of an item it has shown.
class DeviceValuesTest : public InfoPageTest {
protected:
    std::vector<std::pair<QString, QString>> shownFor(std::vector<FixtureRow<AttributeColumns>> attributes) {
        // The count is taken before the list is moved away, since a moved-from vector need not
        // keep its size.
        const int rows = static_cast<int>(attributes.size());
        service.systemInfoAttributes = std::move(attributes);
        setItems({item(4, "Vulkan device", "0x0 - llvmpipe", "", true, "{}")});
        drag(row(0), "infoPanel", "infoPanel");
        // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
        // form.
        EXPECT_EQ(attributeRows(), rows);
        std::vector<std::pair<QString, QString>> shown;
        for (InfoDetailWidget* detail : page.findChildren<InfoDetailWidget*>()) {
            shown.emplace_back(shownText(detail, "keyLabel"),
                               shownText(detail, "valueLabel"));
        }
        return shown;
    }
    using Shown = std::vector<std::pair<QString, QString>>;
};

TEST_F(DeviceValuesTest, AKhronosVendorIdAndTheStandardPacking) {
    // The standard packing has the major number from bit 22, the minor from bit 12 and the patch
    // in the lowest 12 bits, so the value 1 reads 0.0.1. The device id has no such form and stays
    // a plain number.
    EXPECT_EQ(shownFor({attribute(1, "vendorID", integer(0x10005)), attribute(2, "driverVersion", integer(1)),
                        attribute(3, "deviceID", integer(0))}),
              (Shown{{"vendorID", "Mesa (0x10005)"}, {"driverVersion", "0.0.1"}, {"deviceID", "0"}}));
}

TEST_F(DeviceValuesTest, AMakersOwnPacking) {
    // This packing puts the parts at bits 22, 14 and 6; read in the standard way the same number
    // would give 535.416.320. The vendor comes after the version in the list, so the page must
    // find it whatever the order. The shifts are unsigned because the result is beyond the range
    // of a signed 32-bit int.
    EXPECT_EQ(shownFor({attribute(1, "driverVersion", integer((535u << 22) | (104u << 14) | (5u << 6))),
                        attribute(2, "vendorID", integer(0x10de))}),
              (Shown{{"driverVersion", "535.104.5"}, {"vendorID", "NVIDIA (0x10de)"}}));
}

TEST_F(DeviceValuesTest, AnUnknownVendorInHexadecimalAndAVendorText) {
    // An id without a known name is shown in hexadecimal alone, and an id stored as text is
    // resolved like a number. Neither vendor has a packing of its own here, so the version is
    // split the standard way: 1 at bit 22, 3 at bit 12 and 250 below give 1.3.250.
    EXPECT_EQ(shownFor({attribute(1, "vendorID", integer(0x1234)), attribute(2, "vendor", text("0x10005")),
                        attribute(3, "driverVersion", integer((1u << 22) | (3u << 12) | 250u))}),
              (Shown{{"vendorID", "0x1234"}, {"Vendor", "Mesa (0x10005)"}, {"driverVersion", "1.3.250"}}));
}

TEST_F(DeviceValuesTest, WithoutAVendorANumberStaysPlain) {
    // Nothing tells how the number is packed, so it must read "1" and not "0.0.1".
    EXPECT_EQ(shownFor({attribute(1, "driverVersion", integer(1))}), (Shown{{"driverVersion", "1"}}));
}

// A headline leaves out the fields the collector could not read and translates its known words.
TEST_F(InfoPageTest, HeadlinesLeaveOutUnknownParts) {
    // The first item loses both trailing "Unknown" words and keeps "1 x 23 GiB". The last has
    // nothing else to show, so "Unknown" stays and "N/A" turns into the same word.
    setItems({item(4, "memory", "23 GiB", "1 x 23 GiB Unknown Unknown", true, "{}"),
              item(5, "os", "Linux", "OS Build 6.1.0", true, "{}"), item(6, "device", "Unknown", "N/A", true, "{}")});
    const auto texts = [this](int index) {
        return std::make_pair(row(index)->findChild<QLabel*>(QStringLiteral("majorLabel"))->text(),
                              row(index)->findChild<QLabel*>(QStringLiteral("minorLabel"))->text());
    };
    EXPECT_EQ(texts(0), std::make_pair(QStringLiteral("23 GiB"), QStringLiteral("1 x 23 GiB")));
    EXPECT_EQ(texts(1), std::make_pair(QStringLiteral("Linux"), QStringLiteral("OS Build 6.1.0")));
    EXPECT_EQ(texts(2), std::make_pair(QStringLiteral("Unknown"), QStringLiteral("Unknown"))) << "only Unknown stays";
}

TEST_F(InfoPageTest, ARefreshOfTheListKeepsTheOpenItem) {
    service.systemInfoAttributes = {attribute(1, "GL_VENDOR", text("Mesa"))};
    // Gives new rows on every call, because setItems() takes its list by value and moves it into
    // the service. The ids stay 4 and 6, so a refreshed row still stands for the same item.
    const auto rows = [] {
        return std::vector<FixtureRow<SystemInfoColumns>>{item(4, "cpu", "Eight cores", "", true, "{}"),
                                                          item(6, "features", "Two", "", true, "{}")};
    };
    // The new rows are laid out before they are clicked.
    const auto refresh = [&] {
        setItems(rows());
        ui_testing::settle();
    };
    refresh();
    drag(row(0), "infoPanel", "infoPanel");
    ASSERT_TRUE(detailShown());
    // The refresh comes while item 4 is open, so the page has to remember the open item beyond the
    // row that was clicked. If it forgot, the next click would open the detail instead of closing
    // it.
    refresh();
    drag(row(0), "infoPanel", "infoPanel");
    EXPECT_FALSE(detailShown()) << "one click on the refreshed open item closes it";
    EXPECT_EQ(service.count("getSystemInfoAttributes"), 0u);

    drag(row(0), "infoPanel", "infoPanel");
    // Besides renewing the rows, this clears the recorded calls, so whatever the reopening of item
    // 4 asked for is gone and only the request for item 6 may remain.
    refresh();
    drag(row(1), "infoPanel", "infoPanel");
    EXPECT_TRUE(detailShown()) << "another item shows its own attributes";
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"getSystemInfoAttributes 6"}));
}

TEST_F(InfoPageTest, DetailTitleFollowsTheApplicationName) {
    // The application name belongs to the whole process, so it is saved here and put back at the
    // end. The checks in the loop are non-fatal, so a failed case does not skip the restoring.
    const QString name = QCoreApplication::applicationName();
    const std::pair<const char*, const char*> cases[] = {
        {"Vantrel", "OpenGL Information"}, {"numbrel-cl", "OpenCL Information"}, {"other", "Detail"}};
    for (const auto& [application, title] : cases) {
        QCoreApplication::setApplicationName(QString::fromLatin1(application));
        // The title is read straight after construction, without localize(), so each name needs a
        // new page; the fixture's own page was built before the name changed. "Detail" has no
        // entry in infoTexts() and is the title for any name outside the two special ones tried
        // here.
        QtUI::InfoPage fresh;
        EXPECT_EQ(fresh.findChild<QLabel*>(QStringLiteral("detailTitleLabel"))->text(), QString::fromLatin1(title))
            << application;
    }
    QCoreApplication::setApplicationName(name);
}

} // namespace
