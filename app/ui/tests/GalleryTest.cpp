// The gallery on a real X server: each page is compared with its checked-in screenshot, and the
// home list is driven with xdotool. The same program runs at scale 1 and, built with
// GalleryScaleTwo.cpp, at QT_SCALE_FACTOR=2; references carry the scale in their names.
//
// VANTREL_UPDATE_REFERENCES=1 rewrites the references instead of comparing.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <ui/DescriptionWidget.h>
#include <ui/DeviceWidget.h>
#include <ui/GroupWidget.h>
#include <ui/TestWidget.h>
#include <ui/testing/ReferenceImage.h>
#include <ui/testing/WindowCapture.h>

#include "WidgetGallery.h"

namespace {

// Checks the look and the click behaviour of the list widgets on a real window. The picture tests
// build a gallery page, or take the fixture's own list, and hand it to matchReference, which
// captures the window and compares it with a PNG chosen by page name and scale. The click tests
// call showList first, fetch a row by its position, click a named part of it through xdotool, and
// then wait until the scripted service or a signal spy has recorded the result.
QString referencePath(const QString& name, int scale) {
    return QDir(QStringLiteral(VANTREL_UI_REFERENCE_DIR)).filePath(QStringLiteral("%1_x%2.png").arg(name).arg(scale));
}

class GalleryTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture object exists, so the texts are loaded by the time a
    // ListPage member is built.
    static void SetUpTestSuite() { gallery::loadTexts(); }
    void SetUp() override {
        if (!ui_testing::onXcb()) {
            GTEST_SKIP() << "needs the xcb platform";
        }
    }

    static int scale() { return qRound(qApp->devicePixelRatio()); }

    static void matchReference(QWidget* page, const QString& name) {
        page->show();
        const QImage shot = ui_testing::captureWindow(page, name + QStringLiteral(".png"));
        // ASSERT leaves only this helper, not the calling test; here it keeps a null capture from
        // reaching the size check and the comparison.
        ASSERT_FALSE(shot.isNull()) << name.toStdString();
        // The capture is in device pixels, so at scale 2 it must be twice the page's width and
        // height.
        EXPECT_EQ(shot.size(), QSize(gallery::kPageWidth, gallery::kPageHeight) * scale());
        // The shared tolerance: font hinting and antialiasing differ a little between processors.
        const QString problem = ui_testing::matchReference(shot, referencePath(name, scale()));
        EXPECT_TRUE(problem.isEmpty()) << name.toStdString() << ": " << problem.toStdString();
    }

    // A left click of the X server's pointer at the centre of `part`.
    static void click(QWidget* part) {
        // Qt maps in logical coordinates while xdotool takes the server's pixels: at ratio 2 a
        // centre at (100, 40) becomes (200, 80).
        const QPoint native = part->mapToGlobal(part->rect().center()) * part->devicePixelRatioF();
        // Blocks until xdotool has exited, without running Qt's event loop. The click is therefore
        // handled later, and callers have to wait for its effect.
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {QStringLiteral("mousemove"), QString::number(native.x()),
                                     QString::number(native.y()), QStringLiteral("click"), QStringLiteral("1")}),
                  0);
    }
    template <typename Row>
    static QWidget* part(Row* row, const char* name) {
        return row->template findChild<QWidget*>(QString::fromLatin1(name));
    }

    void showList() {
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, 5000));
        QTest::qWait(100);  // the X server's time to place the window before xdotool clicks into it
    }
    gallery::ListPage list;
};

TEST_F(GalleryTest, DeviceAndGroupRowsMatchTheirReference) {
    const auto page = gallery::devicesAndGroupsPage();
    matchReference(page.get(), QStringLiteral("gallery_devices"));
}

TEST_F(GalleryTest, TestRowsMatchTheirReference) {
    const auto page = gallery::testRowsPage();
    matchReference(page.get(), QStringLiteral("gallery_tests"));
}

TEST_F(GalleryTest, HomeListMatchesItsReference) {
    matchReference(&list, QStringLiteral("gallery_list"));
}

TEST_F(GalleryTest, RetinaPicturesAtScaleTwo) {
    DeviceWidget device;
    device.setImageType(QStringLiteral("dGPU"));
    TestWidget test(QStringLiteral("a1"), QString());
    // The prefix stands directly behind "url(:/", so at scale 1 "retina_config_dgpu.png" would not
    // pass for "config_dgpu.png".
    const QString prefix = scale() > 1 ? QStringLiteral("retina_") : QString();
    EXPECT_TRUE(part(&device, "imageLabel")->styleSheet().contains(QStringLiteral("url(:/") + prefix + "config_dgpu.png)"));
    EXPECT_TRUE(part(&test, "onscreenCheckLabel")->styleSheet().contains(QStringLiteral("url(:/") + prefix + "checkbox_check.png)"));
}

TEST_F(GalleryTest, TickingATestSendsTheSelection) {
    showList();
    auto* test = list.home.row<TestWidget>(4);
    ASSERT_NE(test, nullptr);
    EXPECT_FALSE(test->onscreenChecked());
    click(part(test, "onscreenCheckWidget"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.home.service.count("setTestSelection") > 0; }, 5000));
    // Comparing the whole call list also shows that one click sends one selection and nothing
    // else.
    EXPECT_EQ(list.home.service.calls(), (std::vector<std::string>{"setTestSelection a2 1"}));
    EXPECT_TRUE(test->onscreenChecked());
}

TEST_F(GalleryTest, RefusedTickIsRestored) {
    showList();
    auto* test = list.home.row<TestWidget>(6);
    ASSERT_NE(test, nullptr);
    QSignalSpy asked(&list.home.tests, &TestListModel::runAloneSelected);
    click(part(test, "onscreenCheckWidget"));
    // wait() reports only a signal that arrives while it waits; the count covers one that was
    // emitted before.
    EXPECT_TRUE(asked.wait(5000) || asked.count() == 1);
    ui_testing::settle();
    EXPECT_FALSE(test->onscreenChecked()) << "the run-alone test waits for its confirmation";
    EXPECT_EQ(list.home.service.count("setTestSelection"), 0u);
}

TEST_F(GalleryTest, ClickingAGroupAsksForTheWholeGroup) {
    showList();
    auto* header = list.home.row<GroupWidget>(2);
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(header->isChecked()) << "one of two tests chosen";
    click(part(header, "groupLabel"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.home.service.count("setGroupSelection") > 0; }, 5000));
    // A partly chosen group is completed, not cleared, and in one call for the group instead of
    // one for each test.
    EXPECT_EQ(list.home.service.calls(), (std::vector<std::string>{"setGroupSelection high 1"}));
}

TEST_F(GalleryTest, ClickingADescriptionFillsThePanel) {
    showList();
    auto* test = list.home.row<TestWidget>(3);
    ASSERT_NE(test, nullptr);
    QSignalSpy described(&list.home.list, &ItemScrollWidget::descriptionClicked);
    click(part(test, "titleLabel"));
    ASSERT_TRUE(described.wait(5000));
    // The signal carries an index of the combined model, so row 3 counts the configurations and
    // headers above the test.
    EXPECT_EQ(described.at(0).at(0).value<QModelIndex>(), list.home.concat.index(3, 0));
    EXPECT_EQ(list.description->findChild<QLabel*>(QStringLiteral("descriptionTitleLabel"))->text(),
              QStringLiteral("Cascade High"));
    EXPECT_EQ(list.home.service.calls(), std::vector<std::string>{}) << "a description click chooses nothing";
}

} // namespace
