/*
 * File access over a stdio stream or a copy held in memory. For reading, the constructor only
 * locates the file and keeps the stream in foundStream_, and Open must follow to take it over and
 * measure it; for writing, the constructor opens at once. AssetFile runs the whole chain and ends
 * with the stream closed and the bytes in memory. The reading methods then branch on inMemory_,
 * while the writing ones work only on a stream.
 */
#include "qxc/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <new>

#include "file_roots.h"
#include "qxc/io_exception.h"
#include "qxc/os.h"

namespace QXC {

namespace {

const char* ModeText(int mode) {
    switch (mode) {
    case File::kWrite: return "wb";
    case File::kAppend: return "ab";
    default: return "rb";
    }
}

// Paths are UTF-8 and opened as they are; an empty path is refused whatever the caller asked.
std::FILE* OpenPath(const std::string& path, const char* modeText) {
    if (path.empty()) {
        throw FileNotExistsException(path);
    }
    return std::fopen(path.c_str(), modeText);
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool DirectoryExists(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0;
}

// Creates every missing folder on the way to the file.
void CreateDirectories(const std::string& path) {
    // A bare file name, or a file directly below the root, has no folder to create.
    const std::size_t last = path.find_last_of("/\\");
    if (last == std::string::npos || last == 0) {
        return;
    }
    if (DirectoryExists(path.substr(0, last + 1))) {
        return;
    }
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (!IsSeparator(path[i])) {
            continue;
        }
        // Tries each prefix in turn, for a/b/c.txt first a/ and then a/b/. Prefixes that exist
        // make mkdir fail, which is ignored; a real failure shows up when the file is opened.
        if (mkdir(path.substr(0, i + 1).c_str(), 0777) == 0 && g_os) {
            g_os->Log("Directory created.");
        }
    }
}

} // namespace

File::File(const std::string& name, int mode, int location, bool noThrow)
    : name_(name), location_(location), mode_(mode) {
    if (mode_ == kRead) {
        ResolveForReading(noThrow);
        return;
    }
    resolvedPath_ = location_ == kWritePath ? Roots().writePath + name_ : name_;
    Open(noThrow);
}

File::~File() {
    Close();
}

// Data paths are tried from last to first, so a later entry overrides an earlier one, and the
// working directory comes last. A miss is only recorded in error_ here; raising it is left to
// Open.
void File::ResolveForReading(bool noThrow) {
    const FileRoots& roots = Roots();
    std::FILE* found = nullptr;
    if (location_ == kDataPaths) {
        for (int i = static_cast<int>(roots.dataPaths.size()) - 1; i >= 0 && !found; --i) {
            resolvedPath_ = DataPathEntry(i);
            if (resolvedPath_.empty()) {
                error_ = kEmptyDirectory;
                if (!noThrow) {
                    throw FileNotValidWorkingDirectoryException(resolvedPath_);
                }
            }
            resolvedPath_ += name_;
            found = OpenPath(resolvedPath_, "rb");
        }
    }
    if (!found) {
        resolvedPath_ = roots.workingDirectory + name_;
        found = OpenPath(resolvedPath_, "rb");
        if (!found) {
            error_ = kNotFound;
        }
    }
    // The stream that proved the file exists is the one Open uses.
    foundStream_ = found;
}

// A regular file is measured without moving the stream; anything else is measured by seeking to
// the end and back. On false length_ is left as it was.
bool File::MeasureLength() {
    long end = -1;
    struct stat info{};
    if (fstat(fileno(stream_), &info) == 0 && S_ISREG(info.st_mode)) {
        end = info.st_size > std::numeric_limits<long>::max() ? -1 : static_cast<long>(info.st_size);
    } else {
        const long current = std::ftell(stream_);
        std::fseek(stream_, 0, SEEK_END);
        end = std::ftell(stream_);
        std::fseek(stream_, current, SEEK_SET);
    }
    if (end < 0 || end > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    length_ = static_cast<std::int32_t>(end);
    return true;
}

// Does not open a second stream when one is open or a memory copy exists, but still resets error_.
void File::Open(bool noThrow) {
    error_ = kOk;
    if (mode_ == kWrite || mode_ == kAppend) {
        CreateDirectories(resolvedPath_);
    }
    if (!memory_ && !stream_) {
        stream_ = foundStream_ ? foundStream_ : OpenPath(resolvedPath_, ModeText(mode_));
        // Ownership has moved to stream_; a pointer left here would be closed twice by Close.
        foundStream_ = nullptr;
        if (!stream_) {
            error_ = kNotFound;
            if (!noThrow) {
                throw FileNotExistsException(resolvedPath_);
            }
            return;
        }
    }
    // The length is 32-bit: a file of 2 GiB or more is refused like a missing one.
    if (stream_ && length_ == -1 && !MeasureLength()) {
        std::fclose(stream_);
        stream_ = nullptr;
        error_ = kNotFound;
        if (!noThrow) {
            throw FileNotExistsException(resolvedPath_);
        }
    }
}

// Needs an open stream at its start and a measured length_. Running out of memory throws whatever
// noThrow the caller passed.
void File::LoadIntoMemory() {
    error_ = kOk;
    // One byte more than the file, for the closing zero that lets the copy be used as a C string.
    memory_.reset(new (std::nothrow) char[static_cast<std::size_t>(length_) + 1]);
    if (!memory_) {
        error_ = kNoMemory;
        throw FileNotEnoughtMemory("QXC_IO_NO_ENOUGHT_MEMORY");
    }
    const std::size_t got = std::fread(memory_.get(), 1, static_cast<std::size_t>(length_), stream_);
    memory_[got] = 0;
    // A short read shrinks the length to what arrived, so no later read runs into unfilled bytes.
    length_ = static_cast<std::int32_t>(got);
    position_ = 0;
    inMemory_ = true;
    std::fclose(stream_);
    stream_ = nullptr;
}

// Follows fread: the result counts whole items, and a partial last item is still copied and
// consumed. With 10 bytes left, a request for 3 items of 4 copies all 10 and returns 2.
std::size_t File::Read(void* destination, std::size_t itemSize, std::size_t itemCount) {
    if (itemSize == 0 || itemCount == 0) {
        return 0;
    }
    if (!inMemory_) {
        return stream_ ? std::fread(destination, itemSize, itemCount, stream_) : 0;
    }
    if (position_ >= length_) {
        return 0;
    }
    const std::size_t remaining = static_cast<std::size_t>(length_ - position_);
    // Comparing by division avoids the overflow that itemSize * itemCount could have before its
    // size is known to fit.
    if (itemCount <= remaining / itemSize) {
        const std::size_t bytes = itemSize * itemCount;
        std::memcpy(destination, memory_.get() + position_, bytes);
        position_ += static_cast<std::int32_t>(bytes);
        return itemCount;
    }
    std::memcpy(destination, memory_.get() + position_, remaining);
    position_ = length_;
    return remaining / itemSize;
}

// The memory branch mirrors fgets: it keeps the newline, ends the text with a zero and returns
// null at the end. A size of 1 stores an empty string and consumes nothing.
char* File::Gets(char* buffer, int size) {
    if (!inMemory_) {
        return stream_ ? std::fgets(buffer, size, stream_) : nullptr;
    }
    if (size < 1 || position_ >= length_) {
        return nullptr;
    }
    int stored = 0;
    while (stored < size - 1 && position_ < length_) {
        const char c = memory_[position_++];
        buffer[stored++] = c;
        if (c == '\n') {
            break;
        }
    }
    buffer[stored] = 0;
    return buffer;
}

int File::Seek(long offset, int origin) {
    if (!inMemory_) {
        return stream_ ? std::fseek(stream_, offset, origin) : -1;
    }
    long base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = position_; break;
    case 2: base = length_; break;
    default: return -1;
    }
    const long target = base + offset;
    // Unlike fseek, a target equal to the length is refused, so offset 0 from the end returns -1.
    // A refused seek keeps the old position.
    if (target < 0 || target >= length_) {
        return -1;
    }
    position_ = static_cast<std::int32_t>(target);
    return 0;
}

bool File::Eof() {
    if (!inMemory_) {
        // A stream reports its end only after a read has run into it.
        return stream_ ? std::feof(stream_) != 0 : true;
    }
    // True already with one unread byte left.
    return position_ + 1 >= length_;
}

std::int32_t File::Tell() {
    if (inMemory_) {
        return position_;
    }
    if (!stream_) {
        return -1;
    }
    const long position = std::ftell(stream_);
    return position < 0 || position > std::numeric_limits<std::int32_t>::max() ? -1 : static_cast<std::int32_t>(position);
}

// Measured once and then kept; bytes written later do not change it.
std::int32_t File::GetLength() {
    if (stream_ && length_ == -1) {
        MeasureLength();
    }
    return length_;
}

// The string includes a closing zero, so its size is one more than the byte count; a closed file
// gives an empty string. The memory copy is rewound to its start, while a stream is left at its
// end.
std::string File::GetContents() {
    if (inMemory_) {
        position_ = 0;
        return std::string(memory_.get(), static_cast<std::size_t>(length_) + 1);
    }
    if (!stream_ || GetLength() < 0) {
        return std::string();
    }
    std::string contents(static_cast<std::size_t>(length_) + 1, '\0');
    std::fseek(stream_, 0, SEEK_SET);
    const std::size_t got = std::fread(contents.data(), 1, static_cast<std::size_t>(length_), stream_);
    contents.resize(got + 1);
    contents[got] = 0;
    return contents;
}

// The pointer belongs to this object and is valid until Close. On a stream the read starts at the
// current position, so call it before other reads: with fewer than length_ bytes left it returns
// null. inMemory_ stays false, so Read goes on using the stream.
const char* File::GetBuffer() {
    if (memory_) {
        return memory_.get();
    }
    if (!stream_ || GetLength() < 0) {
        return nullptr;
    }
    memory_.reset(new (std::nothrow) char[static_cast<std::size_t>(length_) + 1]);
    if (!memory_) {
        error_ = kNoMemory;
        throw FileNotEnoughtMemory("QXC_IO_NO_ENOUGHT_MEMORY");
    }
    if (std::fread(memory_.get(), 1, static_cast<std::size_t>(length_), stream_) < static_cast<std::size_t>(length_)) {
        memory_.reset();
        return nullptr;
    }
    memory_[length_] = 0;
    return memory_.get();
}

std::size_t File::Write(const void* data, std::size_t itemSize, std::size_t itemCount) {
    return stream_ ? std::fwrite(data, itemSize, itemCount, stream_) : 0;
}

// Written as a single item, so success returns 1, not the number of bytes.
std::size_t File::WriteString(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    return Write(text.data(), text.size(), 1);
}

int File::Printf(const char* format, ...) {
    if (!stream_) {
        return -1;
    }
    std::va_list args;
    va_start(args, format);
    std::va_list measureArgs;
    // Measuring uses up an argument list, so it gets a copy and the original remains for the
    // formatting pass.
    va_copy(measureArgs, args);
    const int length = std::vsnprintf(nullptr, 0, format, measureArgs);
    va_end(measureArgs);
    if (length < 0) {
        va_end(args);
        return length;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    // Printed through %s so that percent signs in the finished text are not read as a format
    // again.
    return std::fprintf(stream_, "%s", text.c_str());
}

bool File::Flush() {
    // The error flag of a stream stays set, so this also reports a write that failed earlier.
    return stream_ && std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
}

// Can be repeated, as each pointer is cleared once released. foundStream_ is still set when a file
// was located but never opened.
void File::Close() {
    memory_.reset();
    inMemory_ = false;
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (foundStream_) {
        std::fclose(foundStream_);
        foundStream_ = nullptr;
    }
}

AssetFile::AssetFile(const std::string& name, bool noThrow) : File(name, kRead, kDataPaths, false) {
    // Returning here keeps the error code from the search; Open would reset it and try again.
    if (error_ != kOk) {
        return;
    }
    // Read once whole and closed: straight into the memory copy, without a stream buffer.
    if (foundStream_) {
        // Has to come before the first operation on the stream, hence before Open.
        std::setvbuf(foundStream_, nullptr, _IONBF, 0);
    }
    Open(noThrow);
    if (stream_) {
        LoadIntoMemory();
    }
}

} // namespace QXC
