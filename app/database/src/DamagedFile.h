#pragma once
// Database files that cannot be read as databases: how they are recognised and set aside.

#include <ctime>
#include <string>

// True for the codes of a file that is no database for the key (SQLITE_NOTADB) or whose pages
// contradict each other (SQLITE_CORRUPT), extended codes included. A busy, locked, unreadable
// or read-only file is not damaged.
bool isDamagedFileCode(int code);

// "<path>.damaged-<YYYYMMDD>-<HHMMSS>" in local time, followed by "-2", "-3", ... when that name
// is taken.
std::string damagedFileName(const std::string& path, std::time_t when);

// Renames the file (or whatever else is there) to damagedFileName(path, now) beside it, whole and
// unchanged, with its SQLite journal files ("-journal", "-wal", "-shm") renamed to the same name
// followed by their suffixes. Returns the new path; raises DatabaseException (SQLITE_CANTOPEN)
// when the file cannot be renamed.
std::string setAsideDamagedFile(const std::string& path);
