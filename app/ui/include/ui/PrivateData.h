#pragma once
// Keeps what the program writes to its folders (the results store, the log, the synchronised
// data, screenshots and statistics files) readable by the user alone.
//
// Threads: before the program's other threads exist.

#include <QString>

namespace QtUI {

// Every file and folder the process creates from now on is private: 0600 and 0700 at most
// (the file-creation mask 077).
void makeNewFilesPrivate();

// Takes every permission of the group and of others from the folder and everything below it,
// as an earlier start may have left them; an owner's permission is never added. Symbolic links
// are neither changed nor followed. A folder that does not exist is left alone; an entry that
// cannot be changed is logged and skipped.
void tightenToOwner(const QString& folder);

} // namespace QtUI
