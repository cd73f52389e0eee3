// The WAV writer: what it writes reads back sample for sample, and a recording of unknown
// length gets its length when it closes.
#include "playback/wav_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/wav_file.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t RATE = 49716;

TEST(WavWriter, WhatIsWrittenReadsBackSampleForSample) {
    const fs::path path =
        fs::temp_directory_path() / ("wav_file_test_" + std::to_string(::getpid()) + ".wav");
    const std::vector<int16_t> samples = {0, -1, 32767, -32768, 1234, -4321};
    std::string error;
    ASSERT_TRUE(playback::write_wav(path.string(), samples, RATE, error)) << error;
    const std::optional<formats::WavSound> sound = formats::read_wav(path.string(), error);
    fs::remove(path);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->sample_rate, RATE);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->frames(), 3u);
    EXPECT_EQ(sound->samples, samples);
}

TEST(WavWriter, ARecordingOfUnknownLengthGetsItsLengthWhenItCloses) {
    const fs::path path = fs::temp_directory_path() /
                          ("wav_file_test_growing_" + std::to_string(::getpid()) + ".wav");
    const std::vector<int16_t> first = {1, -1, 2, -2};
    const std::vector<int16_t> second = {3, -3};
    std::string error;
    playback::WavWriter wav;
    ASSERT_TRUE(wav.open_until_closed(path.string(), 48000, error)) << error;
    wav.write(first.data(), 2);
    EXPECT_FALSE(fs::exists(path)) << "the file appeared before it was whole";
    wav.write(second.data(), 1);
    ASSERT_TRUE(wav.close(error)) << error;
    const std::optional<formats::WavSound> sound = formats::read_wav(path.string(), error);
    const uintmax_t size = fs::file_size(path);
    fs::remove(path);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->sample_rate, 48000u);
    EXPECT_EQ(sound->samples, (std::vector<int16_t>{1, -1, 2, -2, 3, -3}));
    EXPECT_EQ(size, 44u + 12u) << "the header was written again in place, not added";
}

// A recording that goes on until it is stopped is stopped before a frame that would not fit: it
// is told how much room is left, counting what it has written.
TEST(WavWriter, TellsWhetherMoreStillFits) {
    const fs::path path =
        fs::temp_directory_path() / ("wav_file_test_room_" + std::to_string(::getpid()) + ".wav");
    const std::vector<int16_t> frames = {1, -1, 2, -2, 3, -3};
    std::string error;
    playback::WavWriter wav;
    ASSERT_TRUE(wav.open_until_closed(path.string(), 48000, error)) << error;
    EXPECT_TRUE(wav.holds(formats::MAX_WAV_FRAMES));
    wav.write(frames.data(), 3);
    EXPECT_TRUE(wav.holds(formats::MAX_WAV_FRAMES - 3));
    EXPECT_FALSE(wav.holds(formats::MAX_WAV_FRAMES - 2));
}

// A pipe cannot be written again, and holding the sound for the header would take memory
// without bound: the header says the length is unknown, and a reader takes all there is.
TEST(WavWriter, ARecordingOfUnknownLengthIntoAPipeGoesAsItComes) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    const std::vector<int16_t> samples = {5, -5, 6, -6, 7, -7};
    std::string error;
    playback::WavWriter wav;
    ASSERT_TRUE(wav.open_until_closed("/dev/fd/" + std::to_string(ends[1]), RATE, error)) << error;
    wav.write(samples.data(), 3);
    ASSERT_TRUE(wav.close(error)) << error;
    close(ends[1]);
    std::vector<uint8_t> bytes(1024);
    const ssize_t got = read(ends[0], bytes.data(), bytes.size());
    close(ends[0]);
    ASSERT_GT(got, 0);
    bytes.resize(size_t(got));
    std::vector<uint8_t> expected = formats::wav_bytes(samples, RATE);
    for (const size_t size_field : {4, 40})
        std::fill_n(expected.begin() + long(size_field), 4, uint8_t(0xFF));
    EXPECT_EQ(bytes, expected);
    const std::optional<formats::WavSound> sound = formats::parse_wav(bytes, error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->samples, samples);
}

}  // namespace
