#pragma once
// Figures of a rendered tune: its peak against full scale and the silent gaps inside the music.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/emu_time.h"

// One beat of the show's music: four rows of 8 frames of the retrace.
inline constexpr double BEAT_SECONDS = 4 * 8 / platform::FRAMES_PER_SECOND;
// A stretch is silent when no sample in it rises above this (about -60 dB of full scale).
inline constexpr int SILENCE_LEVEL = 33;

struct MeasureOptions {
    double from_seconds = 0;
    double to_seconds = -1;  // negative: to the end
};

struct MeasureFigures {
    double seconds = 0;  // of the measured stretch
    uint32_t sample_rate = 0;
    int peak = 0;  // largest magnitude of any sample
    double peak_dbfs = 0;
    size_t clipped_samples = 0;  // samples at full scale
    double rms_dbfs = 0;
    double music_start = 0, music_end = 0;  // first and last sound, seconds from the file start
    double longest_gap = 0;                 // longest silence between them, seconds
    double longest_gap_at = 0;
    size_t gaps_over_a_beat = 0;
};

// The figures of a 16-bit PCM WAV file held in memory, or nothing with `error` set.
std::optional<MeasureFigures> measure_wav(const uint8_t* wav, size_t size,
                                          const MeasureOptions& options, std::string& error);

std::string measure_report(const MeasureFigures& figures);
