#pragma once
// A styled vertical scroll list of item widgets, topped up from the start: items go in above a
// trailing spacer that pushes them to the top. Reports its scroll position and its size.
// Subclasses may hold an entry's place with a blank of fixed height and put its widget in later.
//
// Threads: user-interface thread only.
// Ownership: the list owns its items from addItem until clear or its destruction.

#include <QList>
#include <QRect>
#include <QSize>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

class ScrollWidget : public QWidget {
    Q_OBJECT

public:
    explicit ScrollWidget(QWidget* parent = nullptr);
    ~ScrollWidget() override;

    // Inserts the item just above the spacer and takes ownership of it.
    void addItem(QWidget* item);
    // The parent to build items in: an item built elsewhere is styled again when it joins the list.
    QWidget* itemParent() const { return contents; }
    // Removes and deletes every item and blank; the spacer stays.
    void clear();
    // Items and blanks.
    int count() const;
    // Sum of the current heights of all items and blanks, in pixels.
    int contentHeight() const;
    // The widget at that entry of the contents layout; null for the spacer or out of range.
    virtual QWidget* itemAt(int index);

signals:
    // Scroll position as value / maximum of the vertical bar; 0 while nothing can scroll.
    void scrolled(double value);
    void resized(QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Hides the shown contents while it lives, so that a whole new set of items is shown and laid
    // out once when it ends instead of once per item.
    class BatchUpdate {
    public:
        explicit BatchUpdate(ScrollWidget& list);
        ~BatchUpdate();
        BatchUpdate(const BatchUpdate&) = delete;
        BatchUpdate& operator=(const BatchUpdate&) = delete;

    private:
        QWidget* contents;
        bool wasShown;
    };

    QWidget* contentsWidget() const { return contents; }
    QVBoxLayout* contentsLayout() const { return itemsLayout; }

    // Holds the next entry's place with a blank `height` pixels high.
    void addBlank(int height);
    // Puts the item in place of the blank at `index` and takes ownership of it; shows it at once
    // when the list is shown. False, and the item is left alone, when that entry is no blank.
    bool fillBlank(int index, QWidget* item);
    // The widget at that entry, null for a blank; never builds anything.
    QWidget* widgetAt(int index) const;
    bool isBlank(int index) const;
    // The part of the contents the viewport shows, in contents coordinates.
    QRect shownContentsRect() const;
    // The viewport, whose size follows the list's.
    QWidget* viewportWidget() const;

private slots:
    void onSliderValueChanged(int value);

private:
    void setupUi();

    QScrollArea* scrollArea = nullptr;
    QWidget* contents = nullptr;
    QVBoxLayout* itemsLayout = nullptr;
    QList<QWidget*> items;
    int insertPosition = 0;
};
