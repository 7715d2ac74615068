#pragma once
// A styled vertical scroll list of item widgets, topped up from the start: items go in above a
// trailing spacer that pushes them to the top. Reports its scroll position and its size.
//
// Threads: user-interface thread only.
// Ownership: the list owns its items from addItem until clear or its destruction.

#include <QList>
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
    // Removes and deletes every item; the spacer stays.
    void clear();
    int count() const;
    // Sum of the current heights of all items, in pixels.
    int contentHeight() const;
    // The widget at that entry of the contents layout; null for the spacer or out of range.
    QWidget* itemAt(int index) const;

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
