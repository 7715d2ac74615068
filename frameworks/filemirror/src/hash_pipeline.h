#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "md5_lanes.h"

namespace filemirror {

// The blocks of files on their way to the disk and to their MD5 digests. The receiving thread
// fills the block that `nextBlock` gives, hands it to `hash` and then writes it; a helper thread
// hashes it meanwhile, the blocks of up to `kMd5Lanes` files side by side. A block is given out
// again only once its hash is done, and the receiver writes each block before asking for the
// next, so a block is reused only after both.
//
// The blocks handed over belong to the current file. `startFile` closes it and starts the next
// one: the digests of earlier files go on being computed while the next file arrives, and
// `finishHex(file)` collects each. All calls come from one thread; the helper starts with the
// first block handed over and ends in `stop`.
class HashPipeline {
public:
    using FileId = std::uint64_t;

    HashPipeline(std::size_t blockBytes, std::size_t blockCount);
    ~HashPipeline();
    HashPipeline(const HashPipeline&) = delete;
    HashPipeline& operator=(const HashPipeline&) = delete;

    std::size_t blockBytes() const { return blockBytes_; }
    // The block to fill next; waits until one is free.
    char* nextBlock();
    // Hands the first `size` bytes of the block from `nextBlock` to the current file's digest,
    // to be hashed on the helper thread.
    void hash(std::size_t size);
    // The same for the digest of `file`, current or not: blocks of several files can be handed
    // over in turn.
    void hash(FileId file, std::size_t size);
    // Hashes the first `size` bytes of the block from `nextBlock` on the calling thread when the
    // helper has nothing left of the current file (the last block of a small file wakes no
    // thread), else hands them over like `hash`.
    void hashLast(std::size_t size);
    // Hashes `data` into the current file's digest on the calling thread, after everything
    // handed over for that file.
    void hashHere(const char* data, std::size_t size);

    // Keeps the current file's digest going in the background and starts a new current file.
    // Returns the id of the new one.
    FileId startFile();
    // Every block handed over for `file` is hashed: `finishHex(file)` would not wait.
    bool isHashed(FileId file);
    // Waits for the blocks of `file`, then returns the lowercase hexadecimal digest of its bytes
    // and forgets it.
    std::string finishHex(FileId file);
    // The same for the current file, which then starts again with no bytes.
    std::string finishHex();
    // Forgets every file, waiting until the helper lets go of their blocks, and starts a new
    // current file.
    void reset();
    // Forgets every file and ends the helper thread.
    void stop();

private:
    // Bytes of a block handed over for a file; `offset` of them are hashed.
    struct Piece {
        std::size_t block = 0;
        std::size_t size = 0;
        std::size_t offset = 0;
    };
    struct File {
        FileId id = 0;
        Md5Stream digest;
        std::deque<Piece> pieces;
        bool busy = false;  // the helper is hashing its first piece outside the lock
    };
    // One file in a lane of the helper's current pass.
    struct Lane {
        File* file = nullptr;
        const unsigned char* data = nullptr;
        std::size_t bytes = 0;  // of the piece, from `data`
    };

    File& currentFile() { return files_.back(); }
    // Hands the block from `nextBlock` to `file`; called with the lock held.
    void handOver(File& file, std::size_t size);
    File* find(FileId file);
    // Drops every file with its blocks and starts a new current file; the helper holds none.
    void forgetAll();
    void waitUntilHashed(std::unique_lock<std::mutex>& lock, const File& file);
    void releaseBlock(std::size_t block);
    void run();
    // Hashes the lanes' pieces side by side until one of them is used up.
    static void hashLanes(std::vector<Lane>& lanes);

    const std::size_t blockBytes_;
    // Each block is allocated when first given out, uninitialised: a mirror that never fills a
    // block pays nothing for it.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::size_t> freeBlocks_;
    static constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);
    std::size_t fillBlock_ = kNoBlock;  // given out by nextBlock and not handed over yet
    std::list<File> files_;             // oldest first; the last one is the current file
    FileId nextId_ = 0;
    bool stopping_ = false;
    bool helperWaiting_ = false;
    // What the receiving thread waits for, so the helper wakes it only when that may be there.
    enum class Waiting { nothing, block, file, helperIdle };
    Waiting receiverWaits_ = Waiting::nothing;
    std::mutex lock_;
    std::condition_variable workReady_;
    std::condition_variable workDone_;
    std::thread helper_;
};

} // namespace filemirror
