#pragma once
// One chart of a stored result, read from a chart cursor: row 0 is the domain ("data" holds its
// values, "metric" its name), each further row a series ("title" its name, "data" its values,
// "metric" the value axis text); the names are shown through the dictionary. Values are
// little-endian 8-byte doubles. Dragging pans; the wheel
// zooms about the pointer, with Shift the values only, with Control the domain only.
//
// Threads: user-interface thread only.
// Ownership: the widget owns its model and painter; the cursor is shared.

#include <QPoint>
#include <QWidget>

#include "ui/ChartPainter.h"
#include "ui/CursorListModel.h"

class ChartWidget : public QWidget {
    Q_OBJECT

public:
    explicit ChartWidget(QWidget* parent = nullptr);

    using QWidget::setCursor;
    // Attaches the chart cursor; its rows reach the painter at each model reset or data change.
    void setCursor(CursorPtr cursor);

    const ChartPainter& chartPainter() const { return painter; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    // Adds the model's series to the painter (earlier ones stay); schedules no repaint.
    void update();

private:
    QPoint lastMousePos;
    ChartPainter painter;
    CursorListModel model;
};
