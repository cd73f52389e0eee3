#include "platform/chip_thread.h"

#include <algorithm>

namespace platform {

namespace {

// A batch goes over when it holds this many commands or spans this many samples (a third of a
// second): hand-overs stay rare, and the chip, which starts on the first batch and ends on the
// last, waits little at either end of a run.
constexpr size_t BATCH_COMMANDS = 512;
constexpr uint64_t BATCH_SAMPLES = 16'384;
// Batches that may wait for the chip: the program runs a few seconds of sound ahead, so that on
// a busy machine a late wake-up of either thread does not leave the other waiting.
constexpr size_t MAX_WAITING_BATCHES = 8;
// The most samples made in one piece for the sink.
constexpr size_t PIECE_FRAMES = 4096;

}  // namespace

ChipThread::ChipThread(SoundSink& sink) : sink_(sink), piece_(PIECE_FRAMES * STEREO) {
    filling_.reserve(BATCH_COMMANDS);
    thread_ = std::thread(&ChipThread::run_batches, this);
}

ChipThread::~ChipThread() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ChipThread::write(uint64_t sample, uint16_t reg, uint8_t value) {
    add({sample, reg, value, false});
}

void ChipThread::generate_until(uint64_t sample) {
    add({sample, 0, 0, true});
}

void ChipThread::add(const Command& command) {
    filling_.push_back(command);
    if (filling_.size() >= BATCH_COMMANDS || command.sample - batch_start_ >= BATCH_SAMPLES)
        hand_over();
}

void ChipThread::hand_over() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.size() < MAX_WAITING_BATCHES; });
    batch_start_ = filling_.back().sample;
    waiting_.push_back(std::move(filling_));
    filling_.clear();
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    filling_.reserve(BATCH_COMMANDS);
    changed_.notify_all();
}

void ChipThread::wait_until_done() {
    if (!filling_.empty()) hand_over();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.empty() && !working_; });
}

void ChipThread::run_batches() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
        if (waiting_.empty()) return;
        std::vector<Command> batch = std::move(waiting_.front());
        waiting_.pop_front();
        working_ = true;
        changed_.notify_all();
        lock.unlock();
        for (const Command& command : batch) {
            make_until(command.sample);
            if (!command.only_generate) chip_.write(command.reg, command.value);
        }
        batch.clear();
        lock.lock();
        working_ = false;
        spare_.push_back(std::move(batch));
        changed_.notify_all();
    }
}

void ChipThread::make_until(uint64_t sample) {
    while (generated_ < sample) {
        const size_t frames = size_t(std::min<uint64_t>(sample - generated_, PIECE_FRAMES));
        chip_.generate(piece_.data(), frames);
        sink_.take(std::span<const int16_t>(piece_.data(), frames * STEREO));
        generated_ += frames;
    }
}

}  // namespace platform
