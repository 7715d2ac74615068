#pragma once
// Compares pictures with checked-in references. A pixel differs when a channel moves by more than
// the tolerance; a picture matches while at most the given share of its pixels differ (font
// hinting and antialiasing may move a few). VANTREL_UPDATE_REFERENCES=1 rewrites the reference
// instead of comparing.

#include <QImage>
#include <QString>

namespace ui_testing {

// The share of pixels that differ; 1 when the sizes differ.
double differingShare(const QImage& shot, const QImage& reference, int channelTolerance = 24);

// Empty when `shot` matches the picture at `referencePath` (or was written there on request);
// otherwise why not. A failed comparison also saves the shot in the working folder.
QString compareWithReference(const QImage& shot, const QString& referencePath, double allowedShare = 0.002);

} // namespace ui_testing
