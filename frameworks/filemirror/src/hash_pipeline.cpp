#include "hash_pipeline.h"

#include <utility>

namespace filemirror {

HashPipeline::HashPipeline(std::size_t blockBytes, std::size_t blockCount)
    : blockBytes_(blockBytes), blocks_(blockCount), sizes_(blockCount, 0) {}

HashPipeline::~HashPipeline() {
    stop();
}

char* HashPipeline::nextBlock() {
    std::unique_lock<std::mutex> lock(lock_);
    blockDone_.wait(lock, [&] { return sizes_[fillIndex_] == 0; });
    std::unique_ptr<char[]>& block = blocks_[fillIndex_];
    if (!block) {
        block.reset(new char[blockBytes_]);
    }
    return block.get();
}

void HashPipeline::hash(std::size_t size) {
    if (size == 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (!helper_.joinable()) {
            stopping_ = false;
            helper_ = std::thread([this] { run(); });
        }
        sizes_[fillIndex_] = size;
        fillIndex_ = (fillIndex_ + 1) % sizes_.size();
        ++pending_;
    }
    workReady_.notify_one();
}

void HashPipeline::hashLast(std::size_t size) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (pending_ == 0) {
            // Nothing is in flight, so the helper does not touch the digest.
            digest_.update(blocks_[fillIndex_].get(), size);
            return;
        }
    }
    hash(size);
}

void HashPipeline::hashHere(const char* data, std::size_t size) {
    std::unique_lock<std::mutex> lock(lock_);
    waitUntilIdle(lock);
    digest_.update(data, size);
}

std::string HashPipeline::finishHex() {
    std::unique_lock<std::mutex> lock(lock_);
    waitUntilIdle(lock);
    if (failure_) {
        std::exception_ptr failure = std::exchange(failure_, nullptr);
        digest_.reset();
        std::rethrow_exception(failure);
    }
    return digest_.finishHex();
}

void HashPipeline::reset() {
    std::unique_lock<std::mutex> lock(lock_);
    waitUntilIdle(lock);
    failure_ = nullptr;
    digest_.reset();
}

void HashPipeline::stop() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        stopping_ = true;
    }
    workReady_.notify_one();
    if (helper_.joinable()) {
        helper_.join();
    }
}

void HashPipeline::waitUntilIdle(std::unique_lock<std::mutex>& lock) {
    blockDone_.wait(lock, [&] { return pending_ == 0; });
}

void HashPipeline::run() {
    std::unique_lock<std::mutex> lock(lock_);
    while (true) {
        workReady_.wait(lock, [&] { return pending_ > 0 || stopping_; });
        if (pending_ == 0) {
            return;
        }
        const char* block = blocks_[hashIndex_].get();
        const std::size_t size = sizes_[hashIndex_];
        lock.unlock();
        try {
            digest_.update(block, size);
        } catch (...) {
            lock.lock();
            if (!failure_) {
                failure_ = std::current_exception();
            }
            lock.unlock();
        }
        lock.lock();
        sizes_[hashIndex_] = 0;
        hashIndex_ = (hashIndex_ + 1) % sizes_.size();
        --pending_;
        // A receiver waiting for a block is woken once half the ring is free, not for every
        // block: each wake-up of another thread costs more than the bytes of a block.
        if (pending_ == 0 || 2 * pending_ <= sizes_.size()) {
            blockDone_.notify_one();
        }
    }
}

} // namespace filemirror
