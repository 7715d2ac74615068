#pragma once
// One row of a test list: the test's picture, translated name and description, and either two
// check cells (on screen and off screen) or two result cells. A disabled (incompatible) test
// shows its incompatibility text, wrapped, in place and in the width of the check cells it would
// show. Texts are kept as dictionary keys.
//
// A click needs press and release (left button) inside the same area: the description area
// emits descriptionClicked, a check cell flips its mark and emits toggled(cell) and clicked, a
// result cell emits resultClicked with the index of its column.
//
// Threads: user-interface thread only.

#include <QIcon>
#include <QModelIndex>
#include <QRect>
#include <QStringList>

#include <memory>

#include "ui/SelectableWidget.h"

class TestWidget : public SelectableWidget {
    Q_OBJECT

public:
    enum class Kind {
        Selection,  // check cells, as in the test lists
        Selectable, // name and description only, highlighted when selected
    };

    // Every test row is this many pixels high.
    static constexpr int rowHeight = 75;

    TestWidget(const QString& titleKey, const QString& descriptionKey, const QStringList& descriptionArguments = {},
               Kind kind = Kind::Selection, QWidget* parent = nullptr);
    ~TestWidget() override;

    void setTitle(const QString& key);
    void setDescription(const QString& key);
    void setIcon(const QIcon& icon);
    void setIncompatibility(const QString& key);
    // Ignored while the row is disabled.
    void setOnscreenChecked(bool checked);
    void setOffscreenChecked(bool checked);
    // A non-empty minor text shows under the major one; both are dictionary keys.
    void setOnscreenResult(const QString& major, const QString& minor);
    void setOffscreenResult(const QString& major, const QString& minor);

    // The width that the shown result cells' texts ask for, the wider cell's, with its margins and
    // arrow.
    int resultTextWidth() const;
    // Gives both result cells one fixed width, within the cells' least and most, so that the
    // result columns of a list's rows line up; longer texts are elided.
    void setResultCellWidth(int width);

    void setCheckPanelVisible(bool visible);
    void setResultPanelVisible(bool visible);
    void setOffscreenCheckVisible(bool visible);
    void setOffscreenResultVisible(bool visible);
    void setOnscreenArrowVisible(bool visible);
    void setOffscreenArrowVisible(bool visible);

    bool onscreenChecked() const { return onscreen; }
    bool offscreenChecked() const { return offscreen; }

    // The model index of the row's column 0, kept for the list that shows the row.
    void setIndex(const QModelIndex& modelIndex) { index = modelIndex; }
    QModelIndex modelIndex() const { return index; }
    // Marks the row whose description the page shows, in the selection colour.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted; }

signals:
    // true for the on-screen cell, false for the off-screen cell (not the new state).
    void toggled(bool checked);
    void clicked();
    void descriptionClicked();
    void resultClicked(QModelIndex index);

public slots:
    void localize();
    void clickCheckOnscreen();
    void clickCheckOffscreen();
    void clickResultOnscreen();
    void clickResultOffscreen();
    void clickDescription();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void onSelected();
    void onDeselected();

private:
    // The press and release areas: the description and the two cells of the shown panel.
    struct HitAreas {
        QRect description;
        QRect first;
        QRect second;
        QWidget* firstCell = nullptr;
        QWidget* secondCell = nullptr;
    };
    HitAreas hitAreas() const;
    void applyCheckLook(bool onScreenCell);
    // Check marks for an enabled row, its incompatibility text across the same width for a
    // disabled one.
    void showCheckCells();
    void setResult(bool onScreenCell, const QString& major, const QString& minor);
    // Where the description's lines must fit: the label's width, the height under the title.
    QRect descriptionRoom() const;
    void setPanelSheet(const QString& sheet);

    struct Form;
    std::unique_ptr<Form> ui;
    QString titleKey;
    QString descriptionKey;
    QString incompatibilityKey;
    QStringList descriptionArguments;
    bool onscreen = true;
    bool offscreen = true;
    bool offscreenCheckShown = true;  // as setOffscreenCheckVisible asked; enabled rows show it
    QWidget* pressedWidget = nullptr;
    bool highlighted = false;
    bool selectable = false;
    QModelIndex index;
    int devicePixelRatio_ = 1;
};
