#pragma once
// Units of the scores that the service writes into its result texts in English ("85.3 Frames",
// "(4.27 Fps)"), shown in the user's language. Only the text shown changes: the stored and uploaded
// results keep their units.
// Threads: user-interface thread only (the dictionary).

#include <QString>
#include <QStringList>

namespace unit_text {

// `text` with each of `units` that follows a figure ("85.3 Frames*") in the dictionary's words; a
// unit the dictionary does not know stays as it is.
QString translatedUnits(const QString& text, const QStringList& units);

} // namespace unit_text
