#pragma once
// Emulated time: one integer clock, exact over any run. The tick is the smallest unit in which
// the display's frame period, the FM chip's sample period and one microsecond are all whole.

#include <compare>
#include <cstdint>

namespace platform {

// 1 s = TICKS_PER_SECOND ticks; a 24-hour run needs more than 64 bits, hence the wide integer.
__extension__ using Ticks = unsigned __int128;

inline constexpr uint64_t TICKS_PER_SECOND = 720'920'363'000'000;
inline constexpr uint64_t TICKS_PER_MICROSECOND = TICKS_PER_SECOND / 1'000'000;
// Mode 0x13: 25.175 MHz dot clock, 800 x 449 per frame (70.086 Hz); text mode shares the grid.
inline constexpr uint64_t DOT_CLOCK_HZ = 25'175'000;
inline constexpr uint64_t LINES_PER_FRAME = 449;
inline constexpr uint64_t DOTS_PER_FRAME = 800 * LINES_PER_FRAME;
inline constexpr double FRAMES_PER_SECOND = double(DOT_CLOCK_HZ) / double(DOTS_PER_FRAME);
inline constexpr uint64_t TICKS_PER_FRAME = TICKS_PER_SECOND / DOT_CLOCK_HZ * DOTS_PER_FRAME;
// The FM chip: one stereo sample per 288 cycles of its 14.31818 MHz clock (49,715.9 Hz).
inline constexpr uint64_t CHIP_CLOCK_HZ = 14'318'180;
inline constexpr uint64_t CHIP_CYCLES_PER_SAMPLE = 288;
inline constexpr uint64_t TICKS_PER_SAMPLE =
    TICKS_PER_SECOND / CHIP_CLOCK_HZ * CHIP_CYCLES_PER_SAMPLE;
// The vertical sync pulse: 2 of the 449 lines, from each frame boundary.
inline constexpr uint64_t TICKS_PER_VSYNC = TICKS_PER_FRAME / LINES_PER_FRAME * 2;

static_assert(TICKS_PER_SECOND % 1'000'000 == 0);
static_assert(TICKS_PER_SECOND % DOT_CLOCK_HZ == 0);
static_assert(TICKS_PER_SECOND % CHIP_CLOCK_HZ == 0);
static_assert(TICKS_PER_FRAME % LINES_PER_FRAME == 0);

class EmuTime {
  public:
    constexpr EmuTime() = default;
    static constexpr EmuTime from_ticks(Ticks ticks) { return EmuTime(ticks); }
    static constexpr EmuTime from_microseconds(uint64_t us) {
        return EmuTime(Ticks(us) * TICKS_PER_MICROSECOND);
    }
    static constexpr EmuTime frame_start(uint64_t frame) {
        return EmuTime(Ticks(frame) * TICKS_PER_FRAME);
    }
    static constexpr EmuTime sample_time(uint64_t sample) {
        return EmuTime(Ticks(sample) * TICKS_PER_SAMPLE);
    }

    constexpr Ticks ticks() const { return ticks_; }
    // The frame that is running at this moment (a boundary belongs to the frame it starts).
    constexpr uint64_t frame() const { return uint64_t(ticks_ / TICKS_PER_FRAME); }
    // Index of the first chip sample at or after this moment.
    constexpr uint64_t first_sample_at_or_after() const {
        return uint64_t((ticks_ + TICKS_PER_SAMPLE - 1) / TICKS_PER_SAMPLE);
    }
    constexpr double seconds() const { return double(ticks_) / double(TICKS_PER_SECOND); }

    constexpr EmuTime operator+(EmuTime d) const { return EmuTime(ticks_ + d.ticks_); }
    constexpr EmuTime& operator+=(EmuTime d) {
        ticks_ += d.ticks_;
        return *this;
    }
    constexpr auto operator<=>(const EmuTime&) const = default;

  private:
    constexpr explicit EmuTime(Ticks ticks) : ticks_(ticks) {}
    Ticks ticks_ = 0;
};

}  // namespace platform
