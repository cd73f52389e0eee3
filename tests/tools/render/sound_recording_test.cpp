#include "render/sound_recording.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "formats/wav_file.h"

namespace {

namespace fs = std::filesystem;

// A WAV holds 2^32 bytes of samples: at the chip's rate that many of its samples, at a lower
// rate as many more as the resampling takes away.
TEST(SoundRecording, SaysWhereARunIsLongerThanTheWavHolds) {
    const fs::path dir = fs::temp_directory_path() / ("sound_limits_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const uint64_t most = formats::MAX_WAV_FRAMES;
    const struct {
        std::optional<int> rate;
        uint64_t chip_samples;
        bool holds;
    } cases[] = {
        {std::nullopt, most, true}, {std::nullopt, most + 1, false}, {8'000, most + 1, true},
        {8'000, most * 6, true},    {8'000, most * 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chip_samples) + " at " + std::to_string(c.rate.value_or(0)));
        render::SoundRecording recording;
        std::string error;
        ASSERT_TRUE(recording.open({(dir / "a.wav").string(), false, c.rate}, error)) << error;
        EXPECT_EQ(recording.holds(c.chip_samples, error), c.holds);
        if (!c.holds) {
            EXPECT_NE(error.find("more than a WAV file holds"), std::string::npos);
        }
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "an unfinished recording left a file";
    fs::remove_all(dir);
}

}  // namespace
