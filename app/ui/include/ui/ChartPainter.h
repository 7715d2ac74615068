#pragma once
// Draws one chart of line series over a common domain onto a paint device: value grid and labels,
// domain grid and labels, the axis texts, the series, a frame and a legend in the plot's corner
// that the lines cross least. A series of one sample is a dot with its value; a chart without any
// sample shows its no-data text instead of lines and grid. The user's zoom and
// pan live in the view transform, in pixels relative to the plot's bottom-left corner; the fit of
// the data to the plot, the plot rectangle and the grid are recomputed at every paint.
//
// Threads: user-interface thread only (paint draws on the device).
// Ownership: the device is not owned and must outlive the painter's paints.

#include <QColor>
#include <QPolygonF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <vector>

class QPainter;
class QPaintDevice;

struct ChartSeries {
    QPolygonF points; // x = domain value, y = series value, in data units
    QString name;
    QColor color;
};

class ChartPainter {
public:
    static constexpr double kMaxZoom = 100.0;

    explicit ChartPainter(QPaintDevice* device);

    void setXLabel(const QString& text) { xLabel = text; }
    void setYLabel(const QString& text) { yLabel = text; }
    void setNoDataText(const QString& text) { noDataText = text; }
    // Takes the next colour of the three-colour palette, which starts over with the fourth series.
    void addSeries(const QPolygonF& points, const QString& name);
    void addSeries(const QPolygonF& points, const QString& name, const QColor& color);

    // Moves the view by (dx, dy) pixels, kept so that the data still covers the plot.
    void pan(double dx, double dy);
    // Zooms by (fx, fy) about a device position, which stays where it is; scales stay in 1..100.
    void zoomAt(const QPointF& position, double fx, double fy);
    void paint();

    // The label of a grid value on an axis whose lines are `step` data units apart.
    static QString labelText(double value, double step);

    const std::vector<ChartSeries>& seriesList() const { return series; }
    const QString& xLabelText() const { return xLabel; }
    const QString& yLabelText() const { return yLabel; }
    // As of the last paint.
    QRect legendRect() const { return legendArea(); }
    const QTransform& view() const { return viewTransform; }
    // As of the last paint.
    const QTransform& dataToPixels() const { return dataTransform; }
    QRect plotArea() const { return plotRect; }
    QSizeF gridSpacing() const { return gridStep; }
    // The data shown in the plot as of the last paint: the domain from left() to right(), the
    // values from top() (smallest, the plot's bottom edge) to bottom() (largest).
    QRectF visibleData() const;

private:
    void clampView();
    void fitData();
    void computeGrid();
    void drawValueGrid(QPainter& painter) const;
    void drawDomainGrid(QPainter& painter) const;
    void drawLegend(QPainter& painter) const;
    void drawSingleSample(QPainter& painter, const ChartSeries& each) const;
    bool hasSamples() const;
    // The legend's rectangle in the corner of the plot that the lines cross least.
    QRect legendArea() const;

    QPaintDevice* device;
    QRect plotRect;
    QPointF gridOrigin;
    QSizeF gridStep;
    double valueStep = 1.0;  // data units between horizontal lines
    double domainStep = 1.0; // data units between vertical lines
    QString xLabel;
    QString yLabel;
    QString noDataText;
    QTransform viewTransform;
    QTransform dataTransform;
    std::vector<ChartSeries> series;
};
