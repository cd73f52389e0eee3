#pragma once
// What the chip-music files (VGM, DRO, IMF, RAW and our register log) have in common: the FM
// hardware they are for and their writes in the file's own unit of time. Times convert to and from
// chip samples from one origin, so that nothing drifts over any length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/register_log.h"
#include "platform/emu_time.h"
#include "platform/sound_card.h"
#include "platform/timed_write.h"

namespace formats {

// The FM hardware behind the show's sound menu, and the other chips of the files people have.
enum class FmChip {
    ym3812,       // keys 1 and 2: one OPL2 (AdLib, Sound Blaster)
    dual_ym3812,  // key 3: two OPL2, the first bank left, the second right (Sound Blaster Pro 1.0)
    ymf262,       // keys 4 and 5: one OPL3 with both register arrays (Sound Blaster Pro 2.0, 16)
    ym3526,       // the OPL, the OPL2 without its waveform select
    y8950,        // the OPL with an ADPCM part, of which only the FM part is played
    dual_ymf262,  // two OPL3, banks 0 and 1 the first chip's arrays, 2 and 3 the second's
};

// The chips of a card: one YM3812 on the AdLib and the Sound Blaster, two on the Pro 1.0, one
// YMF262 on the Pro 2.0 and the 16; without a named card, one YM3812.
FmChip fm_chip_of(std::optional<platform::Card> card);

// What people call the chip: "YM3812", "two YMF262".
const char* chip_name(FmChip chip);
// The register banks that writes may name: 1 on one OPL or OPL2, 2 on two OPL2 or one OPL3, 4
// on two OPL3.
unsigned bank_count(FmChip chip);

// A chip's sample rate, as its master clock and the clock cycles of one sample: the OPL3 takes
// 288 cycles of its 14.3 MHz, the OPL and OPL2 72 of their 3.58 MHz (datasheets).
struct ChipRate {
    uint64_t clock_hz = platform::CHIP_CLOCK_HZ;
    uint64_t cycles_per_sample = platform::CHIP_CYCLES_PER_SAMPLE;
    // The nearest whole rate, for a WAV header.
    uint32_t whole_hz() const {
        return uint32_t((clock_hz + cycles_per_sample / 2) / cycles_per_sample);
    }
};
inline constexpr ChipRate NATIVE_RATE{};

// The clock that the chip's cards and boards run it at, and the cycles of one of its samples.
uint32_t standard_clock_hz(FmChip chip);
uint32_t cycles_per_sample(FmChip chip);

// A file's unit of time, as the whole units of one second: 44,100 (VGM), 1,000 (DRO).
struct TimeUnit {
    uint64_t per_second;
};

// The nearest chip sample to time `t`, and the nearest time to chip sample `sample`.
uint64_t chip_sample_at(uint64_t t, TimeUnit unit, ChipRate rate = NATIVE_RATE);
uint64_t time_at_chip_sample(uint64_t sample, TimeUnit unit, ChipRate rate = NATIVE_RATE);

// More writes than any chip music holds (the show makes about a million an hour): a file past it
// is refused as it is read, so a small gzip file cannot make the player hold gigabytes of them.
inline constexpr size_t MAX_CHIP_WRITES = size_t(1) << 23;
inline constexpr const char* TOO_MANY_WRITES =
    "more than 8388608 register writes, more than any chip music holds";

// Every reader keeps a file's writes through this: false with TOO_MANY_WRITES in `error`, the
// write left out, once `writes` holds MAX_CHIP_WRITES.
bool keep_chip_write(std::vector<platform::TimedWrite>& writes, const platform::TimedWrite& write,
                     std::string& error);

struct ChipMusic {
    FmChip chip = FmChip::ymf262;
    uint32_t clock_hz = 0;  // 0: the chip's standard clock
    // Empty for times counted in chip samples (the register log).
    std::optional<TimeUnit> unit;
    std::vector<platform::TimedWrite> writes;  // in `unit`, times never decreasing
    uint64_t length = 0;                       // the end, in the same unit
    // A player that loops goes back to loop_time, and to the writes from loop_write on.
    std::optional<uint64_t> loop_time;
    size_t loop_write = 0;

    // What a player says once before it plays: the file's tag, and the parts it does not play.
    std::vector<std::string> notes;

    ChipRate rate() const {
        return {clock_hz != 0 ? clock_hz : standard_clock_hz(chip), cycles_per_sample(chip)};
    }
    // The chip sample nearest to a time of this recording.
    uint64_t chip_sample(uint64_t time) const {
        return unit ? chip_sample_at(time, *unit, rate()) : time;
    }
};

// A register log as chip music for one OPL3, its length from `# samples` (else its last write).
ChipMusic chip_music_of(const RegisterLog& log);

}  // namespace formats
