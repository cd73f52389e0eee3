#pragma once
// DRO, the register capture format that DOS music players read. We write 2.0: a header naming
// the hardware, a table of the registers used, then (code, value) pairs that write a register or
// wait whole milliseconds. We read 2.0 and the older 0.1.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/chip_music.h"
#include "formats/spill_buffer.h"

namespace formats {

inline constexpr TimeUnit DRO_TIME = {1'000};
inline constexpr const char* DRO_TOO_LONG = "the recording is too long for a DRO file";

// Whether a DRO's 32-bit count of milliseconds reaches `chip_samples` (some 49 days).
bool dro_holds_length(uint64_t chip_samples);

// Takes register writes as they come and makes the file at the end. Samples count from the
// recording's start and never decrease.
class DroWriter {
  public:
    explicit DroWriter(FmChip chip) : chip_(chip) {}

    // A write that goes in just before chip sample `sample`. Writes to addresses where the chip
    // has no register change nothing and are left out (the format has codes for 128 registers
    // only), and so are writes to banks the chip does not have (and a second OPL3's).
    void write(uint64_t sample, uint8_t bank, uint8_t reg, uint8_t value);
    // Whether the file, were it to end at chip sample `end_sample`, would still fit the
    // format's 32-bit counts with what it holds so far.
    bool holds(uint64_t end_sample) const;
    // The file, `end_sample` chip samples long, given to `take` a piece at a time; false with
    // `error` set when it is too long for the format's 32-bit counts.
    bool finish(uint64_t end_sample, const std::function<void(std::string_view)>& take,
                std::string& error) const;
    // The same as one string; nothing with `error` set.
    std::optional<std::string> finish(uint64_t end_sample, std::string& error) const;

  private:
    void keep_pair(char kind, uint8_t reg, uint8_t value);
    void delay_until(uint64_t ms);

    FmChip chip_;
    // The pairs as they come, of any length in little memory; their codes wait for the
    // codemap, which lists the registers used and comes before them.
    SpillBuffer pairs_;
    std::array<bool, 256> used_{};
    uint64_t now_ = 0;  // in milliseconds
};

// The DRO of a whole recording: a register log's music, or a VGM file's.
std::optional<std::string> dro_of(const ChipMusic& music, std::string& error);

// A DRO 2.0 or 0.1 file's music; nothing with `error` set when the file is neither or is damaged
// (the message names the field).
std::optional<ChipMusic> parse_dro(std::span<const uint8_t> bytes, std::string& error);

}  // namespace formats
