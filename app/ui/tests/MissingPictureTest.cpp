// A build whose pictures lack one file (VANTREL_UI_LEFT_OUT): the main window still starts, the
// place of that picture stays blank, and painting it again and again warns nothing.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <memory>

#include <ui/ApplicationSetup.h>
#include <ui/MainWindow.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>
#include <ui/testing/WindowCapture.h>

namespace {

const QString kLeftOut = QStringLiteral(VANTREL_UI_LEFT_OUT);

std::atomic<int> warnings{0};

void countWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        ++warnings;
        fprintf(stderr, "Qt warning: %s\n", qPrintable(message));
    }
}

} // namespace

// The program's full picture list gives way to the one built here without the left-out file.
// Resource functions are declared at global scope, so this helper stays outside the namespace.
static void dropFullPictureList() {
    Q_CLEANUP_RESOURCE(pictures);
}

namespace {

class MissingPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ui_testing::onXcb()) {
            GTEST_SKIP() << "needs the xcb platform";
        }
        dropFullPictureList();
        QtUI::setupApplication();
        qInstallMessageHandler(countWarnings);
        ui_testing::loadEnglish(ui_testing::shellEnglish());
        service.config[12] = "/nonexistent/synchronized";
    }
    void TearDown() override {
        window.reset();
        qInstallMessageHandler(nullptr);
    }

    ui_testing::ScriptedBenchmarkService service;
    std::unique_ptr<QtUI::MainWindow> window;
};

// True when every pixel of the rectangle has the colour of its first one.
bool isPlain(const QImage& image, const QRect& rect) {
    const QRgb first = image.pixel(rect.topLeft());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixel(x, y) != first) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(MissingPictureTest, WindowShowsABlankPlaceAndWarnsNothingPerPaint) {
    ASSERT_FALSE(QFile::exists(QStringLiteral(":/") + kLeftOut)) << "the build still holds the picture";
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/results_base.png"))) << "the other pictures are gone too";

    window = std::make_unique<QtUI::MainWindow>();
    window->setBenchmarkService(&service);
    window->resize(1280, 768);
    window->show();
    const QImage shot = ui_testing::captureWindow(window.get(), QStringLiteral("missing_picture.png"));
    ASSERT_FALSE(shot.isNull());

    // The home tab, checked at start, would show the left-out active picture; its symbol area is
    // plain, while the results tab beside it shows its symbol.
    const auto symbolArea = [this, &shot](const char* name) {
        auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
        const QRect area(button->mapTo(window.get(), QPoint(8, 8)), QSize(64, 48));
        const qreal scale = qreal(shot.width()) / window->width();
        return QRect((QRectF(area).topLeft() * scale).toPoint(), (QSizeF(area.size()) * scale).toSize());
    };
    EXPECT_TRUE(window->findChild<QPushButton*>(QStringLiteral("homeButton"))->isChecked());
    EXPECT_TRUE(isPlain(shot, symbolArea("homeButton")));
    EXPECT_FALSE(isPlain(shot, symbolArea("resultsButton")));

    const int beforeRepaints = warnings;
    for (int i = 0; i < 20; ++i) {
        window->repaint();
        ui_testing::settle();
    }
    EXPECT_EQ(warnings, beforeRepaints) << "painting warns";
    EXPECT_EQ(warnings, 0);
}

} // namespace
