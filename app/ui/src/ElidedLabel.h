#pragma once
// A label for a short text of one or more lines in a cell that may be narrower than the text: it
// paints each line elided to its width. text() and the size hint stay the whole text's, so a
// layout gives the label the text's room where there is some; it can shrink to nothing.
// Threads: user-interface thread only.

#include <QLabel>
#include <QString>

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // What the label paints at its present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
