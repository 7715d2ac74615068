#pragma once
// One test of the duel panel: the own device's score on the left, the other device's on the
// right, and between them the test's name and picture with two arrows telling who leads and by
// how much. Leads below equalThreshold percent are a draw (blue arrows on both sides); a lead
// below double reads as a percentage ("10.00%"), from double on as a factor ("x2.50").
//
// The arrow pictures are the dynamic properties "blueArrowLeft", "blueArrowRight", "redArrow",
// "greenArrow" and "blankArrow" (the blank one names no shipped picture, so it shows nothing).
//
// Threads: user-interface thread only.
// Ownership: create() hands the row to its parent.

#include <QIcon>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

class DuelWidget : public QWidget {
    Q_OBJECT

public:
    // A score of -1 is "no result" on that side; frame rates show only above 0. The title is a
    // dictionary key.
    static DuelWidget* create(const QString& title, const QIcon& icon, double yourScore, double yourFps,
                              double otherScore, double otherFps, const QString& unit, QWidget* parent);
    ~DuelWidget() override;

    void setTitle(const QString& text);
    void setYourScore(double score, double fps);
    void setOtherScore(double score, double fps);
    void setMetric(const QString& text);

    static constexpr double equalThreshold = 5.0;

public slots:
    void localize();

private:
    struct Side;
    explicit DuelWidget(QWidget* parent);
    void setScore(Side& side, double score, double fps);
    void updateIndicator();
    void setArrow(QLabel* label, const char* side, const char* picture, const QString& text);

    struct Form;
    std::unique_ptr<Form> ui;
    QString title;
    QString unit;
    std::unique_ptr<Side> your;
    std::unique_ptr<Side> other;
};
