#pragma once
// Screenshots against checked-in reference pictures. With VANTREL_UPDATE_REFERENCES=1 the
// reference is rewritten from the shot instead of compared.

#include <QImage>
#include <QString>

namespace ui_testing {

// The share of pixels where a channel moves by more than channelTolerance; 1 when sizes differ.
double differingShare(const QImage& shot, const QImage& reference, int channelTolerance = 24);

// Compares the shot with the reference file; at most maxDifferingShare of the pixels may differ
// (font hinting and antialiasing move a few). Answers an empty text on a match, else what is wrong;
// a failed comparison also saves the shot in the working folder.
QString matchReference(const QImage& shot, const QString& referencePath, double maxDifferingShare = 0.002);

} // namespace ui_testing
