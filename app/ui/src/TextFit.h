#pragma once
// Fitting a text into the room a layout gives its label, instead of letting the text widen the
// layout: the largest font size of a range at which the text fits, on one line or wrapped, and
// past the smallest size the text elided.

#include <QLabel>
#include <QString>

namespace text_fit {

struct PixelSizes {
    int largest = 0;
    int smallest = 0;
};

enum class Lines {
    One,
    // Broken at word boundaries into lines of the label's width. The breaks are the label's
    // text: the label itself does not wrap, so no layout asks it for a height for its width.
    Wrapped,
};

// The label's contents less its margin: where its text is drawn.
QRect textRoom(const QLabel* label);

// Shows `text` in the label at the largest pixel size of `sizes` at which it fits the label's
// contents, set through the label's own style sheet (by its object name); at the smallest size
// the part that does not fit is elided. A hidden label, not laid out yet, shows the whole text at
// the largest size. Call again when the label is shown or resized.
void fitText(QLabel* label, const QString& text, PixelSizes sizes, Lines lines);

} // namespace text_fit
