/*
 * Feeds file bytes to MD5 digests on a helper thread while one receiving thread goes on filling
 * blocks. A block index travels from `freeBlocks_` to `fillBlock_`, from there as a piece into a
 * file's queue, and back to `freeBlocks_` once `run` has hashed it. `lock_` guards the free list,
 * the queues and the waiting flags; the helper hashes outside it, with `busy` marking the files it
 * then holds. `workReady_` wakes the helper, `workDone_` the receiver.
 */
#include "hash_pipeline.h"

#include <algorithm>
#include <stdexcept>

namespace filemirror {

HashPipeline::HashPipeline(std::size_t blockBytes, std::size_t blockCount)
    : blockBytes_(blockBytes), blocks_(blockCount) {
    // Taken from the back: the first block first, and the one freed last is reused first.
    for (std::size_t block = blockCount; block-- > 0;) {
        freeBlocks_.push_back(block);
    }
    // `currentFile()` takes the last element without a check, so the list must hold a file
    // whenever the lock is free.
    files_.push_back(File{nextId_++, {}, {}, false});
}

HashPipeline::~HashPipeline() {
    stop();
}

char* HashPipeline::nextBlock() {
    std::unique_lock<std::mutex> lock(lock_);
    // A block given out and not yet handed over is given again, so a second call returns the same
    // memory without waiting.
    if (fillBlock_ == kNoBlock) {
        receiverWaits_ = Waiting::block;
        workDone_.wait(lock, [&] { return !freeBlocks_.empty(); });
        receiverWaits_ = Waiting::nothing;
        fillBlock_ = freeBlocks_.back();
        freeBlocks_.pop_back();
    }
    std::unique_ptr<char[]>& block = blocks_[fillBlock_];
    if (!block) {
        block.reset(new char[blockBytes_]);
    }
    return block.get();
}

void HashPipeline::hash(std::size_t size) {
    if (size > 0) {
        std::unique_lock<std::mutex> lock(lock_);
        handOver(currentFile(), size);
    }
}

void HashPipeline::hash(FileId file, std::size_t size) {
    if (size > 0) {
        std::unique_lock<std::mutex> lock(lock_);
        File* found = find(file);
        if (!found) {
            throw std::logic_error("block for an unknown file");
        }
        handOver(*found, size);
    }
}

void HashPipeline::handOver(File& file, std::size_t size) {
    // There is no helper before the first block and none after `stop`, so either way one is
    // started here; it waits in `run` for the lock held by the caller.
    if (!helper_.joinable()) {
        stopping_ = false;
        helper_ = std::thread([this] { run(); });
    }
    file.pieces.push_back(Piece{fillBlock_, size, 0});
    fillBlock_ = kNoBlock;
    // A helper busy hashing needs no signal, since it looks through the queues again under the
    // lock before it waits.
    if (helperWaiting_) {
        workReady_.notify_one();
    }
}

// The file pointer stays good after the lock is released: list elements do not move, and only the
// calling thread erases files. A block hashed here stays in `fillBlock_` for the next `nextBlock`.
void HashPipeline::hashLast(std::size_t size) {
    File* file = nullptr;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (currentFile().pieces.empty()) {
            file = &currentFile();
        }
    }
    if (!file) {
        hash(size);
        return;
    }
    // Nothing of this file is in flight, so the helper does not touch its digest.
    file->digest.update(reinterpret_cast<const unsigned char*>(blocks_[fillBlock_].get()), size);
}

void HashPipeline::hashHere(const char* data, std::size_t size) {
    File* file = nullptr;
    {
        std::unique_lock<std::mutex> lock(lock_);
        file = &currentFile();
        // MD5 depends on the order of the bytes, so the queued pieces must be through first.
        waitUntilHashed(lock, *file);
    }
    file->digest.update(reinterpret_cast<const unsigned char*>(data), size);
}

HashPipeline::FileId HashPipeline::startFile() {
    std::lock_guard<std::mutex> lock(lock_);
    files_.push_back(File{nextId_++, {}, {}, false});
    return files_.back().id;
}

bool HashPipeline::isHashed(FileId file) {
    std::lock_guard<std::mutex> lock(lock_);
    const File* found = find(file);
    return !found || found->pieces.empty();
}

std::string HashPipeline::finishHex(FileId file) {
    std::unique_lock<std::mutex> lock(lock_);
    const auto found = std::find_if(files_.begin(), files_.end(), [&](const File& each) { return each.id == file; });
    if (found == files_.end()) {
        throw std::logic_error("digest of an unknown file");
    }
    waitUntilHashed(lock, *found);
    std::string digest = found->digest.finishHex();
    const bool wasCurrent = std::next(found) == files_.end();
    files_.erase(found);
    if (wasCurrent) {
        files_.push_back(File{nextId_++, {}, {}, false});
    }
    return digest;
}

std::string HashPipeline::finishHex() {
    FileId current = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        current = currentFile().id;
    }
    // Called with the lock released, because the other overload takes the same non-recursive
    // mutex.
    return finishHex(current);
}

void HashPipeline::reset() {
    std::unique_lock<std::mutex> lock(lock_);
    // Pieces the helper is not hashing go at once; it finishes the ones it holds.
    for (File& file : files_) {
        // A busy file keeps its front piece, whose block the helper is still reading: of three
        // pieces, the last two are released here.
        while (file.pieces.size() > (file.busy ? 1 : 0)) {
            releaseBlock(file.pieces.back().block);
            file.pieces.pop_back();
        }
    }
    receiverWaits_ = Waiting::helperIdle;
    workDone_.wait(lock, [&] {
        return std::none_of(files_.begin(), files_.end(), [](const File& file) { return file.busy; });
    });
    receiverWaits_ = Waiting::nothing;
    forgetAll();
}

void HashPipeline::stop() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Set under the lock so that it cannot fall between the helper's check of the flag and its
        // wait, where the signal would be lost.
        stopping_ = true;
    }
    workReady_.notify_one();
    if (helper_.joinable()) {
        // The helper ends its current pass and leaves other pieces unhashed; their blocks may be
        // released only after the join.
        helper_.join();
    }
    std::lock_guard<std::mutex> lock(lock_);
    forgetAll();
}

HashPipeline::File* HashPipeline::find(FileId file) {
    for (File& each : files_) {
        if (each.id == file) {
            return &each;
        }
    }
    return nullptr;
}

void HashPipeline::forgetAll() {
    for (File& file : files_) {
        for (const Piece& piece : file.pieces) {
            releaseBlock(piece.block);
        }
    }
    files_.clear();
    files_.push_back(File{nextId_++, {}, {}, false});
}

void HashPipeline::waitUntilHashed(std::unique_lock<std::mutex>& lock, const File& file) {
    receiverWaits_ = Waiting::file;
    workDone_.wait(lock, [&] { return file.pieces.empty(); });
    receiverWaits_ = Waiting::nothing;
}

void HashPipeline::releaseBlock(std::size_t block) {
    freeBlocks_.push_back(block);
}

// Runs without the lock, on files marked busy; `lanes` must not be empty. The lane with the fewest
// whole blocks sets the count for all and its remainder goes into the carry, so each pass uses up
// at least one piece. From pieces of 1000 and 200 bytes with no carry, three blocks each are
// hashed; the second piece ends with 8 bytes carried, the first has 808 left.
void HashPipeline::hashLanes(std::vector<Lane>& lanes) {
    // A block carried over from the previous piece is completed first.
    for (Lane& lane : lanes) {
        if (lane.file->digest.carried() > 0) {
            const std::size_t taken = lane.file->digest.fillCarry(lane.data, lane.bytes);
            lane.data += taken;
            lane.bytes -= taken;
        }
    }
    std::size_t blocks = lanes.front().bytes / 64;
    for (const Lane& lane : lanes) {
        blocks = std::min(blocks, lane.bytes / 64);
    }
    if (blocks > 0) {
        Md5State states[kMd5Lanes];
        const unsigned char* data[kMd5Lanes];
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            states[i] = lanes[i].file->digest.state();
            data[i] = lanes[i].data;
        }
        md5CompressLanes(states, data, lanes.size(), blocks);
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            lanes[i].file->digest.state() = states[i];
            lanes[i].file->digest.addCompressed(blocks);
            lanes[i].data += 64 * blocks;
            lanes[i].bytes -= 64 * blocks;
        }
    }
    // What is left of a piece shorter than a block waits for the next piece or the end.
    for (Lane& lane : lanes) {
        if (lane.bytes < 64) {
            lane.file->digest.fillCarry(lane.data, lane.bytes);
            lane.data += lane.bytes;
            lane.bytes = 0;
        }
    }
}

void HashPipeline::run() {
    std::vector<Lane> lanes;
    lanes.reserve(kMd5Lanes);
    std::unique_lock<std::mutex> lock(lock_);
    while (!stopping_) {
        lanes.clear();
        // Older files get the lanes first. A file takes one lane at most, since its pieces have to
        // be hashed in order.
        for (File& file : files_) {
            if (file.pieces.empty()) {
                continue;
            }
            const Piece& piece = file.pieces.front();
            file.busy = true;
            lanes.push_back(Lane{&file, reinterpret_cast<const unsigned char*>(blocks_[piece.block].get()) + piece.offset,
                                 piece.size - piece.offset});
            if (lanes.size() == kMd5Lanes) {
                break;
            }
        }
        if (lanes.empty()) {
            helperWaiting_ = true;
            // No condition is tested here: after any wake-up, even a spurious one, the loop checks
            // `stopping_` and the queues again.
            workReady_.wait(lock);
            helperWaiting_ = false;
            continue;
        }
        lock.unlock();
        hashLanes(lanes);
        lock.lock();
        bool fileHashed = false;
        for (const Lane& lane : lanes) {
            File& file = *lane.file;
            file.busy = false;
            // Still the piece this lane was made from: meanwhile the receiver may append pieces or
            // drop them from the back, but not the front of a busy file.
            Piece& piece = file.pieces.front();
            piece.offset = piece.size - lane.bytes;
            if (lane.bytes == 0) {
                releaseBlock(piece.block);
                file.pieces.pop_front();
                fileHashed = fileHashed || file.pieces.empty();
            }
        }
        // A receiver waiting for a block is woken once half the blocks are free, not for every
        // block: each wake-up of another thread costs more than the bytes of a block.
        const bool wake = (receiverWaits_ == Waiting::block && 2 * freeBlocks_.size() >= blocks_.size()) ||
                          (receiverWaits_ == Waiting::file && fileHashed) || receiverWaits_ == Waiting::helperIdle;
        // At most one receiver waits, so `notify_one` is enough. With 8 blocks, a wait for a block
        // ends at 4 free ones.
        if (wake) {
            workDone_.notify_one();
        }
    }
}

} // namespace filemirror
