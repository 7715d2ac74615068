#pragma once
// Conversion of a plain results file into an encrypted one, and the checks around it.

#include <functional>
#include <string>

enum class ResultsFileKind { Missing, Empty, Plain, Encrypted };

// Reads the file's first bytes (read-only). Raises DatabaseException when the file cannot be read
// (SQLITE_CANTOPEN), or is not a regular file or is shorter than the six-byte header
// (SQLITE_NOTADB).
ResultsFileKind probeResultsFile(const std::string& path);

// True when the file opens with the key and passes SQLite's quick check.
bool opensWithKey(const std::string& path, const std::string& key);

enum class ConversionStep { OpenPlain, AttachEncrypted, Export, Detach, ClosePlain, Verify, Replace };

// Called before each step; a test raises from it to interrupt the conversion there.
using ConversionCheckpoint = std::function<void(ConversionStep)>;

// Exports the plain file into `encryptedPath` with the key, checks that the copy opens with the
// key, then renames it over the plain file. Until that rename the plain file is untouched.
void convertToEncrypted(const std::string& plainPath, const std::string& encryptedPath, const std::string& key,
                        const ConversionCheckpoint& checkpoint = {});

// Deals with an encrypted copy left beside the results file: a copy beside a plain file is
// incomplete and removed (the conversion runs again); a copy that opens with the key replaces a
// results file that is missing or does not; any other copy is removed. Returns the results
// file's kind afterwards.
ResultsFileKind settleLeftoverCopy(const std::string& path, const std::string& encryptedPath, const std::string& key,
                                   ResultsFileKind kind);
