/*
 * Shows metric data from a cursor as a chart that the mouse can pan and zoom. The cursor goes into
 * the model, whose change signals run update(); that turns the rows into labels and series for the
 * painter. Mouse and wheel handlers change only the painter's view and then repaint, and
 * paintEvent() hands the actual drawing to the painter.
 */
#include "ui/ChartWidget.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

#include "ui/Dictionary.h"

namespace {

// The whole little-endian doubles in `bytes`; a trailing part of a double is ignored.
std::vector<double> doublesOf(const QByteArray& bytes) {
    std::vector<double> values(static_cast<std::size_t>(bytes.size()) / sizeof(double));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Going through an integer and memcpy gives the right bits on hosts of either byte order
        // and needs no alignment of the byte array.
        const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + i * sizeof(double));
        std::memcpy(&values[i], &bits, sizeof(double));
    }
    return values;
}

} // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent), painter(this) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    painter.setNoDataText(QtUI::Dictionary::translate(QStringLiteral("ChartNoSamples")));
    connect(&model, &QAbstractItemModel::modelReset, this, &ChartWidget::update);
    connect(&model, &QAbstractItemModel::dataChanged, this, &ChartWidget::update);
}

void ChartWidget::setCursor(CursorPtr cursor) {
    model.setCursor(std::move(cursor));
}

void ChartWidget::update() {
    std::vector<double> domain;
    // Row 0 holds the x values shared by the series; each later row is one series of y values.
    if (model.rowCount() > 0) {
        const QModelIndex first = model.index(0);
        painter.setXLabel(QtUI::Dictionary::translate(model.data(first, MetricRole).toString()));
        domain = doublesOf(model.data(first, DataRole).toByteArray());
    }
    for (int row = 1; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        painter.setYLabel(QtUI::Dictionary::translate(model.data(index, MetricRole).toString()));
        const std::vector<double> values = doublesOf(model.data(index, DataRole).toByteArray());
        QPolygonF points;
        points.reserve(static_cast<int>(domain.size()));
        for (std::size_t i = 0; i < domain.size(); ++i) {
            // The domain sets the number of points: a shorter series is filled up with 0.0, and
            // surplus values are ignored.
            points.append(QPointF(domain[i], i < values.size() ? values[i] : 0.0));
        }
        painter.addSeries(points, QtUI::Dictionary::translate(model.data(index, Qt::DisplayRole).toString()));
    }
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
    lastMousePos = event->pos();
    event->accept();
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint delta = event->pos() - lastMousePos;
    painter.pan(delta.x(), delta.y());
    // Each move pans by the distance since the last event, so the position has to advance every
    // time.
    lastMousePos = event->pos();
    event->accept();
    repaint();
}

void ChartWidget::wheelEvent(QWheelEvent* event) {
    // Exponential, so that equal turns up and down cancel out: a delta of 120 gives about 1.087
    // and -120 about 0.920.
    const double f = std::pow(2.0, event->angleDelta().y() * 0.001);
    double fx = f;
    double fy = f;
    // Shift leaves the x scale alone and Control the y scale. The comparison is exact, so both
    // keys together zoom both axes.
    if (event->modifiers() == Qt::ShiftModifier) {
        fx = 1.0;
    } else if (event->modifiers() == Qt::ControlModifier) {
        fy = 1.0;
    }
    painter.zoomAt(event->position(), fx, fy);
    event->accept();
    repaint();
}

void ChartWidget::paintEvent(QPaintEvent* event) {
    // Qt allows painting on a widget only during its paint event, so the handlers above call
    // repaint() rather than paint().
    painter.paint();
    event->accept();
}
