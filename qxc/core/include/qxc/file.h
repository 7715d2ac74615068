#pragma once
// Files of the scene asset core, named relative to three process-wide roots: the working
// directory (read root), the ordered data paths searched when reading, and the write path.
// The roots are set by the harness before any file is opened; not synchronised.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace QXC {

class File {
public:
    // Modes.
    static constexpr int kRead = 0;    // "rb"
    static constexpr int kWrite = 1;   // "wb"
    static constexpr int kAppend = 2;  // "ab"
    // Locations. Reading: 0 working directory + name, 1 data-path search. Writing: 0 and 1 the
    // name as given, 2 write path + name.
    static constexpr int kWorkingDirectory = 0;
    static constexpr int kDataPaths = 1;
    static constexpr int kWritePath = 2;

    // Error codes of the last open.
    static constexpr int kOk = 0;
    static constexpr int kNotFound = -1;
    static constexpr int kNoMemory = -2;
    static constexpr int kEmptyDirectory = -3;

    // Each root keeps a trailing '/' unless it is empty.
    static void SetWorkingDirectory(const std::string& path);
    static void SetWritePath(const std::string& path);
    static void AddDataPath(const std::string& path);
    // Empties the data paths, the working directory and the write path.
    static void ClearDataPaths();
    static std::string GetWritePath();
    // The working directory as stored, with its trailing '/' unless empty.
    static const std::string& GetWorkingDirectory();
    static int GetDataPathCount();
    // Working directory + entry; a bad index logs and gives entry 0, an empty list the
    // working directory alone.
    static std::string GetDataPath(int index);
    // Whether the name is found for reading by the data-path search.
    static bool Exists(const std::string& name);
    // Whether a name taken from data (scene files, mirrored from the server) stays below the
    // roots: not empty, not absolute (no leading separator, no drive letter) and without a ".."
    // segment. Readers check such names before opening or writing them.
    static bool IsSafeRelativeName(const std::string& name);

    // Reading resolves the path and checks the file exists, keeping it open for Open; writing
    // and appending open at once, creating missing folders. Throws FileNotExistsException (a file that cannot be
    // opened, unless noThrow; an empty path always) and FileNotValidWorkingDirectoryException.
    File(const std::string& name, int mode, int location, bool noThrow);
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    void Open(bool noThrow);
    std::size_t Read(void* destination, std::size_t itemSize, std::size_t itemCount);
    // One line including its line feed, zero-terminated; null at the end of the data.
    char* Gets(char* buffer, int size);
    // origin 0 start, 1 current, 2 end; 0 on success, -1 outside the data.
    int Seek(long offset, int origin);
    bool Eof();
    // Bytes from the start to the read position; -1 when not open.
    std::int32_t Tell();
    std::int32_t GetLength();
    // The whole file plus a terminating 0 character; empty when not open.
    std::string GetContents();
    // The bytes in memory, zero-terminated, owned by the file until Close; null on failure.
    const char* GetBuffer();
    std::size_t Write(const void* data, std::size_t itemSize, std::size_t itemCount);
    std::size_t WriteString(const std::string& text);
    // printf-style: the formatted text goes to the stream unchanged (a '%' in it stays one).
    // The stream's write result, negative when formatting or writing fails or no stream is open.
    int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Pushes buffered writes to the system; false when nothing is open or a write failed.
    bool Flush();
    void Close();

    bool Opened() const { return inMemory_ || stream_ != nullptr; }
    int GetError() const { return error_; }
    std::string GetFilename() const { return name_; }
    // The C stream; null when nothing is open or the file is read from memory.
    std::FILE* GetHandle() const { return stream_; }

protected:
    // Reads the open stream into the memory copy and closes the stream.
    void LoadIntoMemory();

    std::string resolvedPath_;
    std::string name_;
    int location_;
    std::FILE* stream_ = nullptr;
    // Reading: the file opened while resolving the path, taken over by Open.
    std::FILE* foundStream_ = nullptr;
    std::int32_t length_ = -1;
    int error_ = kOk;
    std::unique_ptr<char[]> memory_;
    std::int32_t position_ = 0;
    bool inMemory_ = false;
    int mode_;

private:
    void ResolveForReading(bool noThrow);
    bool MeasureLength();
};

// A file read whole into memory at construction (mode read, data-path search). A missing file
// leaves error -1 and nothing open, without an exception.
class AssetFile : public File {
public:
    AssetFile(const std::string& name, bool noThrow);
    ~AssetFile() override = default;
};

} // namespace QXC
