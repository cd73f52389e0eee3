#include "formats/dro_file.h"

#include <algorithm>
#include <array>
#include <limits>

#include "formats/little_endian.h"

namespace formats {

namespace {

constexpr char DRO_IDENT[] = "DBRAWOPL";
constexpr size_t DRO_IDENT_SIZE = 8;
constexpr uint16_t DRO_MAJOR = 2;
constexpr uint16_t DRO_MINOR = 0;
constexpr uint16_t OLD_VERSION_SECOND_WORD = 1;
constexpr size_t HEADER_SIZE = 26;  // up to and with the codemap's length
constexpr size_t PAIRS_FIELD = 12;
constexpr size_t LENGTH_MS_FIELD = 16;
constexpr size_t HARDWARE_FIELD = 20;
constexpr size_t FORMAT_FIELD = 21;
constexpr size_t COMPRESSION_FIELD = 22;
constexpr size_t SHORT_DELAY_FIELD = 23;
constexpr size_t LONG_DELAY_FIELD = 24;
constexpr size_t CODEMAP_LENGTH_FIELD = 25;
constexpr uint8_t FORMAT_INTERLEAVED = 0;
constexpr uint8_t COMPRESSION_NONE = 0;
constexpr uint8_t HARDWARE_OPL2 = 0;
constexpr uint8_t HARDWARE_DUAL_OPL2 = 1;
constexpr uint8_t HARDWARE_OPL3 = 2;

constexpr uint8_t CODE_BANK_1 = 0x80;  // the code's top bit: the second bank
constexpr uint8_t CODE_INDEX_MASK = 0x7F;
constexpr size_t MAX_CODEMAP = 128;
constexpr uint64_t SHORT_DELAY_MAX_MS = 256;  // value + 1 ms
constexpr uint64_t LONG_DELAY_UNIT_MS = 256;  // (value + 1) x 256 ms
// AdPlug's players (adplay among them) carry what each delay rounds off into the next delay at
// that delay's rate, so a 1 ms delay before a long one costs 10 ms. Gaps shorter than a frame of
// the show's display (14.3 ms) therefore join the next delay: a write inside a burst moves up to
// its burst's first millisecond, and every delay still ends at its exact time.
constexpr uint64_t SHORTEST_DELAY_MS = 14;

constexpr uint64_t U32_MAX = std::numeric_limits<uint32_t>::max();

// The registers of one register array (or one OPL2): the five operator groups with their
// 18 slots at offsets 0-5, 8-13 and 16-21; the three channel groups with their 9 channels; and
// the single registers: test, timers, timer control (four-operator connections on the second
// array), the OPL3 mode bit, keyboard split and rhythm. 124 in all.
bool chip_has_register(uint8_t reg) {
    constexpr std::array<uint8_t, 7> SINGLES = {0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0xBD};
    if (std::find(SINGLES.begin(), SINGLES.end(), reg) != SINGLES.end()) return true;
    const uint8_t group = reg & 0xE0;
    const uint8_t offset = reg & 0x1F;
    const bool operator_group =
        group == 0x20 || group == 0x40 || group == 0x60 || group == 0x80 || group == 0xE0;
    if (operator_group) return offset < 0x16 && (offset & 0x07) < 6;
    const uint8_t channel_group = reg & 0xF0;
    const bool channel = channel_group == 0xA0 || channel_group == 0xB0 || channel_group == 0xC0;
    return channel && (reg & 0x0F) <= 8;
}

// The format knows no second OPL3: only the first one's arrays are kept of two.
uint8_t hardware_of(FmChip chip) {
    switch (bank_count(chip)) {
        case 1:
            return HARDWARE_OPL2;
        case 2:
            return chip == FmChip::dual_ym3812 ? HARDWARE_DUAL_OPL2 : HARDWARE_OPL3;
        default:
            return HARDWARE_OPL3;
    }
}

constexpr unsigned DRO_BANKS = 2;

}  // namespace

// A pair as the writer keeps it until the codemap is known: a write's bank and register, or a
// delay, with its value.
enum PairKind : char { WRITE_BANK_0, WRITE_BANK_1, DELAY };
constexpr size_t KEPT_PAIR_BYTES = 3;

void DroWriter::keep_pair(char kind, uint8_t reg, uint8_t value) {
    const char bytes[KEPT_PAIR_BYTES] = {kind, char(reg), char(value)};
    pairs_.append({bytes, sizeof bytes});
}

// Waits go as short delays only: they say the same, and adplay cuts long ones short.
void DroWriter::delay_until(uint64_t ms) {
    for (uint64_t left = ms - std::min(ms, now_); left > 0;) {
        const uint64_t step = std::min(left, SHORT_DELAY_MAX_MS);
        keep_pair(DELAY, 0, uint8_t(step - 1));
        left -= step;
    }
    now_ = std::max(now_, ms);
}

void DroWriter::write(uint64_t sample, uint8_t bank, uint8_t reg, uint8_t value) {
    if (!chip_has_register(reg) || bank >= std::min(bank_count(chip_), DRO_BANKS)) return;
    const uint64_t ms = time_at_chip_sample(sample, DRO_TIME);
    if (ms >= now_ + SHORTEST_DELAY_MS) delay_until(ms);
    keep_pair(bank != 0 ? WRITE_BANK_1 : WRITE_BANK_0, reg, value);
    used_[reg] = true;
}

bool dro_holds_length(uint64_t chip_samples) {
    return time_at_chip_sample(chip_samples, DRO_TIME) <= U32_MAX;
}

bool DroWriter::holds(uint64_t end_sample) const {
    return dro_holds_length(end_sample) && pairs_.size() / KEPT_PAIR_BYTES <= U32_MAX;
}

bool DroWriter::finish(uint64_t end_sample, const std::function<void(std::string_view)>& take,
                       std::string& error) const {
    // The last delays, to the end, go after the kept pairs.
    const uint64_t end = std::max(now_, time_at_chip_sample(end_sample, DRO_TIME));
    std::string last_delays;
    for (uint64_t left = end - now_; left > 0;) {
        const uint64_t step = std::min(left, SHORT_DELAY_MAX_MS);
        last_delays += char(step - 1);
        left -= step;
    }
    const uint64_t pairs = pairs_.size() / KEPT_PAIR_BYTES + last_delays.size();
    if (end > U32_MAX || pairs > U32_MAX) {
        error = DRO_TOO_LONG;
        return false;
    }
    std::string codemap;
    std::array<uint8_t, 256> code_of{};
    for (unsigned reg = 0; reg < used_.size(); ++reg) {
        if (!used_[reg]) continue;
        code_of[reg] = uint8_t(codemap.size());
        codemap += char(reg);
    }
    const uint8_t short_delay = uint8_t(codemap.size());
    const uint8_t long_delay = uint8_t(codemap.size() + 1);

    std::string header(HEADER_SIZE, '\0');
    header.replace(0, DRO_IDENT_SIZE, DRO_IDENT);
    put_u16(header, DRO_IDENT_SIZE, DRO_MAJOR);
    put_u16(header, DRO_IDENT_SIZE + 2, DRO_MINOR);
    put_u32(header, PAIRS_FIELD, uint32_t(pairs));
    put_u32(header, LENGTH_MS_FIELD, uint32_t(end));
    header[HARDWARE_FIELD] = char(hardware_of(chip_));
    header[FORMAT_FIELD] = char(FORMAT_INTERLEAVED);
    header[COMPRESSION_FIELD] = char(COMPRESSION_NONE);
    header[SHORT_DELAY_FIELD] = char(short_delay);
    header[LONG_DELAY_FIELD] = char(long_delay);
    header[CODEMAP_LENGTH_FIELD] = char(codemap.size());
    take(header + codemap);

    // The kept pairs come back in pieces that may end inside a pair: the rest waits for the next.
    std::string carried;
    std::string encoded;
    const bool replayed = pairs_.replay(
        [&](std::string_view piece) {
            carried.append(piece);
            encoded.clear();
            size_t at = 0;
            for (; at + KEPT_PAIR_BYTES <= carried.size(); at += KEPT_PAIR_BYTES) {
                const char kind = carried[at];
                const uint8_t reg = uint8_t(carried[at + 1]);
                encoded += kind == DELAY
                               ? char(short_delay)
                               : char(code_of[reg] | (kind == WRITE_BANK_1 ? CODE_BANK_1 : 0));
                encoded += carried[at + 2];
            }
            carried.erase(0, at);
            take(encoded);
        },
        error);
    if (!replayed) return false;
    encoded.clear();
    for (const char value : last_delays) {
        encoded += char(short_delay);
        encoded += value;
    }
    take(encoded);
    return true;
}

std::optional<std::string> DroWriter::finish(uint64_t end_sample, std::string& error) const {
    return gathered([&](const ByteSink& take) { return finish(end_sample, take, error); });
}

std::optional<std::string> dro_of(const ChipMusic& music, std::string& error) {
    DroWriter writer(music.chip);
    for (const platform::TimedWrite& write : music.writes)
        writer.write(music.chip_sample(write.time), write.bank, write.reg, write.value);
    return writer.finish(music.chip_sample(music.length), error);
}

namespace {

// Version 0.1 (DOSBox up to 0.72, which called it 1.0): lengths, a hardware byte that later files
// widen to 32 bits, then a stream of register and value bytes among one- and two-byte delays and
// bank switches.
constexpr size_t OLD_LENGTH_BYTES_FIELD = 16;
constexpr size_t OLD_HARDWARE_FIELD = 20;
constexpr size_t OLD_HARDWARE_WIDE = 4;
constexpr uint8_t OLD_HARDWARE_OPL2 = 0;
constexpr uint8_t OLD_HARDWARE_OPL3 = 1;
constexpr uint8_t OLD_HARDWARE_DUAL_OPL2 = 2;
constexpr uint8_t OLD_DELAY_SHORT = 0x00;  // value + 1 ms
constexpr uint8_t OLD_DELAY_LONG = 0x01;   // 16-bit value + 1 ms
constexpr uint8_t OLD_BANK_0 = 0x02;
constexpr uint8_t OLD_BANK_1 = 0x03;
constexpr uint8_t OLD_ESCAPE = 0x04;  // the next pair writes a register 0x00..0x04

std::optional<ChipMusic> fail(std::string& error, const std::string& what) {
    error = what;
    return std::nullopt;
}

std::optional<ChipMusic> parse_dro_0_1(std::span<const uint8_t> bytes, std::string& error) {
    if (bytes.size() < OLD_HARDWARE_FIELD + 1)
        return fail(error, "the DRO 0.1 header is cut short");
    ChipMusic music;
    music.unit = DRO_TIME;
    switch (bytes[OLD_HARDWARE_FIELD]) {
        case OLD_HARDWARE_OPL2:
            music.chip = FmChip::ym3812;
            break;
        case OLD_HARDWARE_DUAL_OPL2:
            music.chip = FmChip::dual_ym3812;
            break;
        case OLD_HARDWARE_OPL3:
            music.chip = FmChip::ymf262;
            break;
        default:
            return fail(error, "DRO 0.1 hardware type " +
                                   std::to_string(bytes[OLD_HARDWARE_FIELD]) +
                                   " is none of OPL2 (0), OPL3 (1), dual OPL2 (2)");
    }
    // Three zero bytes after the hardware byte are the rest of its 32 bits; the first files have
    // their data there.
    size_t at = OLD_HARDWARE_FIELD + 1;
    if (bytes.size() >= OLD_HARDWARE_FIELD + OLD_HARDWARE_WIDE &&
        std::all_of(&bytes[at], &bytes[OLD_HARDWARE_FIELD + OLD_HARDWARE_WIDE],
                    [](uint8_t b) { return b == 0; }))
        at = OLD_HARDWARE_FIELD + OLD_HARDWARE_WIDE;
    // A file cut short plays as far as it goes.
    const size_t end =
        at + std::min<size_t>(get_u32(bytes, OLD_LENGTH_BYTES_FIELD), bytes.size() - at);
    uint64_t ms = 0;
    uint8_t bank = 0;
    while (at < end) {
        const uint8_t code = bytes[at++];
        if (code == OLD_BANK_0 || code == OLD_BANK_1) {
            bank = code == OLD_BANK_1 ? 1 : 0;
            continue;
        }
        const size_t operands = code == OLD_ESCAPE ? 2 : code == OLD_DELAY_LONG ? 2 : 1;
        if (end - at < operands) break;
        if (code == OLD_DELAY_SHORT) {
            ms += bytes[at] + 1u;
        } else if (code == OLD_DELAY_LONG) {
            ms += (bytes[at] | bytes[at + 1] << 8) + 1u;
        } else if (bank < bank_count(music.chip)) {
            // The escape writes a register whose number is one of the codes.
            const bool escaped = code == OLD_ESCAPE;
            if (!keep_chip_write(music.writes,
                                 {ms, bank, escaped ? bytes[at] : code, bytes[at + escaped]},
                                 error))
                return std::nullopt;
        }
        at += operands;
    }
    music.length = ms;
    return music;
}

std::optional<ChipMusic> parse_dro_2_0(std::span<const uint8_t> bytes, std::string& error) {
    if (bytes.size() < HEADER_SIZE) return fail(error, "the DRO 2.0 header is cut short");
    ChipMusic music;
    music.unit = DRO_TIME;
    switch (bytes[HARDWARE_FIELD]) {
        case HARDWARE_OPL2:
            music.chip = FmChip::ym3812;
            break;
        case HARDWARE_DUAL_OPL2:
            music.chip = FmChip::dual_ym3812;
            break;
        case HARDWARE_OPL3:
            music.chip = FmChip::ymf262;
            break;
        default:
            return fail(error, "DRO hardware type " + std::to_string(bytes[HARDWARE_FIELD]) +
                                   " is none of OPL2 (0), dual OPL2 (1), OPL3 (2)");
    }
    if (bytes[FORMAT_FIELD] != FORMAT_INTERLEAVED)
        return fail(error, "DRO data format " + std::to_string(bytes[FORMAT_FIELD]) +
                               ": only the interleaved format (0) is read");
    if (bytes[COMPRESSION_FIELD] != COMPRESSION_NONE)
        return fail(error, "DRO compression " + std::to_string(bytes[COMPRESSION_FIELD]) +
                               ": only uncompressed data (0) is read");
    const uint8_t short_delay = bytes[SHORT_DELAY_FIELD];
    const uint8_t long_delay = bytes[LONG_DELAY_FIELD];
    const size_t codemap_length = bytes[CODEMAP_LENGTH_FIELD];
    if (codemap_length > MAX_CODEMAP)
        return fail(error, "the DRO codemap length " + std::to_string(codemap_length) +
                               " is more than its 128 codes");
    if (bytes.size() < HEADER_SIZE + codemap_length)
        return fail(error, "the file ends inside the DRO codemap");
    const std::span<const uint8_t> codemap = bytes.subspan(HEADER_SIZE, codemap_length);

    // A file cut short plays as far as it goes.
    const std::span<const uint8_t> data = bytes.subspan(HEADER_SIZE + codemap_length);
    const size_t pairs = std::min<size_t>(get_u32(bytes, PAIRS_FIELD), data.size() / 2);
    uint64_t ms = 0;
    for (size_t i = 0; i < pairs; ++i) {
        const uint8_t code = data[2 * i];
        const uint8_t value = data[2 * i + 1];
        if (code == short_delay) {
            ms += value + 1u;
        } else if (code == long_delay) {
            ms += (value + 1u) * LONG_DELAY_UNIT_MS;
        } else if ((code & CODE_INDEX_MASK) < codemap_length) {
            const uint8_t bank = (code & CODE_BANK_1) ? 1 : 0;
            if (bank < bank_count(music.chip) &&
                !keep_chip_write(music.writes, {ms, bank, codemap[code & CODE_INDEX_MASK], value},
                                 error))
                return std::nullopt;
        } else {
            return fail(error, "DRO pair " + std::to_string(i) + " has code " +
                                   std::to_string(code) + ", outside the codemap");
        }
    }
    music.length = ms;
    return music;
}

}  // namespace

std::optional<ChipMusic> parse_dro(std::span<const uint8_t> bytes, std::string& error) {
    if (bytes.size() < DRO_IDENT_SIZE + 4 ||
        !std::equal(DRO_IDENT, DRO_IDENT + DRO_IDENT_SIZE, bytes.begin()))
        return fail(error, "not a DRO file");
    const unsigned first = bytes[8] | bytes[9] << 8;
    const unsigned second = bytes[10] | bytes[11] << 8;
    if (first == DRO_MAJOR && second == DRO_MINOR) return parse_dro_2_0(bytes, error);
    // 0.1 wrote (0, 1); some of its files have garbage in the first word.
    if (second == OLD_VERSION_SECOND_WORD) return parse_dro_0_1(bytes, error);
    return fail(error, "DRO version words " + std::to_string(first) + ", " +
                           std::to_string(second) + ": neither 2.0 nor 0.1");
}

}  // namespace formats
