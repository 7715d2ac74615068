#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "md5_digest.h"

namespace filemirror {

// The blocks of a file on their way to the disk and to the MD5 digest. The receiving thread
// fills the block that `nextBlock` gives, hands it to `hash` and then writes it; a helper thread
// hashes it meanwhile. A block is given out again only once its hash is done, and the receiver
// writes each block before asking for the next, so a block is reused only after both. The digest
// covers the blocks in the order they were handed over. All calls come from one thread; the
// helper starts with the first block handed over and ends in `stop`.
class HashPipeline {
public:
    HashPipeline(std::size_t blockBytes, std::size_t blockCount);
    ~HashPipeline();
    HashPipeline(const HashPipeline&) = delete;
    HashPipeline& operator=(const HashPipeline&) = delete;

    std::size_t blockBytes() const { return blockBytes_; }
    // The block to fill next; waits until its earlier hash is done.
    char* nextBlock();
    // Hands the first `size` bytes of the block from `nextBlock` to the digest, to be hashed on
    // the helper thread.
    void hash(std::size_t size);
    // Hashes the first `size` bytes of the block from `nextBlock` on the calling thread when the
    // helper has nothing left to do (the last block of a small file wakes no thread), else hands
    // them over like `hash`.
    void hashLast(std::size_t size);
    // Hashes `data` on the calling thread after everything handed over.
    void hashHere(const char* data, std::size_t size);
    // Waits for every block handed over, then returns the lowercase hexadecimal digest of all
    // bytes since the last reset and resets. A failure of the helper's digest is thrown here.
    std::string finishHex();
    // Waits for every block handed over and starts a new digest.
    void reset();
    // Ends the helper thread once its blocks are hashed.
    void stop();

private:
    void waitUntilIdle(std::unique_lock<std::mutex>& lock);
    void run();

    const std::size_t blockBytes_;
    // Each block is allocated when first given out, uninitialised: a mirror that never fills a
    // block pays nothing for it.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::size_t> sizes_;  // bytes handed over per block; 0 when the block is free
    std::size_t fillIndex_ = 0;       // the block the receiver fills next
    std::size_t hashIndex_ = 0;       // the block the helper hashes next
    std::size_t pending_ = 0;         // blocks handed over and not yet hashed
    Md5Digest digest_;
    std::exception_ptr failure_;
    bool stopping_ = false;
    std::mutex lock_;
    std::condition_variable workReady_;
    std::condition_variable blockDone_;
    std::thread helper_;
};

} // namespace filemirror
