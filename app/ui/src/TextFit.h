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
    // text, so the label shows the lines that were measured; a label that does not wrap itself
    // gives its layout no height for its width.
    Wrapped,
};

// The label's contents less its margin: where its text is drawn.
QRect textRoom(const QLabel* label);

// Shows `text` in the label at the largest pixel size of `sizes` at which it fits the label's
// contents, set through the label's own style sheet (by its object name); at the smallest size
// the part that does not fit is elided. A hidden label, not laid out yet, shows the whole text at
// the largest size. Call again when the label is shown or resized.
void fitText(QLabel* label, const QString& text, PixelSizes sizes, Lines lines);

// The same in `room` instead of the label's contents: for a label that its layout makes as high as
// its wrapped text, where `room` is what the layout can give it.
void fitText(QLabel* label, const QString& text, PixelSizes sizes, Lines lines, const QRect& room);

} // namespace text_fit
