#pragma once
// A list item that turns a click (press and release inside it, any button) into a selection.
// It draws nothing different when selected; subclasses read the flag and restyle themselves.
//
// Threads: user-interface thread only.

#include <QWidget>

class SelectableWidget : public QWidget {
    Q_OBJECT

public:
    explicit SelectableWidget(QWidget* parent = nullptr);

    bool isSelected() const { return selectedFlag; }

signals:
    void selected();
    void deselected();

public slots:
    void select();
    void deselect();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool selectedFlag = false;
    bool pressedFlag = false;
};
