#include "render/chip_music_recording.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "frontends/headless/headless.h"
#include "frontends/sound/show_recording.h"
#include "render/recordings.h"
#include "render/tune_probe.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t FRAMES = 3000;
const std::vector<headless::ScriptedKey> KEYS = {{0, '5'}, {1500, '2'}};

platform::MachineConfig logging_machine() {
    platform::MachineConfig config;
    config.exe_path = NIGHTGLOW_EXE;
    config.run_chip = false;
    config.log_registers = true;
    return config;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A run of any length keeps no more than a frame's writes in the machine's log, and the files
// it writes as it goes hold the same bytes as those made at the end from the whole log.
TEST(ChipMusicRecording, KeepsAFramesWritesAndWritesTheFilesOfTheWholeLog) {
    if (!fs::exists(NIGHTGLOW_EXE)) GTEST_SKIP() << "no " << NIGHTGLOW_EXE;
    const fs::path dir =
        fs::temp_directory_path() / ("chip_music_recording_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string error;
    render::ChipMusicRecording recording;
    ASSERT_TRUE(recording.open((dir / "a.txt").string(), (dir / "a.vgm").string(),
                               (dir / "a.dro").string(), error))
        << error;
    platform::Machine streamed(logging_machine());
    render::TuneProbe probe;
    size_t most_kept = 0;
    const headless::RunResult run =
        headless::run_show(streamed, KEYS, FRAMES, [&](const platform::Machine& machine, uint64_t) {
            probe.at_frame(machine);
            recording.take(streamed);
            most_kept = std::max(most_kept, machine.register_log().size());
        });
    ASSERT_TRUE(recording.finish(streamed, probe.titles_played(), run.samples, error)) << error;

    platform::Machine whole(logging_machine());
    headless::run_show(whole, KEYS, FRAMES, [](const platform::Machine&, uint64_t) {});
    const render::RecordingWindow window{0, run.samples, std::nullopt};
    const std::vector<platform::TimedWrite>& log = whole.register_log();
    EXPECT_GT(log.size(), 50 * std::max<size_t>(most_kept, 1)) << "the log was kept whole";
    const formats::ChipMusic music = render::chip_music_in(log, window, whole.card());
    EXPECT_EQ(read_text(dir / "a.txt"),
              formats::register_log_text(render::register_log_in(log, window, whole.card())));
    EXPECT_TRUE(read_text(dir / "a.vgm") ==
                formats::vgm_of(music, sound::show_tag(probe.titles_played()), error));
    EXPECT_TRUE(read_text(dir / "a.dro") == formats::dro_of(music, error));
    fs::remove_all(dir);
}

// A run longer than a file's format holds is said at the length where it no longer fits, for
// each file alone; the register log has no such limit.
TEST(ChipMusicRecording, SaysWhereARunIsLongerThanItsFilesHold) {
    const fs::path dir =
        fs::temp_directory_path() / ("chip_music_limits_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string vgm = (dir / "a.vgm").string();
    const std::string dro = (dir / "a.dro").string();
    const std::string regs = (dir / "a.txt").string();
    // A VGM counts 2^32 samples at 44,100 Hz, some 27 hours; a DRO 2^32 ms, some 50 days.
    const struct {
        std::string regs, vgm, dro;
        uint64_t samples;
        const char* says;  // null: it holds
    } cases[] = {
        {"", vgm, "", 4'800'000'000, nullptr},
        {"", vgm, "", 4'900'000'000, formats::VGM_TOO_LONG},
        {"", "", dro, 4'900'000'000, nullptr},
        {"", "", dro, 214'000'000'000, formats::DRO_TOO_LONG},
        {regs, vgm, dro, 214'000'000'000, formats::VGM_TOO_LONG},
        {regs, "", "", uint64_t(1) << 60, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.samples) + " samples into " + c.regs + c.vgm + c.dro);
        render::ChipMusicRecording recording;
        std::string error;
        ASSERT_TRUE(recording.open(c.regs, c.vgm, c.dro, error)) << error;
        EXPECT_EQ(recording.holds(c.samples, error), c.says == nullptr);
        if (c.says) {
            EXPECT_EQ(error, c.says);
        }
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "an unfinished recording left a file";
    fs::remove_all(dir);
}

}  // namespace
