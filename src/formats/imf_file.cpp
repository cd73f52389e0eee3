#include "formats/imf_file.h"

#include <algorithm>
#include <cctype>

namespace formats {

namespace {

constexpr size_t UNIT_SIZE = 4;  // register, value, 16-bit delay
constexpr size_t LENGTH_WORD = 2;

bool ends_with_case_blind(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
                      [](char lower, char c) { return std::tolower(uint8_t(c)) == lower; });
}

}  // namespace

bool is_imf_name(std::string_view path) {
    return ends_with_case_blind(path, ".imf") || ends_with_case_blind(path, ".wlf");
}

uint32_t imf_rate_of_name(std::string_view path) {
    return ends_with_case_blind(path, ".wlf") ? IMF_RATE_700_HZ : IMF_RATE_560_HZ;
}

std::optional<ChipMusic> parse_imf(std::span<const uint8_t> bytes, uint32_t ticks_per_second,
                                   std::string& error) {
    if (bytes.size() < LENGTH_WORD) {
        error = "an IMF file holds at least its length word";
        return std::nullopt;
    }
    // Type 0 files mostly start with a unit that writes 0 to register 0, so a length word of 0;
    // a file of whole units whose first word is no length is type 0 as well.
    std::span<const uint8_t> units = bytes;
    const size_t length = bytes[0] | bytes[1] << 8;
    if (length != 0 && length % UNIT_SIZE == 0 && length <= bytes.size() - LENGTH_WORD) {
        units = bytes.subspan(LENGTH_WORD, length);
    } else if (bytes.size() % UNIT_SIZE != 0) {
        error = "the IMF length word says " + std::to_string(length) +
                " bytes of units, the file has " + std::to_string(bytes.size() - LENGTH_WORD) +
                " after it";
        return std::nullopt;
    }
    ChipMusic music;
    music.chip = FmChip::ym3812;
    music.unit = TimeUnit{ticks_per_second};
    uint64_t ticks = 0;
    for (size_t at = 0; at + UNIT_SIZE <= units.size(); at += UNIT_SIZE) {
        if (!keep_chip_write(music.writes, {ticks, 0, units[at], units[at + 1]}, error))
            return std::nullopt;
        ticks += units[at + 2] | units[at + 3] << 8;
    }
    music.length = ticks;
    return music;
}

}  // namespace formats
