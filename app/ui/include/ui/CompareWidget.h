#pragma once
// One row of the comparison list: a device's picture, name and graphics interface, its score with
// unit and frame rate, and behind them a bar whose length is the score's share of a reference
// score. A row made with a null subtitle takes the own-device look (no second line, no open arrow,
// its own bar colour). Names and "N/A" go through the dictionary; score, unit and frame rate don't.
//
// The bar's colours are the dynamic properties "barColor", "barBackgroundColor" and "yourBarColor".
//
// Threads: user-interface thread only.
// Ownership: create() hands the row to its parent.

#include <QIcon>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

class CompareWidget : public QWidget {
    Q_OBJECT

public:
    // A score of 0 or less is "no result"; a frame rate shows only above 0.
    static CompareWidget* create(const QString& title, const QString& subtitle, double score, double maxScore,
                                 double fps, const QString& metric, const QIcon& icon, QWidget* parent);
    ~CompareWidget() override;

    void setScore(double score, double fps);
    // The reference score; the bar follows at the next paint.
    void setMaxScore(double value);
    // The title is a dictionary key or a device name; a null subtitle gives the own-device look.
    void setTitle(const QString& title, const QString& subtitle);
    void setMetric(const QString& text);

    double referenceScore() const { return maxScore; }
    double barRatio() const { return ratio; }
    QString barColor() const { return currentBarColor; }

    void setModelIndex(const QModelIndex& index) { modelIndex_ = index; }
    QModelIndex modelIndex() const { return modelIndex_; }

signals:
    // A left-button press and release on the row.
    void clicked();

public slots:
    void localize();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    explicit CompareWidget(QWidget* parent);
    void updateRatio();

    struct Form;
    std::unique_ptr<Form> ui;
    QString title;
    QString subtitle;
    double score = -1.0;
    double maxScore = 0.0;
    double fps = -1.0;
    QString metric;
    double ratio = 0.0;
    QString currentBarColor;
    QString scoreText;
    QModelIndex modelIndex_;
    bool pressed = false;
};
