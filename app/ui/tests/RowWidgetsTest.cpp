/*
 * Drives the device, test and group rows and the description panel through their public calls and
 * mouse events, then checks child widgets looked up by object name, so object names and style
 * sheet texts are part of what these tests pin down. The fixture loads one small dictionary for
 * the whole suite, and the widgets are expected to show its texts for the keys they are given.
 * That dictionary is shared state: a test that loads other entries loads the common ones again at
 * its end. Where laid-out sizes or pixels are measured, the row is shown and pending events are
 * processed first, because Qt lays out through posted events.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <ui/DescriptionWidget.h>
#include <ui/DeviceWidget.h>
#include <ui/GroupWidget.h>
#include <ui/TestWidget.h>
#include <ui/testing/UiDictionaryFixture.h>

namespace {

// Built on the first call and returned by const reference, so a test that needs another entry
// copies the map, changes the copy and loads that. Some keys used below, such as "no_such_key" and
// "unknown_desc", are absent on purpose: they exercise the fallback that shows the key itself.
const std::map<QString, QString>& rowTexts() {
    static const std::map<QString, QString> entries = {
        {QStringLiteral("gl_5_high"), QStringLiteral("Cascade High")},
        {QStringLiteral("gl_5_high_desc"), QStringLiteral("Runs the cascade scene at %1 pixels.")},
        {QStringLiteral("Results_NA"), QStringLiteral("N/A")},
        {QStringLiteral("Onscreen"), QStringLiteral("Onscreen")},
        {QStringLiteral("Offscreen"), QStringLiteral("Offscreen")},
        {QStringLiteral("Close"), QStringLiteral("Close")},
        {QStringLiteral("Missing_battery"), QStringLiteral("Needs a battery")},
        {QStringLiteral("Missing_library"), QStringLiteral("Not available here: the test library is not installed")},
        {QStringLiteral("group_high"), QStringLiteral("High tier")},
    };
    return entries;
}

// The fixture holds no widgets or other per-test members. Each test builds its own row, so checked
// states and sizes do not leak between tests; the loaded dictionary is what they share.
class RowsTest : public ::testing::Test {
protected:
    // GoogleTest runs this once before the suite's first test, not before each one. A test that
    // left other texts loaded would change what the following tests see.
    static void SetUpTestSuite() { ui_testing::loadEnglish(rowTexts()); }

    // Both the type and the object name must match: findChild searches all descendants and returns
    // null otherwise, and the callers use the result at once. Asking for QWidget accepts a widget
    // of any class with that name.
    template <typename T>
    static T* child(QWidget& widget, const char* name) {
        return widget.findChild<T*>(QString::fromLatin1(name));
    }
    // Mouse events are sent to the row itself, so a point inside a part has to be given in the
    // row's coordinates. The part must be a descendant of root, as mapTo requires.
    static QPoint centre(QWidget& root, QWidget* part) { return part->mapTo(&root, part->rect().center()); }
    // The height of a word-wrapped label's lines, measured as the shell review measures them.
    static int wrappedHeight(const QLabel* label) {
        // The label's content width decides where the words wrap. The height of 1 << 20, which is
        // 1048576, is just a limit that no text here reaches, so the returned height is that of
        // the wrapped lines.
        return label->fontMetrics()
            .boundingRect(QRect(0, 0, label->contentsRect().width(), 1 << 20), Qt::TextWordWrap, label->text())
            .height();
    }
};

// --- Device rows ---

TEST_F(RowsTest, DeviceImageTypeNamesThePicture) {
    // The first six types have a picture each, and "CPU-iGPU" goes to config_soc.png. The last
    // three expect a bare ".png": an unknown type, a known one in the wrong case and an empty one
    // all leave the picture name empty, so the lookup is case sensitive.
    const std::pair<const char*, const char*> cases[] = {
        {"ACC", "config_acc.png"},   {"CPU", "config_cpu.png"},   {"dGPU", "config_dgpu.png"},
        {"iGPU", "config_igpu.png"}, {"mGPU", "config_mgpu.png"}, {"CPU-iGPU", "config_soc.png"},
        {"GPU", ".png"},             {"dgpu", ".png"},            {"", ".png"},
    };
    DeviceWidget row;
    // Displays with a pixel ratio above 1 use a second set of pictures, so the expected name
    // follows the display on which the test runs.
    const QString prefix = row.devicePixelRatio() > 1 ? QStringLiteral("retina_") : QString();
    for (const auto& [type, picture] : cases) {
        row.setImageType(QString::fromLatin1(type));
        // The text sought begins at "url(:/" and ends at the bracket, so ".png" cannot match the
        // tail of a longer name. At pixel ratio 1, "dgpu" must give exactly url(:/.png).
        EXPECT_TRUE(child<QLabel>(row, "imageLabel")
                        ->styleSheet()
                        .contains(QStringLiteral("url(:/") + prefix + QString::fromLatin1(picture) + ")"))
            << type << ": " << child<QLabel>(row, "imageLabel")->styleSheet().toStdString();
    }
}

// Contrasts two ways of changing the state: setChecked works in both directions without a signal,
// while a click on the radio button can check the row but not clear it.
TEST_F(RowsTest, DeviceCheckedFromCodeEmitsNothingAndTheUserCannotUncheck) {
    DeviceWidget row;
    row.resize(635, 54);
    // The spy is attached before the first setChecked, so the zero count further down covers both
    // changes made from code.
    QSignalSpy toggled(&row, &DeviceWidget::toggled);
    auto* radio = child<QRadioButton>(row, "radioButton");

    row.setChecked(true);
    EXPECT_TRUE(row.isChecked());
    EXPECT_TRUE(child<QWidget>(row, "checkWidget")->styleSheet().contains(QStringLiteral("#d4eafc")));
    row.setChecked(false);
    EXPECT_FALSE(row.isChecked()) << "code can uncheck a row";
    EXPECT_TRUE(child<QWidget>(row, "checkWidget")->styleSheet().contains(QStringLiteral("#fff")));
    EXPECT_EQ(toggled.count(), 0);

    // click() takes the user's path through the button. The row was cleared just before, so this
    // is a real change and emits toggled once, with true.
    radio->click();
    EXPECT_TRUE(row.isChecked());
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggled.at(0).at(0).toBool());

    // The row is already checked, so neither the state nor the count moves: one signal after two
    // clicks.
    radio->click();
    EXPECT_TRUE(row.isChecked()) << "a checked row stays checked";
    EXPECT_EQ(toggled.count(), 1);
}

// The events form one sequence on one row, with the signal count carried along: it stays at 0
// through the first three attempts and becomes 1 at the last release.
TEST_F(RowsTest, DeviceCheckAreaNeedsALeftPressBeforeTheRelease) {
    DeviceWidget row;
    row.resize(635, 54);
    row.show();
    QSignalSpy toggled(&row, &DeviceWidget::toggled);
    auto* checkWidget = child<QWidget>(row, "checkWidget");
    const QPoint inCheck = checkWidget->mapTo(&row, QPoint(5, 5));
    const QPoint inTitle = centre(row, child<QWidget>(row, "titleWidget"));

    QTest::mouseClick(&row, Qt::RightButton, Qt::NoModifier, inCheck);
    EXPECT_EQ(toggled.count(), 0) << "right button";
    // The release falls in the check area but the press did not, so nothing toggles.
    QTest::mousePress(&row, Qt::LeftButton, Qt::NoModifier, inTitle);
    QTest::mouseRelease(&row, Qt::LeftButton, Qt::NoModifier, inCheck);
    EXPECT_EQ(toggled.count(), 0) << "press on the title";
    QTest::mousePress(&row, Qt::LeftButton, Qt::NoModifier, inCheck);
    QTest::mouseRelease(&row, Qt::LeftButton, Qt::NoModifier, inTitle);
    EXPECT_EQ(toggled.count(), 0) << "release on the title";
    // This release has no press of its own. The press sent before the release on the title still
    // counts, so a release elsewhere neither toggles the row nor forgets the press.
    QTest::mouseRelease(&row, Qt::LeftButton, Qt::NoModifier, inCheck);
    EXPECT_EQ(toggled.count(), 1) << "the press in the check area is remembered";
    EXPECT_TRUE(row.isChecked());
}

// The comment is given as a key and shown translated, while the title is expected back exactly as
// it was set. Disabling swaps the radio button for the comment, and enabling swaps them back.
TEST_F(RowsTest, DisabledDeviceShowsTheTranslatedComment) {
    DeviceWidget row;
    row.setTitle(QStringLiteral("Discrete \xc3\xa9 (GL)"));
    row.setComment(QStringLiteral("Missing_battery"));
    row.setRowEnabled(false);
    EXPECT_FALSE(row.isEnabled());
    // The row is never shown, so isVisible() would be false for all its children. isHidden()
    // reports whether the child itself was hidden, which is what the row decides.
    EXPECT_TRUE(child<QRadioButton>(row, "radioButton")->isHidden());
    EXPECT_FALSE(child<QLabel>(row, "commentLabel")->isHidden());
    EXPECT_EQ(child<QLabel>(row, "commentLabel")->text(), QStringLiteral("Needs a battery"));
    EXPECT_EQ(child<QLabel>(row, "deviceNameLabel")->text(), QStringLiteral("Discrete \xc3\xa9 (GL)"));
    row.setRowEnabled(true);
    EXPECT_FALSE(child<QRadioButton>(row, "radioButton")->isHidden());
    EXPECT_TRUE(child<QLabel>(row, "commentLabel")->isHidden());
}

// --- Test rows ---

TEST_F(RowsTest, TestRowCheckLookFollowsTheStateAndIgnoresChangesWhileDisabled) {
    TestWidget row(QStringLiteral("gl_5_high"), QStringLiteral("gl_5_high_desc"), {QStringLiteral("1920")});
    auto* cell = child<QWidget>(row, "onscreenCheckWidget");
    auto* box = child<QLabel>(row, "onscreenCheckLabel");
    // The checked picture's name depends on the pixel ratio. The unchecked one is sought further
    // down by its plain name, which contains() also finds behind a prefix.
    const QString checkedPicture = row.devicePixelRatio() > 1 ? QStringLiteral("retina_checkbox_check.png")
                                                              : QStringLiteral("checkbox_check.png");
    // A new row starts with its on-screen cell checked, without any call.
    EXPECT_TRUE(row.onscreenChecked());
    EXPECT_TRUE(box->styleSheet().contains(checkedPicture));
    EXPECT_TRUE(cell->styleSheet().contains(QStringLiteral("#d4eafc")));
    row.setOnscreenChecked(false);
    EXPECT_FALSE(row.onscreenChecked());
    EXPECT_TRUE(box->styleSheet().contains(QStringLiteral("checkbox_uncheck.png")));
    EXPECT_TRUE(cell->styleSheet().contains(QStringLiteral("#fff")));

    // Both setters ask for the opposite of the current state, on-screen from false to true and
    // off-screen from true to false, so a call that was not ignored would show in the
    // expectations.
    row.setEnabled(false);
    row.setOnscreenChecked(true);
    row.setOffscreenChecked(false);
    EXPECT_FALSE(row.onscreenChecked()) << "a disabled row ignores setOnscreenChecked";
    EXPECT_TRUE(row.offscreenChecked());
    QSignalSpy toggled(&row, &TestWidget::toggled);
    QSignalSpy clicked(&row, &TestWidget::clicked);
    // On a disabled row the click is still reported, through both toggled and clicked, but the
    // state does not change. The argument of toggled is true for the on-screen cell although that
    // cell is unchecked: it names the column, not the new state.
    row.clickCheckOnscreen();
    EXPECT_FALSE(row.onscreenChecked());
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggled.at(0).at(0).toBool()) << "names the on-screen cell";
    EXPECT_EQ(clicked.count(), 1);
    row.clickCheckOffscreen();
    EXPECT_FALSE(toggled.at(1).at(0).toBool()) << "names the off-screen cell";
}

// What the box shows, not only the sheets' texts, follows the state: for a row made checked inside
// a styled list, as the home page's list makes its rows, and after each change.
TEST_F(RowsTest, TestRowShowsTheCheckMarkOfItsState) {
    // The check picture is green, the empty box white with a blue frame.
    auto greenPixels = [](TestWidget& row) {
        // grab() renders the label with the style sheets in effect, including those inherited from
        // the list around it, which a comparison of sheet texts would not show.
        const QImage shot = child<QLabel>(row, "onscreenCheckLabel")->grab().toImage();
        int green = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Green has to lead both other channels by more than 40. A pixel of (40, 160, 60)
                // counts, since 160 is above 80 and 100; white does not, since 255 is not above
                // 295.
                green += c.green() > c.red() + 40 && c.green() > c.blue() + 40 ? 1 : 0;
            }
        }
        return green;
    };
    QWidget list;
    // This selector applies to all widgets inside the list, the row's labels included, so the
    // row's own look has to hold against an inherited background.
    list.setStyleSheet(QStringLiteral("QWidget { background-color: #fff; }"));
    // The list is the row's parent and deletes it, so the row is not deleted here.
    auto* row = new TestWidget(QStringLiteral("gl_5_high"), QStringLiteral("gl_5_high_desc"), {},
                               TestWidget::Kind::Selection, &list);
    row->setOnscreenChecked(true);
    row->resize(800, TestWidget::rowHeight);
    list.resize(800, TestWidget::rowHeight);
    list.show();
    QCoreApplication::processEvents();
    // The count from the first showing is the reference. After clearing and checking again it must
    // be equal, not merely above zero, so a partly drawn mark would fail.
    const int shownChecked = greenPixels(*row);
    EXPECT_GT(shownChecked, 0) << "checked before it was shown";
    row->setOnscreenChecked(false);
    EXPECT_EQ(greenPixels(*row), 0) << "cleared";
    row->setOnscreenChecked(true);
    EXPECT_EQ(greenPixels(*row), shownChecked) << "checked again";
}

// Setting the reason alone shows nothing while the row is enabled. Disabling brings up the
// translated text and hides the check parts, and enabling reverses both.
TEST_F(RowsTest, DisabledTestRowShowsItsIncompatibility) {
    TestWidget row(QStringLiteral("gl_5_high"), QString());
    row.setIncompatibility(QStringLiteral("Missing_battery"));
    EXPECT_TRUE(child<QLabel>(row, "incompatibleLabel")->isHidden());
    row.setEnabled(false);
    EXPECT_FALSE(child<QLabel>(row, "incompatibleLabel")->isHidden());
    EXPECT_EQ(child<QLabel>(row, "incompatibleLabel")->text(), QStringLiteral("Needs a battery"));
    EXPECT_TRUE(child<QLabel>(row, "onscreenCheckLabel")->isHidden());
    EXPECT_TRUE(child<QWidget>(row, "offscreenCheckWidget")->isHidden());
    row.setEnabled(true);
    EXPECT_TRUE(child<QLabel>(row, "incompatibleLabel")->isHidden());
    EXPECT_FALSE(child<QLabel>(row, "onscreenCheckLabel")->isHidden());
}

// An unavailable row's text stands where its check cells would be, in their width: its name and
// description get the room of an available row's, with one check cell or two, and enabling it
// again brings back the cells it had.
TEST_F(RowsTest, UnavailableTestRowKeepsTheColumnsOfAnAvailableOne) {
    for (const bool offscreenCell : {false, true}) {
        SCOPED_TRACE(offscreenCell ? "two check cells" : "one check cell");
        // The two rows are built and set up alike and differ only in the disabled state set below,
        // so any difference in their panel widths comes from that state.
        TestWidget available(QStringLiteral("gl_5_high"), QStringLiteral("gl_5_high_desc"), {QStringLiteral("1920")});
        TestWidget unavailable(QStringLiteral("gl_5_high"), QStringLiteral("gl_5_high_desc"), {QStringLiteral("1920")});
        for (TestWidget* row : {&available, &unavailable}) {
            row->setOffscreenCheckVisible(offscreenCell);
            row->setIncompatibility(QStringLiteral("Missing_library"));
            row->show();
        }
        unavailable.setEnabled(false);
        // The widths run from roomy to tight because the long text presses hardest on the layout
        // when the row is narrow. The same pair of rows is resized, so shrinking a laid-out row is
        // covered too.
        for (const int width : {1400, 700, 520}) {
            SCOPED_TRACE(width);
            available.resize(width, TestWidget::rowHeight);
            unavailable.resize(width, TestWidget::rowHeight);
            QCoreApplication::processEvents();
            EXPECT_EQ(child<QWidget>(unavailable, "descriptionPanel")->width(),
                      child<QWidget>(available, "descriptionPanel")->width());
            EXPECT_EQ(child<QWidget>(unavailable, "checkPanel")->geometry(),
                      child<QWidget>(available, "checkPanel")->geometry());
            auto* text = child<QLabel>(unavailable, "incompatibleLabel");
            EXPECT_FALSE(text->isHidden());
            EXPECT_EQ(text->text(), QStringLiteral("Not available here: the test library is not installed"));
            EXPECT_LE(text->width(), child<QWidget>(unavailable, "checkPanel")->width());
        }
        unavailable.setEnabled(true);
        // Enabling must restore the earlier choice rather than show both cells: in the round with
        // one cell, the off-screen cell stays hidden.
        EXPECT_EQ(child<QWidget>(unavailable, "offscreenCheckWidget")->isHidden(), !offscreenCell);
        EXPECT_TRUE(child<QLabel>(unavailable, "incompatibleLabel")->isHidden());
    }
}

// Checks that titles, descriptions and major result texts go through the dictionary, that "1920"
// replaces %1, and that a text without an entry comes out unchanged.
TEST_F(RowsTest, TestRowTextsAreTranslatedKeys) {
    TestWidget row(QStringLiteral("gl_5_high"), QStringLiteral("gl_5_high_desc"), {QStringLiteral("1920")});
    row.resize(900, 75);
    row.show();
    EXPECT_EQ(child<QLabel>(row, "titleLabel")->text(), QStringLiteral("Cascade High"));
    EXPECT_EQ(child<QLabel>(row, "descriptionLabel")->text(), QStringLiteral("Runs the cascade scene at 1920 pixels."));
    row.setTitle(QStringLiteral("no_such_key"));
    EXPECT_EQ(child<QLabel>(row, "titleLabel")->text(), QStringLiteral("no_such_key"));

    struct Case {
        const char* major;
        const char* minor;
        const char* shown;
        bool minorShown;
        Qt::Alignment alignment;
    };
    // "Results_NA" has an entry and turns into "N/A"; with no minor text, the minor label is
    // hidden and the major one is centred. "1234 points" has no entry and stays as it is; with a
    // minor text, the major one moves to the bottom of its label.
    const Case cases[] = {
        {"Results_NA", "", "N/A", false, Qt::AlignCenter},
        {"1234 points", "56.7 fps", "1234 points", true, Qt::AlignHCenter | Qt::AlignBottom},
    };
    // The cases share one row, so the second also checks that the minor label comes back after the
    // first has hidden it.
    for (const Case& c : cases) {
        row.setOnscreenResult(QString::fromLatin1(c.major), QString::fromLatin1(c.minor));
        EXPECT_EQ(child<QLabel>(row, "onscreenMajorLabel")->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(!child<QLabel>(row, "onscreenMinorLabel")->isHidden(), c.minorShown) << c.major;
        EXPECT_EQ(child<QLabel>(row, "onscreenMajorLabel")->alignment(), c.alignment) << c.major;
    }
}

// Uses a text far too long for the row and compares how much of it the label holds at two widths.
TEST_F(RowsTest, LongDescriptionIsElidedAndWideningShowsMore) {
    std::map<QString, QString> texts = rowTexts();
    QString longText;
    // Gives word0 to word39: ten words of five characters and thirty of six, with a space after
    // each, make 270 characters, or 269 once the last space is trimmed.
    for (int i = 0; i < 40; ++i) {
        longText += QStringLiteral("word%1 ").arg(i);
    }
    texts[QStringLiteral("long_desc")] = longText.trimmed();
    ui_testing::loadEnglish(texts);
    TestWidget row(QStringLiteral("gl_5_high"), QStringLiteral("long_desc"));
    // Without the check cells, more of the row's width goes to the description.
    row.setCheckPanelVisible(false);
    row.resize(500, 75);
    row.show();
    QCoreApplication::processEvents();
    const QString narrow = child<QLabel>(row, "descriptionLabel")->text();
    // The cut is marked by the single ellipsis character U+2026, not by three dots.
    EXPECT_TRUE(narrow.endsWith(QChar(0x2026))) << narrow.toStdString();
    row.resize(1200, 75);
    QCoreApplication::processEvents();
    const QString wide = child<QLabel>(row, "descriptionLabel")->text();
    // At the narrow width the label holds just the shortened text, so more can appear only if the
    // row cuts again from the full description.
    EXPECT_GT(wide.size(), narrow.size());
    ui_testing::loadEnglish(rowTexts());
}

// The description's lines, measured with its font as the shell review measures them, fit the
// height that the title's line leaves it: at the sheet's 14 px, else at 13 px, else fewer lines.
// Titles of growing line height stand in for the scripts whose fonts have higher lines.
TEST_F(RowsTest, DescriptionLinesFitUnderTheTitle) {
    std::map<QString, QString> texts = rowTexts();
    texts[QStringLiteral("long_desc")] = QStringLiteral(
        "A canyon at dusk with volumetric light, shadows from every lamp and a long camera flight through the gorge, "
        "rendered at the full size of the screen with every effect of the scene.");
    ui_testing::loadEnglish(texts);
    // Each size gets a fresh row. The larger the title's font, the less height is left for the
    // description, which is what forces smaller type or fewer lines.
    for (const int titleSize : {16, 24, 28, 34}) {
        SCOPED_TRACE(titleSize);
        TestWidget row(QStringLiteral("gl_5_high"), QStringLiteral("long_desc"));
        auto* title = child<QLabel>(row, "titleLabel");
        auto* description = child<QLabel>(row, "descriptionLabel");
        title->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(titleSize));
        row.resize(700, TestWidget::rowHeight);
        row.show();
        QCoreApplication::processEvents();
        const int needed = wrappedHeight(description);
        EXPECT_LE(needed, description->contentsRect().height()) << description->text().toStdString();
        EXPECT_GE(title->height(), title->minimumSizeHint().height()) << "the title keeps its line";
        // At this size the text must need more than one line's height. Without this check, a row
        // that always cut the description to a single line would pass the fit test at every size.
        if (titleSize == 16) {
            EXPECT_GT(needed, description->fontMetrics().height()) << "two lines under the sheet's title";
        }
    }
    ui_testing::loadEnglish(rowTexts());
}

// The description is broken anew for the width that the cells beside it leave: showing the result
// cells narrows it without resizing the row.
TEST_F(RowsTest, DescriptionLinesFollowTheCellsBesideIt) {
    std::map<QString, QString> texts = rowTexts();
    texts[QStringLiteral("long_desc")] =
        QStringLiteral("A canyon at dusk with volumetric light, shadows from every lamp and a long camera flight.");
    ui_testing::loadEnglish(texts);
    TestWidget row(QStringLiteral("gl_5_high"), QStringLiteral("long_desc"));
    row.setCheckPanelVisible(false);
    row.resize(700, TestWidget::rowHeight);
    row.show();
    QCoreApplication::processEvents();
    auto* description = child<QLabel>(row, "descriptionLabel");
    const int wide = description->width();
    row.setResultPanelVisible(true);
    QCoreApplication::processEvents();
    // This is the premise of the next check: if the result cells did not narrow the description,
    // the old line breaks would still fit and prove nothing. It is an ASSERT for that reason.
    ASSERT_LT(description->width(), wide);
    EXPECT_LE(wrappedHeight(description), description->contentsRect().height()) << description->text().toStdString();
    ui_testing::loadEnglish(rowTexts());
}

// A selectable row paints its title and description on the selection colour, whether it was
// selected before it showed or after.
TEST_F(RowsTest, SelectedRowTextsStandOnTheSelectionColour) {
    for (const bool beforeShowing : {true, false}) {
        SCOPED_TRACE(beforeShowing);
        TestWidget row(QStringLiteral("gl_5_high"), QStringLiteral("gl_5_high_desc"), {QStringLiteral("1920")},
                       TestWidget::Kind::Selectable);
        row.resize(800, TestWidget::rowHeight);
        if (beforeShowing) {
            row.select();
        }
        row.show();
        QCoreApplication::processEvents();
        // Runs in both rounds. In the first, the row is already selected and a second select must
        // leave the colour in place; in the second, this is the first selection, made on a row
        // already on screen.
        row.select();
        QCoreApplication::processEvents();
        const QImage shot = row.grab().toImage();
        for (const char* name : {"titleLabel", "descriptionLabel"}) {
            auto* label = child<QLabel>(row, name);
            // Samples 3 pixels in from the label's lower right corner, where background rather
            // than text is expected. A label of 200 by 20 gives its point (197, 17), which is then
            // mapped into the row.
            const QPoint blank = label->mapTo(&row, QPoint(label->width() - 3, label->height() - 3));
            EXPECT_EQ(shot.pixelColor(blank).name(), QStringLiteral("#d4eafc")) << name;
        }
    }
}

// Press and release on the areas of a shown selection row: the cells and the description.
TEST_F(RowsTest, TestRowClicksNeedPressAndReleaseInOneArea) {
    TestWidget row(QStringLiteral("gl_5_high"), QStringLiteral("gl_5_high_desc"));
    row.resize(800, 75);
    row.show();
    QCoreApplication::processEvents();
    const QPoint description = centre(row, child<QWidget>(row, "descriptionPanel"));
    const QPoint onscreen = centre(row, child<QWidget>(row, "onscreenCheckWidget"));
    const QPoint offscreen = centre(row, child<QWidget>(row, "offscreenCheckWidget"));
    struct Case {
        const char* name;
        QPoint press;
        QPoint release;
        Qt::MouseButton button;
        // The last three fields are the numbers of signals expected from one press and release.
        int onscreenToggles;
        int offscreenToggles;
        int descriptions;
    };
    const Case cases[] = {
        {"on-screen cell", onscreen, onscreen, Qt::LeftButton, 1, 0, 0},
        {"off-screen cell", offscreen, offscreen, Qt::LeftButton, 0, 1, 0},
        {"description", description, description, Qt::LeftButton, 0, 0, 1},
        {"description then cell", description, onscreen, Qt::LeftButton, 0, 0, 0},
        {"cell then other cell", onscreen, offscreen, Qt::LeftButton, 0, 0, 0},
        {"right button", onscreen, onscreen, Qt::RightButton, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The spies are new for each case, so their counts start at zero, but the row and its
        // checked state carry over from case to case. That is why the state is compared with the
        // value read just before the press.
        QSignalSpy toggled(&row, &TestWidget::toggled);
        QSignalSpy descriptionClicked(&row, &TestWidget::descriptionClicked);
        const bool before = row.onscreenChecked();
        QTest::mousePress(&row, c.button, Qt::NoModifier, c.press);
        QTest::mouseRelease(&row, c.button, Qt::NoModifier, c.release);
        int on = 0;
        int off = 0;
        // The argument names the column, so true is counted for the on-screen cell and false for
        // the off-screen one.
        for (const auto& arguments : toggled) {
            (arguments.at(0).toBool() ? on : off) += 1;
        }
        EXPECT_EQ(on, c.onscreenToggles) << c.name;
        EXPECT_EQ(off, c.offscreenToggles) << c.name;
        EXPECT_EQ(descriptionClicked.count(), c.descriptions) << c.name;
        // The on-screen state must flip exactly when its own cell toggled. The off-screen case
        // toggles too, yet has to leave this state alone.
        EXPECT_EQ(row.onscreenChecked() != before, c.onscreenToggles == 1) << c.name;
    }
}

// The row is given the index of column 0. A click on the on-screen result reports that index, and
// one on the off-screen result reports column 1 of the same model row.
TEST_F(RowsTest, ResultCellsReportTheirColumn) {
    // The model is declared before the row and so outlives it, which matters because a QModelIndex
    // refers to its model. Two columns are needed for the off-screen index to be valid.
    QStandardItemModel model(1, 2);
    TestWidget row(QStringLiteral("gl_5_high"), QString());
    row.setIndex(model.index(0, 0));
    row.setCheckPanelVisible(false);
    row.setResultPanelVisible(true);
    row.resize(800, 75);
    row.show();
    // The result cells get their places only when the layout has run, and the click points below
    // are computed from those places.
    QCoreApplication::processEvents();
    QSignalSpy results(&row, &TestWidget::resultClicked);
    const QPoint onscreen = centre(row, child<QWidget>(row, "onscreenResultWidget"));
    QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, onscreen);
    QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, centre(row, child<QWidget>(row, "offscreenResultWidget")));
    ASSERT_EQ(results.count(), 2);
    EXPECT_EQ(results.at(0).at(0).value<QModelIndex>(), model.index(0, 0));
    EXPECT_EQ(results.at(1).at(0).value<QModelIndex>(), model.index(0, 1));
}

// The pixels of the cell's two side strips of `margin` pixels, over the label's height, that differ
// from the cell's background.
int inkBesideTheText(QWidget* cell, const QLabel* label, int margin) {
    const QImage image = cell->grab().toImage();
    // The middle of the cell's top pixel row stands for the background, so the texts have to stay
    // clear of that spot.
    const QColor background = image.pixelColor(image.width() / 2, 0);
    int ink = 0;
    // The label's geometry is in its parent's coordinates, which match the cell's image when the
    // cell is that parent. QRect's bottom() is the last row inside the rectangle, hence the <=.
    for (int y = label->geometry().top(); y <= label->geometry().bottom(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // With a margin of 5 and an image 100 pixels wide, x from 0 to 4 and from 95 to 99 is
            // checked.
            const bool inMargin = x < margin || x >= image.width() - margin;
            ink += inMargin && image.pixelColor(x, y) != background ? 1 : 0;
        }
    }
    return ink;
}

// A result cell keeps its texts off its edges: a wide row gives it the room of its longest line, a
// narrow one elides the lines, never into the margins.
TEST_F(RowsTest, ResultTextsKeepTheCellMarginsAndAreElidedWhenTheCellIsNarrow) {
    const QString renderer = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    TestWidget row(QStringLiteral("gl_5_high"), QStringLiteral("gl_5_high_desc"), {QStringLiteral("1920")});
    row.setCheckPanelVisible(false);
    row.setResultPanelVisible(true);
    row.setOffscreenResultVisible(false);
    // With the arrow gone, ink in the side strips has to come from the texts.
    row.setOnscreenArrowVisible(false);
    row.setOnscreenResult(QStringLiteral("52.6028 Frames"), QStringLiteral("(2.63014 Fps)\n") + renderer);
    row.show();
    auto* cell = child<QWidget>(row, "onscreenResultWidget");
    auto* minor = child<QLabel>(row, "onscreenMinorLabel");
    for (const int width : {1400, 200}) {
        SCOPED_TRACE(width);
        row.resize(width, TestWidget::rowHeight);
        QCoreApplication::processEvents();
        // The renderer's name is the longest line of the minor text, so its full width tells
        // whether the cell has to elide.
        const int needed = minor->fontMetrics().horizontalAdvance(renderer);
        if (width > 1000) {
            EXPECT_GE(minor->contentsRect().width(), needed) << "room for the whole name";
        } else {
            EXPECT_LT(minor->contentsRect().width(), needed) << "a cell too narrow for the name";
        }
        // The label's text() stays complete at both widths, unlike the description label, whose
        // text itself is shortened. The cut therefore does not show here, and the margins are
        // checked in the pixels.
        EXPECT_EQ(minor->text(), QStringLiteral("(2.63014 Fps)\n") + renderer);
        EXPECT_EQ(inkBesideTheText(cell, minor, 5), 0);
    }
}

// A selectable row starts without its check and result panels and first line. Clicking its
// description both emits the signal and selects it.
TEST_F(RowsTest, SelectableRowTakesItsColoursFromProperties) {
    TestWidget row(QStringLiteral("gl_5_high"), QString(), {}, TestWidget::Kind::Selectable);
    EXPECT_TRUE(child<QWidget>(row, "checkPanel")->isHidden());
    EXPECT_TRUE(child<QWidget>(row, "resultPanel")->isHidden());
    EXPECT_TRUE(child<QWidget>(row, "verticalLine0")->isHidden());
    // Set before the selection, since the description panel's sheet must carry this colour once
    // the row is selected. The unselected colour is not set, so deselecting returns to #fff.
    row.setProperty("selectColor", QStringLiteral("#123456"));
    QSignalSpy descriptionClicked(&row, &TestWidget::descriptionClicked);
    row.clickDescription();
    EXPECT_EQ(descriptionClicked.count(), 1);
    EXPECT_TRUE(row.isSelected());
    EXPECT_EQ(child<QWidget>(row, "descriptionPanel")->styleSheet(),
              QStringLiteral("QWidget { background-color: #123456; }"));
    row.deselect();
    EXPECT_EQ(child<QWidget>(row, "descriptionPanel")->styleSheet(), QStringLiteral("QWidget { background-color: #fff; }"));
}

// --- Group rows ---

TEST_F(RowsTest, GroupFormsShowTheirParts) {
    // Goes through the four combinations, so a part tied to the wrong flag would show up in one of
    // them. The header starts checked even where it has no check box.
    for (const bool checkable : {false, true}) {
        for (const bool secondColumn : {false, true}) {
            GroupWidget header(QStringLiteral("group_high"), checkable, secondColumn);
            EXPECT_EQ(!child<QLabel>(header, "checkLabel")->isHidden(), checkable);
            EXPECT_EQ(!child<QWidget>(header, "onOffscreenWidget")->isHidden(), secondColumn);
            EXPECT_EQ(!child<QWidget>(header, "verticalLine0")->isHidden(), secondColumn);
            EXPECT_TRUE(header.isChecked());
            EXPECT_EQ(child<QLabel>(header, "groupLabel")->text(), QStringLiteral("High tier"));
            EXPECT_EQ(child<QLabel>(header, "onscreenLabel")->text(), QStringLiteral("Onscreen"));
            EXPECT_EQ(child<QLabel>(header, "offscreenLabel")->text(), QStringLiteral("Offscreen"));
        }
    }
}

// A left click is reported as clicked on either kind of header, but changes the state and emits
// toggled only on a checkable one.
TEST_F(RowsTest, GroupClickTogglesOnlyWhenCheckable) {
    for (const bool checkable : {false, true}) {
        GroupWidget header(QStringLiteral("group_high"), checkable, false);
        header.resize(700, 35);
        QSignalSpy toggled(&header, &GroupWidget::toggled);
        QSignalSpy clicked(&header, &GroupWidget::clicked);
        QTest::mouseClick(&header, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_EQ(clicked.count(), 0);
        QTest::mouseClick(&header, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(toggled.count(), checkable ? 1 : 0);
        // Both headers start checked. One click clears the checkable header, giving false, and
        // leaves the other at true.
        EXPECT_EQ(header.isChecked(), !checkable);
        if (checkable) {
            // Here the argument of toggled is the new state, unlike that of a test row, where it
            // names the column.
            EXPECT_FALSE(toggled.at(0).at(0).toBool());
            EXPECT_TRUE(child<QLabel>(header, "checkLabel")->styleSheet().contains(QStringLiteral("group_checkbox_uncheck.png")));
        }
    }
}

// --- Description panel ---

TEST_F(RowsTest, DescriptionPanelShowsKeysAndClosesOnlyFromItsButton) {
    DescriptionWidget panel;
    // The title shown before any key is set; it has no entry in the loaded dictionary.
    EXPECT_EQ(child<QLabel>(panel, "descriptionTitleLabel")->text(), QStringLiteral("Test Name"));
    EXPECT_EQ(child<QPushButton>(panel, "descriptionCloseButton")->text(), QStringLiteral("Close"));
    EXPECT_TRUE(panel.styleSheet().contains(QStringLiteral("url(:/logo.png)")));
    panel.setTitle(QStringLiteral("gl_5_high"));
    panel.setDescription(QStringLiteral("gl_5_high_desc"), {QStringLiteral("2560")});
    EXPECT_EQ(child<QLabel>(panel, "descriptionTitleLabel")->text(), QStringLiteral("Cascade High"));
    EXPECT_EQ(child<QLabel>(panel, "descriptionLabel")->text(), QStringLiteral("Runs the cascade scene at 2560 pixels."));
    // Without arguments and without an entry, the key itself is shown, and nothing of the previous
    // description remains.
    panel.setDescription(QStringLiteral("unknown_desc"));
    EXPECT_EQ(child<QLabel>(panel, "descriptionLabel")->text(), QStringLiteral("unknown_desc"));
    panel.setPicture(QStringLiteral(":/gl_5_high_full.png"));
    EXPECT_EQ(child<QLabel>(panel, "testPictureLabel")->styleSheet(),
              QStringLiteral("QLabel#testPictureLabel { border-image: url(:/gl_5_high_full.png) 0 0 0 0 stretch stretch; }"));

    QSignalSpy closed(&panel, &DescriptionWidget::closeClicked);
    // This button must not close the panel, so the count stays 0 until the close button is
    // clicked.
    child<QPushButton>(panel, "descriptionHiddenButton")->click();
    EXPECT_EQ(closed.count(), 0);
    child<QPushButton>(panel, "descriptionCloseButton")->click();
    EXPECT_EQ(closed.count(), 1);

    // Only the entry for the close button changes. After localize() the button must show the new
    // text, while the title must still be looked up from the key set earlier instead of falling
    // back to its initial text.
    std::map<QString, QString> german = rowTexts();
    german[QStringLiteral("Close")] = QStringLiteral("Schliessen");
    ui_testing::loadEnglish(german);
    panel.localize();
    EXPECT_EQ(child<QPushButton>(panel, "descriptionCloseButton")->text(), QStringLiteral("Schliessen"));
    EXPECT_EQ(child<QLabel>(panel, "descriptionTitleLabel")->text(), QStringLiteral("Cascade High"));
    ui_testing::loadEnglish(rowTexts());
}

} // namespace
