// What a listener would notice, independent of the reference vectors: pitch, the ROMs, stereo.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/opl3/opl3.h"
#include "platform/opl3/tables.h"

namespace {

constexpr uint16_t ARRAY_1 = 0x100;
constexpr uint16_t NEW_MODE = 0x105;
constexpr uint8_t OUTPUT_LEFT = 0x10;
constexpr uint8_t OUTPUT_RIGHT = 0x20;

struct Voice {
    uint16_t array = 0;  // 0 or ARRAY_1
    int channel = 0;     // 0..8
    uint16_t fnum = 0x200;
    int block = 4;
    int mult = 1;
};

// A held sine on the carrier; the modulator never leaves full attenuation (attack rate 0).
void key_sine(opl3::Chip& chip, const Voice& voice, uint8_t output_bits) {
    const uint16_t modulator = voice.array +
                               opl3::MODULATOR_SLOT_OF_CHANNEL[voice.channel] / 6 * 8 +
                               opl3::MODULATOR_SLOT_OF_CHANNEL[voice.channel] % 6;
    const uint16_t carrier = modulator + 3;
    chip.write(0x20 + modulator, 0x20);
    chip.write(0x60 + modulator, 0x00);
    chip.write(0x20 + carrier, static_cast<uint8_t>(0x20 | voice.mult));
    chip.write(0x40 + carrier, 0x00);
    chip.write(0x60 + carrier, 0xF0);
    chip.write(0x80 + carrier, 0x00);
    chip.write(voice.array + 0xC0 + voice.channel, output_bits);
    chip.write(voice.array + 0xA0 + voice.channel, voice.fnum & 0xFF);
    chip.write(voice.array + 0xB0 + voice.channel,
               static_cast<uint8_t>(0x20 | voice.block << 2 | voice.fnum >> 8));
}

std::vector<int16_t> render(opl3::Chip& chip, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    chip.generate(out.data(), frames);
    return out;
}

// Frequency from the rising zero crossings of one side, interpolated between samples.
double measured_frequency(const std::vector<int16_t>& stereo, int side) {
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (size_t i = 1; i < stereo.size() / 2; ++i) {
        const double before = stereo[2 * (i - 1) + side];
        const double now = stereo[2 * i + side];
        if (before < 0 && now >= 0) {
            const double at = double(i - 1) + before / (before - now);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) / (last - first) * opl3::NATIVE_SAMPLE_RATE;
}

struct PitchCase {
    uint16_t fnum;
    int block;
    int mult;
};
constexpr PitchCase PITCHES[] = {
    {0x200, 4, 1}, {0x2AE, 5, 2},  {0x16B, 2, 0},  {0x3FF, 3, 15}, {0x081, 1, 4},
    {0x345, 6, 1}, {0x1C0, 3, 10}, {0x1C0, 3, 11}, {0x244, 7, 0},  {0x0F0, 4, 12},
};

TEST(ChipPitch, FollowsFnumBlockAndMultiple) {
    constexpr double MULTIPLE[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
    for (const PitchCase& c : PITCHES) {
        opl3::Chip chip;
        key_sine(chip, {0, 0, c.fnum, c.block, c.mult}, 0);
        const std::vector<int16_t> out = render(chip, opl3::NATIVE_SAMPLE_RATE);
        const double expected =
            c.fnum * std::exp2(c.block) * MULTIPLE[c.mult] * opl3::NATIVE_SAMPLE_RATE / (1 << 20);
        EXPECT_NEAR(measured_frequency(out, 0), expected, expected * 0.001)
            << "fnum " << c.fnum << " block " << c.block << " mult " << c.mult;
    }
}

TEST(ChipRoms, LogSineFollowsItsFormula) {
    ASSERT_EQ(opl3::LOG_SIN_ROM.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        const double value = -std::log2(std::sin((i + 0.5) * std::numbers::pi / 512)) * 256;
        EXPECT_EQ(opl3::LOG_SIN_ROM[i], std::lround(value)) << i;
    }
    // The ends as the die shows them: the quietest entry and full scale.
    EXPECT_EQ(opl3::LOG_SIN_ROM[0], 2137);
    EXPECT_EQ(opl3::LOG_SIN_ROM[255], 0);
}

TEST(ChipRoms, ExponentFollowsItsFormula) {
    ASSERT_EQ(opl3::EXP_ROM.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(opl3::EXP_ROM[i], std::lround((std::exp2(i / 256.0) - 1) * 1024)) << i;
    }
    EXPECT_EQ(opl3::EXP_ROM[0], 0);
    EXPECT_EQ(opl3::EXP_ROM[255], 1018);
}

TEST(ChipRoms, FullScaleSineIsThirteenBits) {
    opl3::Chip chip;
    key_sine(chip, {0, 0, 0x200, 4, 1}, 0);
    const std::vector<int16_t> out = render(chip, 4096);
    int16_t peak = 0;
    int16_t trough = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        peak = std::max(peak, out[i]);
        trough = std::min(trough, out[i]);
    }
    EXPECT_EQ(peak, 4084);  // (1018 + 1024) x 2 at the quarter wave's top entry
    EXPECT_EQ(trough, -4085);
}

struct RoutingCase {
    const char* what;
    bool new_mode_before;  // when the output bits are written
    bool new_mode_after;   // while the note sounds
    uint16_t array;
    uint8_t output_bits;
    bool left;
    bool right;
};
constexpr RoutingCase ROUTING[] = {
    {"single-chip mode ignores the bits", false, false, 0, 0x00, true, true},
    {"single-chip mode, left bit only", false, false, 0, OUTPUT_LEFT, true, true},
    {"new mode, left", true, true, 0, OUTPUT_LEFT, true, false},
    {"new mode, right", true, true, 0, OUTPUT_RIGHT, false, true},
    {"new mode, both", true, true, 0, OUTPUT_LEFT | OUTPUT_RIGHT, true, true},
    {"new mode, neither", true, true, 0, 0x00, false, false},
    {"array 1, left", true, true, ARRAY_1, OUTPUT_LEFT, true, false},
    {"array 1, right", true, true, ARRAY_1, OUTPUT_RIGHT, false, true},
    {"array 1 in single-chip mode", false, false, ARRAY_1, OUTPUT_RIGHT, true, true},
    // The bits are taken as they are written: the mode bit changing later does not move them.
    {"written in single-chip mode, heard in new mode", false, true, 0, OUTPUT_LEFT, true, true},
    {"written in new mode, heard in single-chip mode", true, false, ARRAY_1, OUTPUT_LEFT, true,
     false},
};

TEST(ChipStereo, RoutesByOutputBitsAndNewMode) {
    for (const RoutingCase& c : ROUTING) {
        opl3::Chip chip;
        chip.write(NEW_MODE, c.new_mode_before);
        key_sine(chip, {c.array, 2, 0x200, 4, 1}, c.output_bits);
        chip.write(NEW_MODE, c.new_mode_after);
        const std::vector<int16_t> out = render(chip, 2048);
        int left_peak = 0;
        int right_peak = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            left_peak = std::max(left_peak, std::abs(out[i]));
            right_peak = std::max(right_peak, std::abs(out[i + 1]));
        }
        // A silent side still carries the idle slots' 0/-1.
        EXPECT_EQ(left_peak > 1000, c.left) << c.what;
        EXPECT_EQ(right_peak > 1000, c.right) << c.what;
    }
}

TEST(ChipStereo, BothArraysAddUp) {
    opl3::Chip chip;
    chip.write(NEW_MODE, 1);
    key_sine(chip, {0, 0, 0x200, 4, 1}, OUTPUT_LEFT);
    key_sine(chip, {ARRAY_1, 0, 0x200, 4, 1}, OUTPUT_LEFT);
    opl3::Chip single;
    single.write(NEW_MODE, 1);
    key_sine(single, {0, 0, 0x200, 4, 1}, OUTPUT_LEFT);
    const std::vector<int16_t> both = render(chip, 1024);
    const std::vector<int16_t> one = render(single, 1024);
    // Array 1 reaches the left side a sample after array 0.
    for (size_t i = 2; i < 1024; ++i) {
        EXPECT_NEAR(both[2 * i], one[2 * i] + one[2 * (i - 1)], 2) << i;
    }
}

// A silent slot still outputs -1 in its negative half. Channel 6 keyed off at F-number 1, block
// 1: with multiple 0 neither slot's phase moves, and both fall silent. A multiple of 1 then moves
// the modulator's phase one step a sample; in its negative half its -1 moves the carrier's phase
// from 0 to its negative half too. The carrier (slot 15) reaches the left side a sample late and
// the right in time, so both sides show the same -1s.
TEST(ChipSilence, SilentCarrierFollowsItsModulator) {
    constexpr uint8_t MODULATOR = 0x10;  // channel 6's operators
    constexpr uint8_t CARRIER = 0x13;
    opl3::Chip chip;
    chip.write(0x20 + MODULATOR, 0x00);
    chip.write(0x20 + CARRIER, 0x00);
    chip.write(0xA6, 0x01);
    chip.write(0xB6, 0x04);
    render(chip, 64);
    chip.write(0x20 + MODULATOR, 0x01);
    // Past the modulator's half period of 512 x 512 samples.
    constexpr size_t FRAMES = 400000;
    const std::vector<int16_t> out = render(chip, FRAMES);
    size_t negative = 0;
    for (size_t i = 0; i < FRAMES; ++i) {
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
        negative += out[2 * i] == -1;
    }
    EXPECT_GT(negative, FRAMES / 4);
}

TEST(ChipReset, ReturnsToPowerOn) {
    opl3::Chip chip;
    key_sine(chip, {0, 3, 0x1F0, 5, 3}, 0);
    chip.write(0xBD, 0xFF);
    render(chip, 5000);
    chip.reset();
    opl3::Chip fresh;
    key_sine(chip, {0, 0, 0x200, 4, 1}, 0);
    key_sine(fresh, {0, 0, 0x200, 4, 1}, 0);
    EXPECT_EQ(render(chip, 3000), render(fresh, 3000));
}

}  // namespace
