#pragma once
// Fills the process-wide dictionary with English texts for window tests, from a temporary folder.

#include <QString>

#include <map>

namespace ui_testing {

// Replaces whatever the dictionary held, by tests that ran before in the process too, by the
// entries (key -> text as a localisation file writes it) as "en", and selects English.
void loadEnglish(const std::map<QString, QString>& entries);

// The shell's English texts that the window tests look for.
const std::map<QString, QString>& shellEnglish();

} // namespace ui_testing
