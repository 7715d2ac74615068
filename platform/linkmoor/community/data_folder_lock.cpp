/*
 * Takes a non-blocking flock on a file in the data folder and holds it through an open descriptor,
 * whose closing releases the lock but leaves the file.
 */
#include "data_folder_lock.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace community {

DataFolderLock::DataFolderLock(const std::string& dataDir) {
    const std::string path = dataDir + "/community.lock";
    // Close-on-exec keeps a program started from here from inheriting the descriptor, and the lock
    // with it.
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0) {
        throw std::runtime_error("cannot open the lock file " + path);
    }
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(descriptor_);
        descriptor_ = -1;
        if (error == EWOULDBLOCK) {
            throw std::runtime_error("another vantrel-community uses the data folder " + dataDir);
        }
        throw std::runtime_error("cannot lock " + path);
    }
}

DataFolderLock::~DataFolderLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

} // namespace community
