#include "formats/output_stream.h"

#include <algorithm>

namespace formats {

namespace {

// Large enough that a write is worth the thread's hand-over, small enough to start soon.
constexpr size_t BLOCK_BYTES = size_t(1) << 20;
// Blocks handed over and not yet written before the maker waits for the disk: enough that on a
// busy machine a late wake-up of the writing thread does not hold the maker up.
constexpr size_t MAX_WAITING_BLOCKS = 8;

}  // namespace

OutputStream::OutputStream(std::string path, OutputKind kind) : file_(std::move(path), kind) {
    if (!file_.ok()) {
        failed_ = true;
        return;
    }
    seekable_ = file_.seekable();
    filling_.reserve(BLOCK_BYTES);
    writer_ = std::thread(&OutputStream::write_blocks, this);
}

OutputStream::~OutputStream() {
    {
        const std::lock_guard lock(mutex_);
        waiting_.clear();  // abandoned: not worth writing
        closing_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
}

bool OutputStream::ok() const {
    const std::lock_guard lock(mutex_);
    return !failed_;
}

std::string OutputStream::error() const {
    const std::lock_guard lock(mutex_);
    return failed_ ? file_.error() : std::string();
}

void OutputStream::write(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const size_t taken = std::min(size, BLOCK_BYTES - filling_.size());
        filling_.insert(filling_.end(), bytes, bytes + taken);
        bytes += taken;
        size -= taken;
        if (filling_.size() == BLOCK_BYTES) hand_over_block();
    }
}

void OutputStream::hand_over_block() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.size() < MAX_WAITING_BLOCKS; });
    if (failed_) {
        filling_.clear();
        return;
    }
    waiting_.push_back(std::move(filling_));
    filling_.clear();
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    filling_.reserve(BLOCK_BYTES);
    changed_.notify_all();
}

void OutputStream::wait_until_written() {
    if (!filling_.empty()) hand_over_block();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.empty() && !writing_; });
}

void OutputStream::write_at(uint64_t offset, std::string_view bytes) {
    wait_until_written();
    const std::lock_guard lock(mutex_);
    if (failed_) return;
    file_.write_at(offset, bytes);
    failed_ = !file_.ok();
}

bool OutputStream::commit() {
    wait_until_written();
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
    const bool committed = !failed_ && file_.commit();
    failed_ = !committed;
    return committed;
}

// The thread: writes the blocks in the order they came until the stream closes.
void OutputStream::write_blocks() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !waiting_.empty() || closing_; });
        if (waiting_.empty()) return;
        Block block = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        lock.unlock();
        file_.write(block.data(), block.size());
        const bool written = file_.ok();
        lock.lock();
        writing_ = false;
        failed_ = failed_ || !written;
        block.clear();
        spare_.push_back(std::move(block));
        changed_.notify_all();
    }
}

}  // namespace formats
