/*
 * Drives showMessageBox the way a user would and checks both the box and the boolean answer. Each
 * test first arms a callback with onNextModal and then makes the call, which returns once the box
 * is closed; arming afterwards would come too late. The callback looks at the box's child widgets
 * by object name and ends the box with a click or a key. What it learns reaches the test body
 * through captured locals.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

#include <ui/MessageBox.h>
#include <ui/testing/ModalWatcher.h>
#include <ui/testing/UiDictionaryFixture.h>
#include <ui/testing/WindowCapture.h>

namespace {

using ui_testing::onNextModal;

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ui_testing::onXcb()) {
            GTEST_SKIP() << "needs the xcb platform";
        }
        ui_testing::loadEnglish(ui_testing::shellEnglish());
    }
};

QPushButton* button(QWidget* box, const char* name) {
    return box->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The capture is in device pixels while mapTo works in logical ones, hence the scaling. A button
// at (10, 20) in the box is sampled at (13, 23) at ratio 1 and at (26, 46) at ratio 2.
QColor colourInside(const QImage& shot, QWidget* box, QWidget* widget) {
    const QPoint corner = widget->mapTo(box, QPoint(3, 3)) * shot.devicePixelRatio();
    return shot.pixelColor(corner);
}

TEST_F(MessageBoxTest, AcceptAndRejectButtonsAreStyledAndReturnAccepts) {
    // A failing ASSERT inside the callback leaves just the callback, so this flag tells the test
    // body whether the checks ran to their end.
    bool checked = false;
    onNextModal([&checked](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Data synchronization"));
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        QPushButton* accept = button(box, "acceptButton");
        QPushButton* reject = button(box, "rejectButton");
        ASSERT_NE(accept, nullptr);
        ASSERT_NE(reject, nullptr);
        EXPECT_EQ(accept->text(), QStringLiteral("OK"));
        EXPECT_EQ(reject->text(), QStringLiteral("Cancel"));
        const QImage shot = ui_testing::captureWindow(box, QStringLiteral("message_box_ok_cancel.png"));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(colourInside(shot, box, accept), QColor(0x83, 0xb5, 0x53));
        EXPECT_EQ(colourInside(shot, box, reject), QColor(0x34, 0x2f, 0x27));
        checked = true;
        box->activateWindow();
        EXPECT_TRUE(ui_testing::sendKey("Return"));
    });
    EXPECT_TRUE(showMessageBox(QStringLiteral("SyncLotDialogTitle"), QStringLiteral("ConfirmDialogBody"),
                               QStringLiteral("OK"), QStringLiteral("Cancel"), QMessageBox::NoIcon));
    EXPECT_TRUE(checked);
}

TEST_F(MessageBoxTest, ClickedButtonDecidesTheAnswer) {
    struct Case {
        const char* name;
        bool withReject;
        const char* click;
        bool accepted;
    };
    // withReject picks the overload: with a reject text the box has two buttons, without one
    // findChild must give null for "rejectButton".
    const Case cases[] = {
        {"reject clicked", true, "rejectButton", false},
        {"accept clicked", true, "acceptButton", true},
        {"single button clicked", false, "acceptButton", true},
    };
    for (const Case& c : cases) {
        onNextModal([&c](QWidget* box) {
            EXPECT_EQ(button(box, "rejectButton") != nullptr, c.withReject) << c.name;
            QPushButton* target = button(box, c.click);
            ASSERT_NE(target, nullptr) << c.name;
            target->click();
        });
        const bool accepted =
            c.withReject ? showMessageBox(QStringLiteral("Close"), QStringLiteral("ConfirmDialogBody"),
                                          QStringLiteral("Yes"), QStringLiteral("No"), QMessageBox::NoIcon)
                         : showMessageBox(QStringLiteral("Close"), QStringLiteral("ConfirmDialogBody"),
                                          QStringLiteral("OK"), QMessageBox::Information);
        EXPECT_EQ(accepted, c.accepted) << c.name;
    }
}

TEST_F(MessageBoxTest, ServerTextsShowLiterallyWithTheirLinks) {
    // Markup, a stray quote, a line break and an address with an ampersand share one string, so
    // escaping and link making are tried against each other.
    const QString text = QStringLiteral("<b>Maintenance</b> \"><script>x()</script>\nSee https://status.example/a?b&c");
    QString shown;
    QString html;
    onNextModal([&](QWidget* box) {
        QLabel* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::RichText);
        html = label->text();
        // Parsing the label's HTML and reading it back as plain text gives what the reader sees.
        // It equals the input just when the tags were escaped and the line break survived.
        QTextDocument document;
        document.setHtml(html);
        shown = document.toPlainText();
        button(box, "acceptButton")->click();
    });
    showMessageBox(QStringLiteral("SyncLotDialogTitle"), text, QStringLiteral("OK"), QMessageBox::NoIcon);
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(html.contains(QStringLiteral("<br>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<A href=\"https://status.example/a?b&amp;c\">"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<b>"))) << html.toStdString();
}

} // namespace
