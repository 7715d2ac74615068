/*
 * Checks the loading screen's texts, waiting line, background picture and layout through its child
 * widgets, found by object name. Each test has its own screen tied to a ManualClock, which the
 * test moves forward by hand, so no real waiting is involved. setTest() begins a load: it sets the
 * texts and picture and restarts the count of seconds, and after three seconds the loading line
 * gives way to one that tells the time waited. The expected strings come from the dictionary
 * loaded in SetUp() or in the test itself.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include <service/testing/ManualClock.h>
#include <ui/LoadingScreen.h>
#include <ui/testing/UiDictionaryFixture.h>

namespace {

class LoadingScreenTest : public ::testing::Test {
protected:
    // Runs after the screen member has been constructed, so the texts the tests expect have to be
    // looked up when setTest() or showWaited() is called.
    void SetUp() override {
        ui_testing::loadEnglish({
            {QStringLiteral("gl_5_high_off"), QStringLiteral("High Offscreen")},
            {QStringLiteral("gl_5_high"), QStringLiteral("High")},
            {QStringLiteral("gl_5_high_OFF"), QStringLiteral("High OFF")},
            {QStringLiteral("TestLoading"),
             QStringLiteral("This test will display a mosaic render of the %s scene while computing high "
                            "resolution frames offscreen.")},
            {QStringLiteral("IsLoading"), QStringLiteral("%s is loading")},
            {QStringLiteral("WarmingUp"), QStringLiteral("Preparing the scene: %1 s")},
        });
        screen.resize(640, 360);
    }
    QString text(const char* name) {
        return screen.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // The colour in the middle of the picture area, above the information band.
    QColor backgroundColour() {
        // grab() also renders a widget that is not shown, which the picture test relies on, as it
        // never calls show().
        const QImage image = screen.grab().toImage();
        return image.pixelColor(image.width() / 2, 10);
    }

    // Must stay above the screen: members are initialised in the order of declaration, and the
    // screen's constructor is given this clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    LoadingScreen screen{nullptr, clock};
};

TEST_F(LoadingScreenTest, StartsEmptyWithABusyBar) {
    EXPECT_EQ(screen.objectName(), QStringLiteral("LoadingScreen"));
    auto* bar = screen.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
    // share done.
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_TRUE(text("testNameLabel").isEmpty());
    EXPECT_TRUE(text("descriptionLabel").isEmpty());
}

// A load that takes longer than a few seconds says what is happening, with the seconds waited.
TEST_F(LoadingScreenTest, ALongLoadSaysThatTheSceneIsPrepared) {
    screen.setTest(QStringLiteral("gl_5_high"), QString());
    screen.show();
    const QString loading = text("loadingTextLabel");
    // Passes the seconds in directly, without moving the clock, and tests the last value that must
    // not change the line yet.
    screen.showWaited(LoadingScreen::kExplainAfterSeconds - 1);
    EXPECT_EQ(text("loadingTextLabel"), loading) << "a short load keeps its line";
    screen.showWaited(12);
    EXPECT_EQ(text("loadingTextLabel"), QStringLiteral("Preparing the scene: 12 s"));
    // Repeating the same id still counts as a new load, so the line must go back to its first
    // text.
    screen.setTest(QStringLiteral("gl_5_high"), QString());
    EXPECT_EQ(text("loadingTextLabel"), loading) << "the next test starts over";
}

// The screen's own clock counts whole seconds from the start of each load; the line changes at
// the third second, not a millisecond before. A hidden screen leaves its line alone, and is
// brought up to date when it shows again, then ticks on the load's whole seconds.
TEST_F(LoadingScreenTest, ItsClockExplainsFromTheThirdSecondOfEachLoad) {
    using std::chrono::milliseconds;
    screen.setTest(QStringLiteral("gl_5_high"), QString());
    screen.show();
    const QString loading = text("loadingTextLabel");
    struct Step {
        milliseconds advance;
        const char* line;  // null: the loading line as it was
    };
    // The advances add up to 2999, 3000, 3999, 4000 and 12000 ms. Part seconds are dropped, so
    // 3999 ms still reads 3 s, and one jump of 8000 ms must end at 12 s.
    const Step steps[] = {
        {milliseconds(2999), nullptr},
        {milliseconds(1), "Preparing the scene: 3 s"},
        {milliseconds(999), "Preparing the scene: 3 s"},
        {milliseconds(1), "Preparing the scene: 4 s"},
        {milliseconds(8000), "Preparing the scene: 12 s"},
    };
    for (const Step& step : steps) {
        clock->advance(step.advance);
        EXPECT_EQ(text("loadingTextLabel"), step.line ? QString::fromLatin1(step.line) : loading)
            << "after " << step.advance.count() << " ms more";
    }

    screen.setTest(QStringLiteral("gl_5_high"), QString());
    // The clock already stands at 12000 ms here; only time since the last setTest() may count, or
    // the line would change at once.
    clock->advance(milliseconds(2999));
    EXPECT_EQ(text("loadingTextLabel"), loading) << "the next load counts from its own start";
    clock->advance(milliseconds(1));
    EXPECT_EQ(text("loadingTextLabel"), QStringLiteral("Preparing the scene: 3 s"));

    screen.hide();
    EXPECT_EQ(clock->pendingTimers(), 0u) << "a hidden screen does not count";
    // 3000 ms plus 5400 ms gives 8400 ms of load, so the line should read 8 s once the screen
    // shows again, although it stays at 3 s while hidden.
    clock->advance(milliseconds(5400));
    EXPECT_EQ(text("loadingTextLabel"), QStringLiteral("Preparing the scene: 3 s"));
    screen.show();
    EXPECT_EQ(text("loadingTextLabel"), QStringLiteral("Preparing the scene: 8 s")) << "up to date when shown";
    // 8400 plus 599 is 8999 ms, and one more makes 9000. After showing, the next tick must
    // therefore come in 600 ms; a full second counted from show() would be 400 ms late.
    clock->advance(milliseconds(599));
    EXPECT_EQ(text("loadingTextLabel"), QStringLiteral("Preparing the scene: 8 s"));
    clock->advance(milliseconds(1));
    EXPECT_EQ(text("loadingTextLabel"), QStringLiteral("Preparing the scene: 9 s")) << "on the load's ninth second";
}

// The ending _off brings the description: for gl_5_high_off it takes in the name of gl_5_high,
// High, while the name label shows the full id's own text. The loading line is the same for all
// three ids.
TEST_F(LoadingScreenTest, TextsFollowTheTestId) {
    struct Case {
        const char* id;
        const char* name;
        const char* description;
    };
    static const Case kCases[] = {
        {"gl_5_high_off", "High Offscreen",
         "This test will display a mosaic render of the High scene while computing high resolution frames "
         "offscreen."},
        {"gl_5_high", "High", ""},
        {"gl_5_high_OFF", "High OFF", ""}, // the suffix is case-sensitive
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        screen.setTest(QString::fromLatin1(c.id), QStringLiteral("/nonexistent.png"));
        EXPECT_EQ(text("testNameLabel"), QString::fromLatin1(c.name));
        EXPECT_EQ(text("descriptionLabel"), QString::fromLatin1(c.description));
        EXPECT_EQ(text("loadingTextLabel"), QStringLiteral("Vantrel is loading"));
    }
}

TEST_F(LoadingScreenTest, PictureFillsTheBackgroundAndAMissingOneLeavesItBlack) {
    // The blank, brackets and quotes in the folder's name would need escaping if a path were
    // written into a style sheet, so they show whether the picture loads from any such path.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/loading (\"pictures\")-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("gl_5_high_loading.png"));
    // PNG keeps colours exactly, so the sampled pixel can be compared for equality, and 64 x 36
    // has the same proportions as the 640 x 360 screen.
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    ASSERT_TRUE(picture.save(path));

    screen.setTest(QStringLiteral("gl_5_high"), path);
    EXPECT_EQ(backgroundColour(), QColor(200, 30, 40));

    // Comes after a picture that did load, so black also proves that the earlier background was
    // removed.
    screen.setTest(QStringLiteral("gl_5_high"), folder.filePath(QStringLiteral("missing_loading.png")));
    EXPECT_EQ(backgroundColour(), QColor(Qt::black));
}

// How far the label's text, measured line by line with the label's own font, exceeds its contents;
// empty when it fits.
QString overflow(const QLabel* label) {
    const QRect room = label->contentsRect();
    // The trial rectangle is as wide as the label but 1 << 20 = 1048576 pixels high, so wrapped
    // text can run down freely and its true height is measured.
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(QRect(0, 0, room.width(), 1 << 20), label->wordWrap() ? Qt::TextWordWrap : 0,
                                           label->text());
    if (needed.width() <= room.width() && needed.height() <= room.height()) {
        return QString();
    }
    return QStringLiteral("%1: %2 x %3 in %4 x %5")
        .arg(label->objectName())
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// The screen keeps the size it is given, down to a small window, however long the test's name is:
// each text fits its label, whole when it can (a smaller font first), else elided.
TEST_F(LoadingScreenTest, LongTextsFitTheSizeGivenWithoutWideningIt) {
    // Makes 30 words, Offscreen0 to Offscreen29, 349 characters once trimmed. The id without _off
    // gets the same name below, so the description has to cope with it too.
    QString longName;
    for (int i = 0; i < 30; ++i) {
        longName += QStringLiteral("Offscreen%1 ").arg(i);
    }
    ui_testing::loadEnglish({
        {QStringLiteral("gl_5_normal_off"), QStringLiteral("OpenGL Scene 5 Normal Offscreen")},
        {QStringLiteral("gl_5_high"), QStringLiteral("High")},
        {QStringLiteral("gl_5_long_off"), longName.trimmed()},
        {QStringLiteral("gl_5_long"), longName.trimmed()},
        {QStringLiteral("TestLoading"),
         QStringLiteral("This test will display a mosaic render of the %s scene while computing high "
                        "resolution frames offscreen.")},
        {QStringLiteral("IsLoading"), QStringLiteral("%s is loading")},
    });
    struct Case {
        const char* id;
        QSize size;
        bool elided;  // the name cannot be shown whole
    };
    const Case cases[] = {
        {"gl_5_normal_off", QSize(640, 360), false},
        {"gl_5_normal_off", QSize(1280, 720), false},
        {"gl_5_long_off", QSize(640, 360), true},
        {"gl_5_long_off", QSize(320, 180), true},
    };
    screen.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.size.width()));
        screen.resize(c.size);
        screen.setTest(QString::fromLatin1(c.id), QStringLiteral("/nonexistent.png"));
        // Lets the layout act on the new size and texts before anything is measured; a label
        // demanding more room would show up as a changed screen size.
        QApplication::processEvents();
        EXPECT_EQ(screen.size(), c.size);
        for (const char* name : {"testNameLabel", "descriptionLabel", "loadingTextLabel"}) {
            const auto* label = screen.findChild<QLabel*>(QString::fromLatin1(name));
            EXPECT_EQ(overflow(label), QString());
            EXPECT_LE(label->mapTo(&screen, label->rect().bottomRight()).x(), c.size.width()) << name;
        }
        const auto* name = screen.findChild<QLabel*>(QStringLiteral("testNameLabel"));
        EXPECT_FALSE(name->geometry().intersects(screen.findChild<QLabel*>(QStringLiteral("loadingTextLabel"))->geometry()))
            << "the name under the loading line";
        const QString shown = text("testNameLabel");
        if (c.elided) {
            // 0x2026 is the ellipsis character. Together with the next check it shows that the
            // name was cut at its end and not at its start.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Offscreen0"))) << shown.toStdString();
        } else {
            // The name may be broken over lines, so line feeds are turned back into spaces before
            // checking that no word is lost.
            EXPECT_EQ(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                      QStringLiteral("OpenGL Scene 5 Normal Offscreen"));
        }
    }
    // A name that fits at the full size keeps it.
    screen.resize(1280, 720);
    // Follows the 320 x 180 case, so a font made smaller for a long name must not carry over to a
    // short one.
    screen.setTest(QStringLiteral("gl_5_high"), QStringLiteral("/nonexistent.png"));
    QApplication::processEvents();
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("testNameLabel"))->font().pixelSize(), 44);
}

} // namespace
