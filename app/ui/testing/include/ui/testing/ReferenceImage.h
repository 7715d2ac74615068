#pragma once
// Compares a screenshot with its checked-in reference picture; VANTREL_UPDATE_REFERENCES=1
// rewrites the reference instead.

#include <QImage>
#include <QString>

namespace ui_testing {

// The share of pixels whose channels differ by more than `channelTolerance`; 1 when the sizes differ.
double differingShare(const QImage& shot, const QImage& reference, int channelTolerance = 24);

// Empty when the shot matches the reference at `referencePath` (at most `maxShare` of its pixels
// differ) or the reference was rewritten; otherwise what went wrong.
QString matchReference(const QImage& shot, const QString& referencePath, double maxShare = 0.002);

} // namespace ui_testing
