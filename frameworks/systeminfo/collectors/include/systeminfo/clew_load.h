#pragma once
// Loading the OpenCL library, without the OpenCL headers (clew.h holds the entry-point table).
//
// Threads: process-wide state without a lock; call from one thread at a time.

#include <string>

// Loads the library at `path` (null: the system's OpenCL library) once per process. 0 when it is
// loaded, now or before; 1 when no candidate could be loaded. When this call loads it and
// `loadedPath` is given, the path loaded is copied there. Progress lines go to standard output.
int clewLoad(const char* path, std::string* loadedPath);

bool clewIsLoaded();
