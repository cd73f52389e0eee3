#include "formats/raw_file.h"

#include <algorithm>

namespace formats {

namespace {

constexpr char RAW_IDENT[] = "RAWADATA";
constexpr size_t IDENT_SIZE = 8;
constexpr size_t HEADER_SIZE = IDENT_SIZE + 2;  // and the first divisor
constexpr uint64_t CRYSTAL_CYCLES_PER_TICK = 12;
constexpr uint64_t DIVISOR_OF_ZERO = 0x10000;  // the timer counts 0 as 65,536

constexpr uint8_t REG_DELAY = 0x00;
constexpr uint8_t REG_CONTROL = 0x02;
constexpr uint8_t CONTROL_DIVISOR = 0x00;  // the next 16 bits are the new divisor
constexpr uint8_t CONTROL_LOW_CHIP = 0x01;
constexpr uint8_t CONTROL_HIGH_CHIP = 0x02;
constexpr uint8_t END_BYTE = 0xFF;  // value and register both: the end

constexpr uint8_t OPL3_MODE_REGISTER = 0x05;  // in the high array
constexpr uint8_t OPL3_NEW_MODE = 0x01;

uint64_t divisor(uint16_t word) {
    return word == 0 ? DIVISOR_OF_ZERO : word;
}

}  // namespace

std::optional<ChipMusic> parse_raw(std::span<const uint8_t> bytes, std::string& error) {
    if (bytes.size() < IDENT_SIZE ||
        !std::equal(RAW_IDENT, RAW_IDENT + IDENT_SIZE, bytes.begin())) {
        error = "not a RAW file";
        return std::nullopt;
    }
    if (bytes.size() < HEADER_SIZE) {
        error = "the RAW header ends before its clock divisor";
        return std::nullopt;
    }
    ChipMusic music;
    music.unit = RAW_TIME;
    uint64_t tick_cycles = divisor(uint16_t(bytes[8] | bytes[9] << 8)) * CRYSTAL_CYCLES_PER_TICK;
    uint64_t time = 0;
    uint8_t bank = 0;
    bool high_chip = false;
    bool opl3 = false;
    // A file cut short plays as far as it goes.
    for (size_t at = HEADER_SIZE; at + 2 <= bytes.size(); at += 2) {
        const uint8_t value = bytes[at];
        const uint8_t reg = bytes[at + 1];
        if (value == END_BYTE && reg == END_BYTE) break;
        if (reg == REG_DELAY) {
            time += value * tick_cycles;
        } else if (reg == REG_CONTROL) {
            if (value == CONTROL_DIVISOR) {
                if (at + 4 > bytes.size()) break;
                tick_cycles =
                    divisor(uint16_t(bytes[at + 2] | bytes[at + 3] << 8)) * CRYSTAL_CYCLES_PER_TICK;
                at += 2;
            } else if (value == CONTROL_LOW_CHIP || value == CONTROL_HIGH_CHIP) {
                bank = value == CONTROL_HIGH_CHIP ? 1 : 0;
            }
        } else {
            if (!keep_chip_write(music.writes, {time, bank, reg, value}, error))
                return std::nullopt;
            high_chip |= bank == 1;
            opl3 |= bank == 1 && reg == OPL3_MODE_REGISTER && (value & OPL3_NEW_MODE) != 0;
        }
    }
    music.chip = opl3 ? FmChip::ymf262 : high_chip ? FmChip::dual_ym3812 : FmChip::ym3812;
    music.length = time;
    return music;
}

}  // namespace formats
