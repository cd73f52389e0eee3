#include "formats/vgm_file.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/little_endian.h"

namespace formats {

namespace {

constexpr char VGM_IDENT[] = "Vgm ";
constexpr uint32_t VGM_VERSION = 0x151;
constexpr uint32_t FIRST_VERSION_WITH_DATA_OFFSET = 0x150;
constexpr uint32_t FIRST_VERSION_WITH_OPL_CLOCKS = 0x151;
constexpr size_t HEADER_SIZE = 0x80;
constexpr size_t OLD_DATA_START = 0x40;  // before 1.50 the data starts here

constexpr size_t EOF_OFFSET_FIELD = 0x04;
constexpr size_t VERSION_FIELD = 0x08;
constexpr size_t GD3_OFFSET_FIELD = 0x14;
constexpr size_t TOTAL_SAMPLES_FIELD = 0x18;
constexpr size_t LOOP_OFFSET_FIELD = 0x1C;
constexpr size_t LOOP_SAMPLES_FIELD = 0x20;
constexpr size_t DATA_OFFSET_FIELD = 0x34;
constexpr size_t YM3812_CLOCK_FIELD = 0x50;
constexpr size_t YM3526_CLOCK_FIELD = 0x54;
constexpr size_t Y8950_CLOCK_FIELD = 0x58;
constexpr size_t YMF262_CLOCK_FIELD = 0x5C;

constexpr uint32_t DUAL_CHIP_BIT = 0x4000'0000;
constexpr uint32_t CLOCK_MASK = 0x3FFF'FFFF;  // bit 31 picks a variant of some other chips

constexpr uint8_t CMD_YM3812 = 0x5A;
constexpr uint8_t CMD_YM3526 = 0x5B;
constexpr uint8_t CMD_Y8950 = 0x5C;
constexpr uint8_t CMD_YMF262_PORT0 = 0x5E;
constexpr uint8_t CMD_SECOND_CHIP = 0x50;  // the YM family's second chip: 0x5n -> 0xAn
constexpr uint8_t CMD_WAIT = 0x61;
constexpr uint8_t CMD_WAIT_735 = 0x62;
constexpr uint8_t CMD_WAIT_882 = 0x63;
constexpr uint8_t CMD_END = 0x66;
constexpr uint8_t CMD_DATA_BLOCK = 0x67;
constexpr uint8_t CMD_WAIT_SHORT = 0x70;  // 0x7n: wait n + 1
constexpr uint8_t CMD_DAC_WAIT = 0x80;    // 0x8n: a YM2612 sample, then wait n
constexpr uint64_t WAIT_735 = 735;        // a 60th of a second
constexpr uint64_t WAIT_882 = 882;        // a 50th
constexpr uint64_t WAIT_SHORT_MAX = 16;
constexpr uint64_t WAIT_MAX = 0xFFFF;
constexpr size_t DATA_BLOCK_HEADER = 7;  // 0x67 0x66 type, then a 32-bit size
constexpr uint8_t DATA_BLOCK_Y8950_SAMPLES = 0x88;
constexpr uint8_t Y8950_ADPCM_CONTROL = 0x07;
constexpr uint8_t Y8950_ADPCM_START = 0x80;
constexpr uint8_t Y8950_ADPCM_DATA = 0x0F;

constexpr char GD3_IDENT[] = "Gd3 ";
constexpr uint32_t GD3_VERSION = 0x100;

constexpr uint64_t U32_MAX = std::numeric_limits<uint32_t>::max();

void append_u32(std::string& out, uint32_t value) {
    out.resize(out.size() + 4);
    put_u32(out, out.size() - 4, value);
}

template <typename Bytes>
void append_wait(Bytes& out, uint64_t count) {
    while (count > 0) {
        if (count == WAIT_735 || count == WAIT_882) {
            out.push_back(char(count == WAIT_735 ? CMD_WAIT_735 : CMD_WAIT_882));
            return;
        }
        if (count <= WAIT_SHORT_MAX) {
            out.push_back(char(CMD_WAIT_SHORT + count - 1));
            return;
        }
        const uint64_t step = std::min(count, WAIT_MAX);
        out.push_back(char(CMD_WAIT));
        out.push_back(char(step & 0xFF));
        out.push_back(char(step >> 8));
        count -= step;
    }
}

std::string gd3_bytes(const Gd3Tag& tag) {
    // Track, game, system and author each in English and Japanese, then date, converter, notes.
    const std::array<const std::u16string*, 11> texts = {
        &tag.track,  nullptr, &tag.game, nullptr,        &tag.system, nullptr,
        &tag.author, nullptr, &tag.date, &tag.converter, &tag.notes};
    std::string strings;
    for (const std::u16string* text : texts) {
        if (text != nullptr) {
            for (char16_t unit : *text) {
                strings += char(unit & 0xFF);
                strings += char(unit >> 8);
            }
        }
        strings += std::string(2, '\0');
    }
    std::string out = GD3_IDENT;
    append_u32(out, GD3_VERSION);
    append_u32(out, uint32_t(strings.size()));
    return out + strings;
}

// The FM chips of the format that we play: each one's clock field and first write command.
struct VgmChip {
    FmChip one;
    std::optional<FmChip> two;  // what the dual bit makes of it, where we play two
    size_t clock_field;
    uint8_t command;
    const char* name;
};
constexpr std::array<VgmChip, 4> OPL_CHIPS = {{
    {FmChip::ym3812, FmChip::dual_ym3812, YM3812_CLOCK_FIELD, CMD_YM3812, "YM3812"},
    {FmChip::ym3526, std::nullopt, YM3526_CLOCK_FIELD, CMD_YM3526, "YM3526"},
    {FmChip::y8950, std::nullopt, Y8950_CLOCK_FIELD, CMD_Y8950, "Y8950"},
    {FmChip::ymf262, FmChip::dual_ymf262, YMF262_CLOCK_FIELD, CMD_YMF262_PORT0, "YMF262"},
}};

const VgmChip& vgm_chip(FmChip chip) {
    for (const VgmChip& entry : OPL_CHIPS)
        if (entry.one == chip || entry.two == chip) return entry;
    return OPL_CHIPS.back();
}

bool is_dual(FmChip chip) {
    return chip == FmChip::dual_ym3812 || chip == FmChip::dual_ymf262;
}

uint32_t header_clock(FmChip chip, size_t field) {
    if (vgm_chip(chip).clock_field != field) return 0;
    return standard_clock_hz(chip) | (is_dual(chip) ? DUAL_CHIP_BIT : 0);
}

// The other chips' clock fields, so that a file for them can say what it is for, and the version
// that brought each field in. Before 1.10 the YM2413's clock served the YM2612 and YM2151 too.
struct OtherChip {
    size_t clock_field;
    uint32_t since;
    const char* name;
};
constexpr std::array<OtherChip, 37> OTHER_CHIPS = {{
    {0x0C, 0x100, "SN76489"},  {0x10, 0x100, "YM2413"},   {0x2C, 0x110, "YM2612"},
    {0x30, 0x110, "YM2151"},   {0x38, 0x151, "SegaPCM"},  {0x40, 0x151, "RF5C68"},
    {0x44, 0x151, "YM2203"},   {0x48, 0x151, "YM2608"},   {0x4C, 0x151, "YM2610"},
    {0x60, 0x151, "YMF278B"},  {0x64, 0x151, "YMF271"},   {0x68, 0x151, "YMZ280B"},
    {0x6C, 0x151, "RF5C164"},  {0x70, 0x151, "PWM"},      {0x74, 0x151, "AY8910"},
    {0x80, 0x161, "Game Boy"}, {0x84, 0x161, "NES APU"},  {0x88, 0x161, "MultiPCM"},
    {0x8C, 0x161, "uPD7759"},  {0x90, 0x161, "OKIM6258"}, {0x98, 0x161, "OKIM6295"},
    {0x9C, 0x161, "K051649"},  {0xA0, 0x161, "K054539"},  {0xA4, 0x161, "HuC6280"},
    {0xA8, 0x161, "C140"},     {0xAC, 0x161, "K053260"},  {0xB0, 0x161, "Pokey"},
    {0xB4, 0x161, "QSound"},   {0xB8, 0x171, "SCSP"},     {0xC0, 0x171, "WonderSwan"},
    {0xC4, 0x171, "VSU"},      {0xC8, 0x171, "SAA1099"},  {0xCC, 0x171, "ES5503"},
    {0xD0, 0x171, "ES5506"},   {0xD8, 0x171, "X1-010"},   {0xDC, 0x171, "C352"},
    {0xE0, 0x171, "GA20"},
}};

// The operand bytes of every other command, as the format reserves them, so that a player
// can step over what it does not play; nothing for a code the format does not define.
std::optional<size_t> operand_bytes(uint8_t code) {
    if (code >= 0x30 && code <= 0x3F) return 1;
    if (code >= 0x40 && code <= 0x4E) return 2;
    if (code == 0x4F || code == 0x50) return 1;
    if (code >= 0x51 && code <= 0x5F) return 2;
    if (code == 0x64) return 3;
    if (code == 0x68) return 11;
    constexpr std::array<size_t, 6> DAC_STREAM = {4, 4, 5, 10, 1, 4};  // 0x90..0x95
    if (code >= 0x90 && code <= 0x95) return DAC_STREAM[code - 0x90];
    if (code >= 0xA0 && code <= 0xBF) return 2;
    if (code >= 0xC0 && code <= 0xDF) return 3;
    if (code >= 0xE0) return 4;
    return std::nullopt;
}

class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool has(size_t at, size_t count) const {
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    uint32_t u32(size_t at) const { return get_u32(bytes_, at); }
    uint8_t operator[](size_t at) const { return bytes_[at]; }
    bool holds(size_t at, std::string_view text) const {
        return has(at, text.size()) && std::equal(text.begin(), text.end(), &bytes_[at]);
    }
    size_t size() const { return bytes_.size(); }

  private:
    std::span<const uint8_t> bytes_;
};

std::string hex(unsigned value) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    return std::string("0x") + DIGITS[value >> 4 & 0xF] + DIGITS[value & 0xF];
}

}  // namespace

bool vgm_holds_length(uint64_t chip_samples) {
    return time_at_chip_sample(chip_samples, VGM_TIME) <= U32_MAX;
}

VgmWriter::VgmWriter(FmChip chip, Gd3Tag tag) : chip_(chip), tag_(std::move(tag)) {}

void VgmWriter::wait_until(uint64_t sample) {
    const uint64_t target = time_at_chip_sample(sample, VGM_TIME);
    if (target <= time_) return;
    append_wait(commands_, target - time_);
    time_ = target;
}

void VgmWriter::command(uint8_t code, uint8_t reg, uint8_t value) {
    const char bytes[] = {char(code), char(reg), char(value)};
    commands_.append({bytes, sizeof bytes});
}

void VgmWriter::write(uint64_t sample, uint8_t bank, uint8_t reg, uint8_t value) {
    wait_until(sample);
    const uint8_t first = vgm_chip(chip_).command;
    switch (chip_) {
        case FmChip::ym3812:
        case FmChip::ym3526:
        case FmChip::y8950:
            if (bank == 0) command(first, reg, value);
            break;
        case FmChip::dual_ym3812:
            command(bank == 0 ? first : first + CMD_SECOND_CHIP, reg, value);
            break;
        case FmChip::ymf262:
            if (bank <= 1) command(uint8_t(first + bank), reg, value);
            break;
        case FmChip::dual_ymf262:
            command(uint8_t(first + (bank & 1) + (bank >= 2 ? CMD_SECOND_CHIP : 0)), reg, value);
            break;
    }
}

void VgmWriter::mark_loop(uint64_t sample) {
    wait_until(sample);
    loop_offset_ = commands_.size();
    loop_time_ = time_;
}

bool VgmWriter::holds(uint64_t end_sample) const {
    return vgm_holds_length(end_sample) && HEADER_SIZE + commands_.size() <= U32_MAX;
}

bool VgmWriter::finish(uint64_t end_sample, const std::function<void(std::string_view)>& take,
                       std::string& error) const {
    std::string tail;
    const uint64_t end = std::max(time_, time_at_chip_sample(end_sample, VGM_TIME));
    append_wait(tail, end - time_);
    tail += char(CMD_END);
    const uint64_t gd3_at = HEADER_SIZE + commands_.size() + tail.size();
    tail += gd3_bytes(tag_);
    const uint64_t size = HEADER_SIZE + commands_.size() + tail.size();
    if (end > U32_MAX || size > U32_MAX) {
        error = VGM_TOO_LONG;
        return false;
    }
    std::string header(HEADER_SIZE, '\0');
    header.replace(0, 4, VGM_IDENT);
    put_u32(header, EOF_OFFSET_FIELD, uint32_t(size - EOF_OFFSET_FIELD));
    put_u32(header, VERSION_FIELD, VGM_VERSION);
    put_u32(header, GD3_OFFSET_FIELD, uint32_t(gd3_at - GD3_OFFSET_FIELD));
    put_u32(header, TOTAL_SAMPLES_FIELD, uint32_t(end));
    if (loop_offset_) {
        put_u32(header, LOOP_OFFSET_FIELD,
                uint32_t(HEADER_SIZE + *loop_offset_ - LOOP_OFFSET_FIELD));
        put_u32(header, LOOP_SAMPLES_FIELD, uint32_t(end - loop_time_));
    }
    put_u32(header, DATA_OFFSET_FIELD, uint32_t(HEADER_SIZE - DATA_OFFSET_FIELD));
    for (const VgmChip& chip : OPL_CHIPS)
        put_u32(header, chip.clock_field, header_clock(chip_, chip.clock_field));
    take(header);
    if (!commands_.replay(take, error)) return false;
    take(tail);
    return true;
}

std::optional<std::string> VgmWriter::finish(uint64_t end_sample, std::string& error) const {
    return gathered([&](const ByteSink& take) { return finish(end_sample, take, error); });
}

std::optional<std::string> vgm_of(const ChipMusic& music, Gd3Tag tag, std::string& error) {
    VgmWriter writer(music.chip, std::move(tag));
    for (size_t i = 0; i < music.writes.size(); ++i) {
        const platform::TimedWrite& write = music.writes[i];
        if (music.loop_time && i == music.loop_write)
            writer.mark_loop(music.chip_sample(*music.loop_time));
        writer.write(music.chip_sample(write.time), write.bank, write.reg, write.value);
    }
    if (music.loop_time && music.loop_write >= music.writes.size())
        writer.mark_loop(music.chip_sample(*music.loop_time));
    return writer.finish(music.chip_sample(music.length), error);
}

namespace {

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8_of(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        const bool high = code >= 0xD800 && code < 0xDC00;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD;
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | code >> 6);
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | code >> 12);
            out += char(0x80 | (code >> 6 & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | code >> 18);
            out += char(0x80 | (code >> 12 & 0x3F));
            out += char(0x80 | (code >> 6 & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

constexpr size_t GD3_HEADER = 12;  // ident, version, length
constexpr size_t GD3_TEXTS = 11;

// The tag's texts in their order, or nothing when the offset finds no tag.
std::optional<std::array<std::u16string, GD3_TEXTS>> read_gd3(const Reader& in, size_t at) {
    if (!in.has(at, GD3_HEADER) || !in.holds(at, GD3_IDENT)) return std::nullopt;
    const size_t end = std::min<uint64_t>(in.size(), at + GD3_HEADER + uint64_t(in.u32(at + 8)));
    std::array<std::u16string, GD3_TEXTS> texts;
    size_t text = 0;
    for (size_t i = at + GD3_HEADER; i + 1 < end && text < GD3_TEXTS; i += 2) {
        const char16_t unit = char16_t(in[i] | in[i + 1] << 8);
        if (unit == 0)
            ++text;
        else
            texts[text] += unit;
    }
    return texts;
}

// The English names of the tag as a player shows them, one line each.
std::vector<std::string> gd3_notes(const std::array<std::u16string, GD3_TEXTS>& texts) {
    constexpr std::array<std::pair<size_t, const char*>, 7> SHOWN = {{{0, "track"},
                                                                      {2, "game"},
                                                                      {4, "system"},
                                                                      {6, "author"},
                                                                      {8, "date"},
                                                                      {9, "made by"},
                                                                      {10, "notes"}}};
    std::vector<std::string> notes;
    for (const auto& [index, label] : SHOWN)
        if (!texts[index].empty())
            notes.push_back(std::string(label) + ": " + utf8_of(texts[index]));
    return notes;
}

std::string version_text(uint32_t version) {
    constexpr char DIGITS[] = "0123456789abcdef";
    std::string text = std::to_string(version >> 8 & 0xFFFF);
    text += '.';
    text += DIGITS[version >> 4 & 0xF];
    text += DIGITS[version & 0xF];
    return text;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// Where each write command of the chip goes: its register array, or the second chip's.
std::optional<uint8_t> bank_of(uint8_t code, const VgmChip& chip, bool dual) {
    const unsigned ports = chip.one == FmChip::ymf262 ? 2 : 1;
    for (unsigned second = 0; second <= (dual ? 1u : 0u); ++second)
        for (unsigned port = 0; port < ports; ++port)
            if (code == chip.command + second * CMD_SECOND_CHIP + port)
                return uint8_t(second * ports + port);
    return std::nullopt;
}

}  // namespace

std::optional<ChipMusic> parse_vgm(std::span<const uint8_t> bytes, std::string& error) {
    const Reader in(bytes);
    auto fail = [&](const std::string& what) -> std::optional<ChipMusic> {
        error = what;
        return std::nullopt;
    };
    if (!in.holds(0, VGM_IDENT)) return fail("not a VGM file");
    if (!in.has(0, OLD_DATA_START))
        return fail("the VGM header is cut short: " + std::to_string(in.size()) + " of its " +
                    std::to_string(OLD_DATA_START) + " bytes");
    const uint32_t version = in.u32(VERSION_FIELD);
    const uint64_t eof = uint64_t(in.u32(EOF_OFFSET_FIELD)) + EOF_OFFSET_FIELD;
    const bool cut_short = eof > in.size();
    size_t data_start = OLD_DATA_START;
    if (version >= FIRST_VERSION_WITH_DATA_OFFSET && in.u32(DATA_OFFSET_FIELD) != 0) {
        const uint64_t at = DATA_OFFSET_FIELD + uint64_t(in.u32(DATA_OFFSET_FIELD));
        if (at > in.size()) return fail("the data offset (0x34) points past the end of the file");
        if (at < OLD_DATA_START) return fail("the data offset (0x34) points inside the header");
        data_start = size_t(at);
    }
    const size_t data_end = eof > EOF_OFFSET_FIELD && !cut_short ? size_t(eof) : in.size();
    if (data_end < data_start) return fail("the EOF offset (0x04) ends the file before its data");
    // Header fields that the data overlaps read as zero.
    auto field = [&](size_t at) { return at + 4 <= data_start ? in.u32(at) : 0u; };

    std::vector<const VgmChip*> present;
    for (const VgmChip& chip : OPL_CHIPS)
        if (version >= FIRST_VERSION_WITH_OPL_CLOCKS && (field(chip.clock_field) & CLOCK_MASK) != 0)
            present.push_back(&chip);
    if (present.empty()) {
        std::vector<std::string> others;
        for (const OtherChip& chip : OTHER_CHIPS)
            if (version >= chip.since && (field(chip.clock_field) & CLOCK_MASK) != 0)
                others.push_back(chip.name);
        return fail("a VGM " + version_text(version) + " file " +
                    (others.empty() ? "with no chip" : "for the " + joined(others)) +
                    ": it has no YM3526, YM3812, Y8950 or YMF262 to play");
    }
    if (present.size() > 1) {
        std::vector<std::string> names;
        for (const VgmChip* chip : present) names.push_back(std::string("a ") + chip->name);
        return fail("the VGM file has " + joined(names) + "; only one chip is played");
    }
    const VgmChip& chip = *present.front();
    const uint32_t clock = field(chip.clock_field);
    const bool dual = (clock & DUAL_CHIP_BIT) != 0;
    if (dual && !chip.two)
        return fail(std::string("the VGM file has two ") + chip.name + "; only one is played");
    ChipMusic music;
    if (cut_short)
        music.notes.push_back("the file is cut short: its EOF offset (0x04) says " +
                              std::to_string(eof) + " bytes, it has " + std::to_string(in.size()) +
                              "; it plays as far as it goes");
    music.unit = VGM_TIME;
    music.chip = dual ? *chip.two : chip.one;
    music.clock_hz = clock & CLOCK_MASK;
    if (const uint32_t gd3 = field(GD3_OFFSET_FIELD); gd3 != 0) {
        const auto texts = read_gd3(in, GD3_OFFSET_FIELD + size_t(gd3));
        if (!texts && !cut_short) return fail("the GD3 offset (0x14) points to no GD3 tag");
        if (texts) music.notes = gd3_notes(*texts);
    }

    std::optional<size_t> loop_at;
    if (field(LOOP_OFFSET_FIELD) != 0) {
        const uint64_t at = uint64_t(field(LOOP_OFFSET_FIELD)) + LOOP_OFFSET_FIELD;
        if (at < data_start || at >= data_end)
            return fail("the loop offset (0x1C) points outside the data");
        loop_at = size_t(at);
    }

    uint64_t time = 0;
    bool adpcm = false;
    for (size_t at = data_start; at < data_end;) {
        if (loop_at && at == *loop_at) {
            music.loop_time = time;
            music.loop_write = music.writes.size();
        }
        const uint8_t code = in[at];
        if (code == CMD_END) break;
        size_t length = 1;
        if (code == CMD_WAIT) {
            length = 3;
            if (in.has(at, length)) time += in[at + 1] | in[at + 2] << 8;
        } else if (code == CMD_WAIT_735 || code == CMD_WAIT_882) {
            time += code == CMD_WAIT_735 ? WAIT_735 : WAIT_882;
        } else if ((code & 0xF0) == CMD_WAIT_SHORT) {
            time += (code & 0x0F) + 1u;
        } else if ((code & 0xF0) == CMD_DAC_WAIT) {
            time += code & 0x0F;
        } else if (code == CMD_DATA_BLOCK) {
            if (!in.has(at, DATA_BLOCK_HEADER)) {
                if (cut_short) break;
                return fail("the VGM data ends inside a command");
            }
            length = DATA_BLOCK_HEADER + size_t(in.u32(at + 3));
            adpcm |= music.chip == FmChip::y8950 && in[at + 2] == DATA_BLOCK_Y8950_SAMPLES;
        } else if (const std::optional<size_t> operands = operand_bytes(code)) {
            length = 1 + *operands;
            const std::optional<uint8_t> bank = bank_of(code, chip, dual);
            if (bank && in.has(at, length)) {
                const uint8_t reg = in[at + 1];
                const uint8_t value = in[at + 2];
                if (!keep_chip_write(music.writes, {time, *bank, reg, value}, error))
                    return std::nullopt;
                adpcm |= music.chip == FmChip::y8950 &&
                         ((reg == Y8950_ADPCM_CONTROL && (value & Y8950_ADPCM_START) != 0) ||
                          reg == Y8950_ADPCM_DATA);
            }
        } else {
            return fail("unknown VGM command " + hex(code) + " at offset " + std::to_string(at));
        }
        if (!in.has(at, length) || at + length > data_end) {
            if (cut_short) break;
            return fail("the VGM data ends inside a command");
        }
        at += length;
    }
    if (loop_at && !music.loop_time) return fail("the loop offset (0x1C) is not at a command");
    music.length = time;
    if (const uint32_t total = field(TOTAL_SAMPLES_FIELD); total != 0 && total != time)
        music.notes.push_back("the total samples (0x18) say " + std::to_string(total) +
                              ", the commands wait " + std::to_string(time) + ": those play");
    if (adpcm) music.notes.push_back("the Y8950's ADPCM part is not played, only its FM part");
    return music;
}

}  // namespace formats
