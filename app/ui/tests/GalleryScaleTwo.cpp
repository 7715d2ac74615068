// Puts the gallery program at scale 2: the variable must be set before the application starts.

#include <QByteArray>

namespace {

const bool kScaleTwo = qputenv("QT_SCALE_FACTOR", QByteArray("2"));

} // namespace
