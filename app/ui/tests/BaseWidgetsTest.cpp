/*
 * Drives the scrolling list, its selectable variant, the selectable item and the picture button
 * with direct calls and synthetic input, then checks their signals, selection state and painted
 * pixels. The selection tests share a fixture that writes the signals of the list and of its items
 * into one text log, so their order across senders can be compared. The button tests write
 * one-colour pictures to a temporary folder, name them in a style sheet and render the button into
 * an image, so that the colour of one pixel tells which picture was used.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include <ui/PushButton.h>
#include <ui/ScrollWidget.h>
#include <ui/SelectableScrollWidget.h>
#include <ui/SelectableWidget.h>

namespace {

// Makes an item without a parent: the list takes it over in addItem and deletes it in clear, so
// the caller must not. The fixed height keeps the layout from stretching it, which lets the
// heights add up exactly, 30 + 45 = 75.
QWidget* fixedItem(int height) {
    auto* item = new QWidget();
    item->setFixedHeight(height);
    item->resize(100, height);
    return item;
}

TEST(ScrollWidgetTest, ItemsGoAboveTheSpacerAndClearStartsAgain) {
    ScrollWidget list;
    EXPECT_EQ(list.objectName(), QStringLiteral("ScrollWidget"));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.contentHeight(), 0);
    EXPECT_EQ(list.itemAt(0), nullptr) << "entry 0 of an empty list is the spacer";

    QWidget* first = fixedItem(30);
    QWidget* second = fixedItem(45);
    list.addItem(first);
    list.addItem(second);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemAt(0), first);
    EXPECT_EQ(list.itemAt(1), second);
    // With two items the spacer has moved to entry 2, so asking for index count() must give null
    // and not the spacer. Index 3 is past the spacer as well.
    EXPECT_EQ(list.itemAt(2), nullptr);
    EXPECT_EQ(list.itemAt(-1), nullptr);
    EXPECT_EQ(list.itemAt(3), nullptr);
    EXPECT_EQ(list.contentHeight(), 75);

    // QPointer turns null when its object is destroyed. As no event loop runs before the check,
    // the items must be gone by the time clear returns; a deleteLater would fail here.
    QPointer<QWidget> watched(first);
    list.clear();
    EXPECT_TRUE(watched.isNull()) << "clear deletes the items";
    EXPECT_EQ(list.count(), 0);
    // The spacer must survive clear and stay last: the new item becomes entry 0, and entry 1 still
    // reads as null.
    QWidget* again = fixedItem(10);
    list.addItem(again);
    EXPECT_EQ(list.itemAt(0), again);
    EXPECT_EQ(list.itemAt(list.count()), nullptr);
}

TEST(ScrollWidgetTest, ScrolledCarriesTheFractionAndResizedTheSize) {
    ScrollWidget list;
    QSignalSpy scrolled(&list, &ScrollWidget::scrolled);
    QSignalSpy resized(&list, &ScrollWidget::resized);
    // Qt holds back the resize event of a hidden widget, so the list is shown first. Showing may
    // send a size of its own, hence at least one signal and a look at the last one only.
    list.show();
    list.resize(400, 600);
    ASSERT_GE(resized.count(), 1);
    EXPECT_EQ(resized.last().at(0).toSize(), QSize(400, 600));

    QScrollBar* bar = list.findChild<QScrollArea*>(QStringLiteral("scrollArea"))->verticalScrollBar();
    // The list is empty, so the range is set by hand. Moving the bar from 0 to 100 of 400 gives
    // one signal with 100 / 400 = 0.25.
    bar->setRange(0, 400);
    bar->setValue(100);
    ASSERT_EQ(scrolled.count(), 1);
    EXPECT_DOUBLE_EQ(scrolled.last().at(0).toDouble(), 0.25);

    // Shrinking the range pulls the value from 100 back to 0, which signals by itself; the spy is
    // cleared after that. The signal is then emitted by hand, because setting 0 again would send
    // nothing, and a maximum of 0 must not end in a division by zero.
    bar->setRange(0, 0);
    scrolled.clear();
    emit bar->valueChanged(0);
    ASSERT_EQ(scrolled.count(), 1);
    EXPECT_DOUBLE_EQ(scrolled.last().at(0).toDouble(), 0.0) << "nothing to scroll reads as the top";
}

class SelectionTest : public ::testing::Test {
protected:
    // Call it once per test: a second call would connect the list's signals again and log each of
    // them twice, and the numbers in the "deselected" entries would restart at 0.
    void fill(int count) {
        for (int i = 0; i < count; ++i) {
            auto* item = new SelectableWidget();
            item->resize(100, 20);
            items.push_back(item);
            list.addItem(item);
            connect(item, i);
        }
        QObject::connect(&list, &SelectableScrollWidget::currentItemChanged, [this](SelectableWidget* current,
                                                                                   SelectableWidget* previous) {
            events.push_back("item " + std::to_string(position(current)) + " from " +
                             std::to_string(position(previous)));
        });
        QObject::connect(&list, &SelectableScrollWidget::currentRowChanged,
                         [this](int row) { events.push_back("row " + std::to_string(row)); });
    }
    void connect(SelectableWidget* item, int i) {
        QObject::connect(item, &SelectableWidget::deselected,
                         [this, i] { events.push_back("deselected " + std::to_string(i)); });
    }
    // Compares addresses only and never follows the pointer. Null and unknown items give -1, which
    // is why a first selection is logged as "from -1".
    int position(SelectableWidget* item) const {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == item) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    SelectableScrollWidget list;
    // Pointers borrowed from the list, in the order of adding, so that the index equals the row.
    // Whoever clears the list must clear this too.
    std::vector<SelectableWidget*> items;
    std::vector<std::string> events;
};

TEST_F(SelectionTest, SetCurrentRowOutOfRangeSelectsTheFirstRow) {
    fill(3);
    struct Case {
        int row;
        int selected;
    };
    // Rows -1, 3 and 7 lie outside 0 to 2 and fall back to row 0. The selection carries over
    // between cases, so 3 and 7 select the row that is already current and must still signal.
    // Entry 0 of the log is the item signal, entry 1 the row.
    for (const Case& c : {Case{-1, 0}, Case{3, 0}, Case{7, 0}, Case{2, 2}, Case{1, 1}}) {
        events.clear();
        list.setCurrentRow(c.row);
        ASSERT_FALSE(events.empty()) << c.row;
        EXPECT_EQ(events[1], "row " + std::to_string(c.selected)) << c.row;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(items[static_cast<std::size_t>(i)]->isSelected(), i == c.selected) << c.row;
        }
    }
}

TEST_F(SelectionTest, EmptyListSelectsNothing) {
    // Adds no items but still connects the list's signals, so an empty log means that nothing was
    // emitted.
    fill(0);
    list.setCurrentRow(-1);
    list.setCurrentRow(0);
    EXPECT_TRUE(events.empty());
}

TEST_F(SelectionTest, SignalsComeInOrderAndEveryOtherItemIsDeselected) {
    fill(3);
    list.setCurrentRow(1);
    // Items 0 and 2 report being deselected although neither was selected before: the signal goes
    // to all but the new current item, in row order, after the item and row signals.
    EXPECT_EQ(events, (std::vector<std::string>{"item 1 from -1", "row 1", "deselected 0", "deselected 2"}));
    events.clear();
    list.setCurrentRow(2);
    EXPECT_EQ(events, (std::vector<std::string>{"item 2 from 1", "row 2", "deselected 0", "deselected 1"}));
    events.clear();
    list.setCurrentRow(2);
    EXPECT_EQ(events, (std::vector<std::string>{"item 2 from 2", "row 2", "deselected 0", "deselected 1"}))
        << "selecting the current item repeats the sequence";
}

TEST_F(SelectionTest, ClearForgetsThePreviousItem) {
    fill(2);
    list.setCurrentRow(1);
    list.clear();
    // The list has just deleted these widgets. Dropping the pointers also makes the new item
    // number 0 for position.
    items.clear();
    events.clear();
    auto* item = new SelectableWidget();
    items.push_back(item);
    list.addItem(item);
    list.setCurrentRow(0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], "item 0 from -1");
}

TEST(SelectableWidgetTest, PressAndReleaseInsideSelect) {
    struct Case {
        const char* name;
        QPoint press;
        QPoint release;
        Qt::MouseButton button;
        bool selects;
    };
    const Case cases[] = {
        {"left inside", {10, 10}, {20, 15}, Qt::LeftButton, true},
        {"right inside (any button)", {10, 10}, {10, 10}, Qt::RightButton, true},
        {"release outside", {10, 10}, {150, 10}, Qt::LeftButton, false},
        {"press outside", {-5, 10}, {10, 10}, Qt::LeftButton, false},
    };
    // Each case gets a fresh item, so no pressed or selected state carries over. The item is 100
    // wide: x = 150 releases past its right edge, x = -5 presses left of it.
    for (const Case& c : cases) {
        SelectableWidget item;
        item.resize(100, 30);
        EXPECT_TRUE(item.hasMouseTracking());
        QSignalSpy selected(&item, &SelectableWidget::selected);
        QTest::mousePress(&item, c.button, Qt::NoModifier, c.press);
        QTest::mouseRelease(&item, c.button, Qt::NoModifier, c.release);
        EXPECT_EQ(item.isSelected(), c.selects) << c.name;
        EXPECT_EQ(selected.count(), c.selects ? 1 : 0) << c.name;
        // The pressed flag is cleared by every release: a release alone never selects.
        QTest::mouseRelease(&item, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_EQ(selected.count(), c.selects ? 1 : 0) << c.name;
        QTest::mouseClick(&item, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_TRUE(item.isSelected()) << c.name << ": the next click inside selects";
    }
}

// PushButton paints from pictures written to a folder; each picture one plain colour.
class PushButtonTest : public ::testing::Test {
protected:
    QString picture(const char* name, const QColor& color) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = folder.filePath(QString::fromLatin1(name));
        image.save(path);
        return path;
    }
    // An empty hover or pressed path leaves that rule out altogether instead of writing an empty
    // url. The selectors ask for the object name "b", which each button must be given.
    static QString sheet(const QString& normal, const QString& hover, const QString& pressed) {
        QString text = QStringLiteral("QPushButton#b { color: #000; font-size: 20px; border-image: url(%1) 0 0 0 0 "
                                      "stretch stretch; }")
                           .arg(normal);
        if (!hover.isEmpty()) {
            text += QStringLiteral(" QPushButton#b:hover { border-image: url(%1) 0 0 0 0 stretch stretch; }").arg(hover);
        }
        if (!pressed.isEmpty()) {
            text += QStringLiteral(" QPushButton#b:pressed { border-image: url(%1) 0 0 0 0 stretch stretch; }")
                        .arg(pressed);
        }
        return text;
    }
    // The colour painted in the corner, away from the caption.
    static QColor corner(PushButton& button) {
        // The image starts transparent and the render flags leave out the window background, so
        // alpha 0 means that the button itself painted nothing there.
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(1, 1);
    }
    static void enter(PushButton& button) {
        QEvent event(QEvent::Enter);
        QCoreApplication::sendEvent(&button, &event);
    }
    static void leave(PushButton& button) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &event);
    }

    // Must stay declared before the pictures: members are initialised in this order, and picture()
    // already writes into the folder. The files go away with it after each test.
    QTemporaryDir folder;
    const QString red = picture("normal.png", Qt::red);
    const QString green = picture("hover.png", Qt::green);
    const QString blue = picture("pressed.png", Qt::blue);
};

TEST_F(PushButtonTest, PaintsThePictureOfEachState) {
    PushButton button;
    button.setObjectName(QStringLiteral("b"));
    button.resize(60, 30);
    button.setStyleSheet(sheet(red, green, blue));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    EXPECT_EQ(corner(button), QColor(Qt::red));
    enter(button);
    EXPECT_EQ(corner(button), QColor(Qt::green));
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(corner(button), QColor(Qt::blue));
    leave(button);
    EXPECT_EQ(corner(button), QColor(Qt::red)) << "held down outside shows the normal picture";
    enter(button);
    EXPECT_EQ(corner(button), QColor(Qt::green)) << "re-entering while held shows the hover picture";
    // The button has not been released since the first press. Two presses but a single release
    // give one click.
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(corner(button), QColor(Qt::green));
    EXPECT_EQ(clicked.count(), 1) << "the button's own signals still work";
}

TEST_F(PushButtonTest, MissingRulesPaintTheNormalPictureAndAMissingPictureNothing) {
    PushButton button;
    button.setObjectName(QStringLiteral("b"));
    button.resize(60, 30);
    button.setStyleSheet(sheet(red, QString(), QString()));
    enter(button);
    EXPECT_EQ(corner(button), QColor(Qt::red)) << "no hover rule";
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(corner(button), QColor(Qt::red)) << "no pressed rule";

    button.setStyleSheet(sheet(folder.filePath(QStringLiteral("absent.png")), green, QString()));
    // The button is still entered and held from the steps above; leaving brings back the normal
    // state, the one whose picture is absent.
    leave(button);
    EXPECT_EQ(corner(button).alpha(), 0) << "a picture that does not load paints nothing";
    button.setStyleSheet(QStringLiteral("QPushButton { font-size: 12px; }"));
    EXPECT_EQ(corner(button).alpha(), 0) << "a sheet without pictures paints nothing";
}

TEST_F(PushButtonTest, PicturesAreReadOncePerStyleSheet) {
    PushButton button;
    button.setObjectName(QStringLiteral("b"));
    button.resize(60, 30);
    button.setStyleSheet(sheet(red, green, blue));
    EXPECT_EQ(corner(button), QColor(Qt::red));
    // With the file gone, a second read would paint nothing, so red can only come from the picture
    // already loaded.
    QFile::remove(red);
    EXPECT_EQ(corner(button), QColor(Qt::red)) << "painting again reuses the loaded picture";
    // The added space makes the text differ from the current sheet without changing its rules.
    button.setStyleSheet(sheet(red, green, blue) + QStringLiteral(" "));
    EXPECT_EQ(corner(button).alpha(), 0) << "a new style sheet reads the pictures again";
    button.setStyleSheet(sheet(picture("other.png", Qt::yellow), green, blue));
    EXPECT_EQ(corner(button), QColor(Qt::yellow));
}

} // namespace
