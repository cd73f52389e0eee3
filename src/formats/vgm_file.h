#pragma once
// VGM, the chip-music format that players of FM music read: a header naming the chips and their
// clocks, the register writes with waits between them in 44,100 Hz samples, an optional loop
// point, and a GD3 tag with the track's names. We write version 1.51 and read 1.00 to 1.71.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/chip_music.h"
#include "formats/spill_buffer.h"

namespace formats {

inline constexpr TimeUnit VGM_TIME = {44'100};
inline constexpr const char* VGM_TOO_LONG = "the recording is too long for a VGM file";

// Whether a VGM's 32-bit sample counts reach `chip_samples` (some 27 hours).
bool vgm_holds_length(uint64_t chip_samples);

// The GD3 tag's texts, in the file's UTF-16; the Japanese ones stay empty.
struct Gd3Tag {
    std::u16string track;
    std::u16string game;
    std::u16string system;
    std::u16string author;
    std::u16string date;
    std::u16string converter;
    std::u16string notes;
};

// Takes register writes as they come and makes the file at the end. Samples count from the
// recording's start and never decrease.
class VgmWriter {
  public:
    VgmWriter(FmChip chip, Gd3Tag tag);

    // A write that goes in just before chip sample `sample`. On one OPL2, writes to bank 1 have
    // no register to reach and are left out.
    void write(uint64_t sample, uint8_t bank, uint8_t reg, uint8_t value);
    // The tag, when its texts are known only at the end of a recording.
    void set_tag(Gd3Tag tag) { tag_ = std::move(tag); }
    // A player that loops comes back here; at most once, at or after the last write.
    void mark_loop(uint64_t sample);
    // Whether the file, were it to end at chip sample `end_sample`, would still fit the
    // format's 32-bit counts with what it holds so far (the tag aside).
    bool holds(uint64_t end_sample) const;
    // The file, `end_sample` chip samples long, given to `take` a piece at a time; false with
    // `error` set when it is too long for the format's 32-bit counts.
    bool finish(uint64_t end_sample, const std::function<void(std::string_view)>& take,
                std::string& error) const;
    // The same as one string; nothing with `error` set.
    std::optional<std::string> finish(uint64_t end_sample, std::string& error) const;

  private:
    void wait_until(uint64_t sample);
    void command(uint8_t code, uint8_t reg, uint8_t value);

    FmChip chip_;
    Gd3Tag tag_;
    SpillBuffer commands_;  // of any length in little memory
    uint64_t time_ = 0;     // the 44,100 Hz samples waited so far
    std::optional<size_t> loop_offset_;
    uint64_t loop_time_ = 0;
};

// The VGM of a whole recording: a register log's music, or a DRO file's.
std::optional<std::string> vgm_of(const ChipMusic& music, Gd3Tag tag, std::string& error);

// A VGM file's music for one of the OPL chips (YM3526, YM3812, Y8950, YMF262, or two YM3812 or
// two YMF262) at its header's clock, its tag as notes; nothing with `error` set when the file is
// not VGM, is damaged (the message names the field), or holds no chip that we play.
std::optional<ChipMusic> parse_vgm(std::span<const uint8_t> bytes, std::string& error);

}  // namespace formats
