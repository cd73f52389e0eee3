#pragma once
// The FM chip model on a thread of its own, for a run whose samples nobody needs at the frame
// boundaries (a recording): the program's writes and the moments up to which to make samples go
// over in batches, and the samples go to a sink in order. The program then runs on while the
// chip makes the sound of the frames before, and the sound is the same, sample for sample.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/opl3/opl3.h"
#include "platform/types.h"

namespace platform {

class ChipThread {
  public:
    explicit ChipThread(SoundSink& sink);
    ~ChipThread();
    ChipThread(const ChipThread&) = delete;
    ChipThread& operator=(const ChipThread&) = delete;

    // A register write that goes in just before chip sample `sample`.
    void write(uint64_t sample, uint16_t reg, uint8_t value);
    // Makes the samples up to (not including) `sample`.
    void generate_until(uint64_t sample);
    // Returns once everything asked for has been made and taken by the sink.
    void wait_until_done();

  private:
    struct Command {
        uint64_t sample;  // make the samples before it, then write (unless only_generate)
        uint16_t reg;
        uint8_t value;
        bool only_generate;
    };
    void add(const Command& command);
    void hand_over();
    void run_batches();
    void make_until(uint64_t sample);

    SoundSink& sink_;
    std::vector<Command> filling_;  // the program's side
    uint64_t batch_start_ = 0;      // the sample where the filling batch starts
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<Command>> waiting_;  // handed over, in order
    std::vector<std::vector<Command>> spare_;   // made, kept for reuse
    bool working_ = false;
    bool stopping_ = false;
    // The chip's side.
    opl3::Chip chip_;
    uint64_t generated_ = 0;
    std::vector<int16_t> piece_;
    std::thread thread_;
};

}  // namespace platform
