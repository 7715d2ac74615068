#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

#include <ui/LoadingScreen.h>
#include <ui/testing/UiDictionaryFixture.h>

namespace {

class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_testing::loadEnglish({
            {QStringLiteral("gl_5_high_off"), QStringLiteral("High Offscreen")},
            {QStringLiteral("gl_5_high"), QStringLiteral("High")},
            {QStringLiteral("gl_5_high_OFF"), QStringLiteral("High OFF")},
            {QStringLiteral("TestLoading"),
             QStringLiteral("This test will display a mosaic render of the %s scene while computing high "
                            "resolution frames offscreen.")},
            {QStringLiteral("IsLoading"), QStringLiteral("%s is loading")},
        });
        screen.resize(640, 360);
    }
    QString text(const char* name) {
        return screen.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // The colour in the middle of the picture area, above the information band.
    QColor backgroundColour() {
        const QImage image = screen.grab().toImage();
        return image.pixelColor(image.width() / 2, 10);
    }

    LoadingScreen screen;
};

TEST_F(LoadingScreenTest, StartsEmptyWithABusyBar) {
    EXPECT_EQ(screen.objectName(), QStringLiteral("LoadingScreen"));
    auto* bar = screen.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_TRUE(text("testNameLabel").isEmpty());
    EXPECT_TRUE(text("descriptionLabel").isEmpty());
}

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
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/loading (\"pictures\")-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("gl_5_high_loading.png"));
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 40));
    ASSERT_TRUE(picture.save(path));

    screen.setTest(QStringLiteral("gl_5_high"), path);
    EXPECT_EQ(backgroundColour(), QColor(200, 30, 40));

    screen.setTest(QStringLiteral("gl_5_high"), folder.filePath(QStringLiteral("missing_loading.png")));
    EXPECT_EQ(backgroundColour(), QColor(Qt::black));
}

} // namespace
