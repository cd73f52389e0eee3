#include "formats/chip_music.h"

#include "platform/emu_time.h"

namespace formats {

namespace {

__extension__ using Wide = unsigned __int128;

constexpr uint32_t OPL2_CLOCK_HZ = 3'579'545;
constexpr uint32_t OPL2_CYCLES_PER_SAMPLE = 72;

// a x b / c to the nearest whole number, without overflow for any 64-bit a.
uint64_t scale_rounded(uint64_t a, uint64_t b, uint64_t c) {
    return uint64_t((Wide(a) * b * 2 + c) / (Wide(c) * 2));
}

}  // namespace

bool keep_chip_write(std::vector<platform::TimedWrite>& writes, const platform::TimedWrite& write,
                     std::string& error) {
    if (writes.size() >= MAX_CHIP_WRITES) {
        error = TOO_MANY_WRITES;
        return false;
    }
    writes.push_back(write);
    return true;
}

const char* chip_name(FmChip chip) {
    switch (chip) {
        case FmChip::ym3812:
            return "YM3812";
        case FmChip::dual_ym3812:
            return "two YM3812";
        case FmChip::ymf262:
            return "YMF262";
        case FmChip::ym3526:
            return "YM3526";
        case FmChip::y8950:
            return "Y8950";
        case FmChip::dual_ymf262:
            return "two YMF262";
    }
    return "YMF262";
}

unsigned bank_count(FmChip chip) {
    switch (chip) {
        case FmChip::ym3812:
        case FmChip::ym3526:
        case FmChip::y8950:
            return 1;
        case FmChip::dual_ym3812:
        case FmChip::ymf262:
            return 2;
        case FmChip::dual_ymf262:
            return 4;
    }
    return 1;
}

uint32_t standard_clock_hz(FmChip chip) {
    return chip == FmChip::ymf262 || chip == FmChip::dual_ymf262 ? platform::CHIP_CLOCK_HZ
                                                                 : OPL2_CLOCK_HZ;
}

uint32_t cycles_per_sample(FmChip chip) {
    return chip == FmChip::ymf262 || chip == FmChip::dual_ymf262 ? platform::CHIP_CYCLES_PER_SAMPLE
                                                                 : OPL2_CYCLES_PER_SAMPLE;
}

uint64_t chip_sample_at(uint64_t t, TimeUnit unit, ChipRate rate) {
    return scale_rounded(t, rate.clock_hz, rate.cycles_per_sample * unit.per_second);
}

uint64_t time_at_chip_sample(uint64_t sample, TimeUnit unit, ChipRate rate) {
    return scale_rounded(sample, rate.cycles_per_sample * unit.per_second, rate.clock_hz);
}

FmChip fm_chip_of(std::optional<platform::Card> card) {
    if (!card) return FmChip::ym3812;
    switch (platform::fm_setup_of(*card)) {
        case platform::FmSetup::one_opl2:
            return FmChip::ym3812;
        case platform::FmSetup::two_opl2:
            return FmChip::dual_ym3812;
        case platform::FmSetup::one_opl3:
            break;
    }
    return FmChip::ymf262;
}

// A log without a card is of one OPL3, both arrays reachable.
ChipMusic chip_music_of(const RegisterLog& log) {
    ChipMusic music;
    music.chip = log.card ? fm_chip_of(log.card) : FmChip::ymf262;
    music.writes = log.writes;
    music.length = log.samples ? *log.samples : music.writes.empty() ? 0 : music.writes.back().time;
    return music;
}

}  // namespace formats
