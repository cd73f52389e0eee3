// The live program in a real window under Xvfb, driven by the keyboard as a person would, and
// checked against the headless runner given the same keys at the same frames: every picture the
// window showed and the sound it played.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "formats/dro_file.h"
#include "formats/vgm_file.h"
#include "formats/wav_file.h"
#include "frontends/headless/headless.h"
#include "frontends/headless/live_trace_reader.h"
#include "frontends/live/terminal_echo.h"
#include "frontends/live/x_session.h"
#include "frontends/sound/heard_sound.h"
#include "frontends/sound/resampler.h"
#include "frontends/sound/show_recording.h"
#include "platform/machine.h"
#include "render/tune_probe.h"
#include "show/front_end_compare.h"

namespace live_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using headless::KeyPress;
using headless::LiveTrace;
using headless::read_live_trace;
using headless::ShownFrame;
using show_compare::best_alignment;
using show_compare::correlation;
using show_compare::first_loud_frame;
using show_compare::read_samples;

// A window where both screens get whole-number steps of at least 2 before the smooth one, so
// the centre of every emulated pixel shows its own colour.
constexpr int WINDOW_WIDTH = 1440;
constexpr int WINDOW_HEIGHT = 1080;
constexpr int STEREO = 2;
// Frames after the menu key, from the scene lengths: title 339, logos 266, then the main part.
constexpr uint64_t TITLE_SHOWN = 170;
constexpr uint64_t MAIN_PART = 339 + 266 + 10;
constexpr uint64_t MAIN_PART_SHOT = MAIN_PART + 140;
constexpr uint64_t TUNE_TWO = MAIN_PART + 250;
constexpr uint64_t TUNE_THREE = TUNE_TWO + 200;
constexpr uint64_t ESCAPE = TUNE_THREE + 200;
constexpr uint64_t CLOSING_SHOT = ESCAPE + 64 + 75 + 63 + 40;
// A real window shows a frame a little after the emulation reached it; the screenshot itself
// takes a moment.
constexpr int SLACK_FRAMES = 2;
constexpr double MIN_PIXELS_MATCHING = 0.995;
constexpr int CHANNEL_TOLERANCE = 12;
constexpr double MIN_CORRELATION = 0.99;
// The graphics and D-Bus libraries that SDL loads leave blocks behind at exit, which would turn a
// sanitized program's status into a leak report.
constexpr const char* LEAK_CHECK_OFF = "ASAN_OPTIONS=detect_leaks=0";
// Ending takes a few tens of milliseconds (bench/live measures it); this only catches a show
// that ignores the request or hangs on its way out, on however slow a machine.
constexpr Clock::duration PROMPT_END = 2s;

struct Shot {
    std::string name;
    int64_t before_micros;
    int64_t after_micros;
    Screenshot picture;
};

int64_t now_micros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// Frames that may have been on screen while the shot was taken.
std::set<uint64_t> frames_on_screen(const LiveTrace& trace, const Shot& shot) {
    std::set<uint64_t> frames;
    std::optional<uint64_t> before;
    for (const ShownFrame& shown : trace.shown) {
        if (shown.micros <= shot.before_micros) before = shown.frame;
        if (shown.micros > shot.before_micros && shown.micros <= shot.after_micros)
            frames.insert(shown.frame);
    }
    if (before) frames.insert(*before);
    std::set<uint64_t> with_slack;
    for (uint64_t frame : frames)
        for (int d = -SLACK_FRAMES; d <= SLACK_FRAMES; ++d)
            if (int64_t(frame) + d >= 0) with_slack.insert(frame + d);
    return with_slack;
}

std::string read_text(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

struct Replay {
    std::map<uint64_t, std::vector<uint8_t>> pictures;
    std::map<uint64_t, std::pair<int, int>> sizes;
    std::vector<int16_t> sound;
    std::optional<int> exit_status;
    std::string console_rows;  // what DOS left on the console, as a terminal shows it
};

Replay replay(const std::vector<headless::ScriptedKey>& keys, const std::set<uint64_t>& frames) {
    platform::MachineConfig config;
    config.exe_path = NIGHTGLOW_EXE;
    config.log_registers = false;
    platform::Machine machine(config);
    Replay result;
    // The device plays what the listener hears: the chip's samples through the output stage,
    // taken a frame at a time as the live front end takes them.
    sound::HeardSound heard_sound;
    auto keep = [&](const platform::Machine& m, uint64_t frame) {
        heard_sound.take_frame(m.card(), m.frame_audio(), result.sound);
        if (!frames.contains(frame)) return;
        m.render_picture(result.pictures[frame]);
        result.sizes[frame] = {m.picture_width(), m.picture_height()};
    };
    result.exit_status = headless::run_show(machine, keys, std::nullopt, keep).exit_status;
    heard_sound.take_frame(machine.card(), machine.frame_audio(), result.sound);
    result.console_rows = live::console_rows_for_terminal(machine, false);
    // The closing screen stays after the program's end: its frames go on blinking.
    while (!frames.empty() && machine.frame() <= *frames.rbegin()) {
        machine.idle(platform::EmuTime::frame_start(1));
        keep(machine, machine.frame());
    }
    return result;
}

std::vector<int16_t> resample(const std::vector<int16_t>& chip, int rate) {
    std::string error;
    const std::unique_ptr<sound::Resampler> resampler = sound::Resampler::make(rate, error);
    std::vector<int16_t> out;
    if (resampler) resampler->convert(chip.data(), chip.size() / STEREO, out);
    return out;
}

// Where the program first waits at the menu.
uint64_t menu_frame() {
    platform::MachineConfig config;
    config.exe_path = NIGHTGLOW_EXE;
    platform::Machine machine(config);
    return headless::run_show(machine, {}).frames;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class LiveWindow : public testing::Test {
  protected:
    void SetUp() override {
        if (const std::optional<std::string> missing =
                missing_program({"Xvfb", "xdotool", "import"}))
            GTEST_SKIP() << *missing << " is not installed";
        ASSERT_TRUE(fs::exists(NIGHTGLOW_EXE)) << NIGHTGLOW_EXE;
        char folder[] = "/tmp/nightglow-live-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        // The show runs in dir_, away from its program file, as an installed command does.
        fs::create_directory(dir_ / "program");
        fs::copy_file(NIGHTGLOW_EXE, program_path());
    }
    void TearDown() override {
        live_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Starts the program (by default the test's nightgl.exe) in the test's folder on a new X
    // server, sound to SDL's disk writer; `settings` come on top. Then waits for its window.
    void start(const std::vector<std::string>& settings = {}, fs::path program = {},
               StandardStreams streams = StandardStreams::open) {
        if (program.empty()) program = program_path();
        x_.emplace(1600, 1200);
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
        std::vector<std::string> environment = x_->environment();
        environment.insert(environment.end(),
                           {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound_path().string(),
                            "NIGHTGLOW_TRACE=" + trace_path(), LEAK_CHECK_OFF});
        environment.insert(environment.end(), settings.begin(), settings.end());
        live_.emplace(std::vector<std::string>{program}, environment, dir_.string(),
                      dir_ / "stdout", dir_ / "stderr", streams);
        const std::optional<std::string> id = WindowDriver::find(*x_, "NIGHTGLOW", 20s);
        ASSERT_TRUE(id) << "no window titled NIGHTGLOW";
        window_.emplace(*x_, *id);
    }

    // Waits until the emulation has reached `frame`.
    bool wait_for_frame(uint64_t frame, Clock::duration limit = 30s) {
        const Clock::time_point end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (read_live_trace(trace_path()).last_frame() >= frame) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // The frame at which the newest key entered, once the trace holds one: a key typed into
    // the window reaches the trace a little later, later still on a busy machine.
    std::optional<uint64_t> wait_for_key(Clock::duration limit = 30s) {
        const Clock::time_point end = Clock::now() + limit;
        while (Clock::now() < end) {
            const LiveTrace trace = read_live_trace(trace_path());
            if (!trace.keys.empty()) return trace.keys.back().frame;
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }
    std::string trace_path() const { return dir_ / "trace"; }
    fs::path program_path() const { return dir_ / "program" / "nightgl.exe"; }
    fs::path sound_path() const { return dir_ / "sound.raw"; }

    fs::path dir_;
    std::optional<XServer> x_;
    std::optional<ChildProcess> live_;
    std::optional<WindowDriver> window_;
};

TEST_F(LiveWindow, PlaysTheShowAsTheHeadlessRunnerDoes) {
    const uint64_t menu = menu_frame();
    ASSERT_NO_FATAL_FAILURE(start());
    WindowDriver& window = *window_;
    ASSERT_TRUE(window.resize(WINDOW_WIDTH, WINDOW_HEIGHT));

    std::vector<Shot> shots;
    auto take = [&](const std::string& name) {
        Shot shot{name, now_micros(), 0, {}};
        std::optional<Screenshot> picture = window.screenshot();
        shot.after_micros = now_micros();
        ASSERT_TRUE(picture) << "no screenshot of " << name;
        shot.picture = std::move(*picture);
        shots.push_back(std::move(shot));
    };
    auto key_and_wait = [&](const std::string& key, uint64_t frame) {
        ASSERT_TRUE(window.type(key)) << key;
        ASSERT_TRUE(wait_for_frame(frame)) << "the show did not reach frame " << frame;
    };

    ASSERT_TRUE(wait_for_frame(menu + 10));
    take("menu");
    ASSERT_TRUE(window.type("1"));
    const std::optional<uint64_t> key_frame = wait_for_key();
    ASSERT_TRUE(key_frame) << "the menu's key never reached the show";
    const uint64_t start = *key_frame;
    ASSERT_TRUE(wait_for_frame(start + TITLE_SHOWN));
    take("title");
    ASSERT_TRUE(wait_for_frame(start + MAIN_PART_SHOT));
    take("main part");
    ASSERT_TRUE(wait_for_frame(start + TUNE_TWO));
    key_and_wait("2", start + TUNE_THREE);
    key_and_wait("3", start + ESCAPE);
    key_and_wait("Escape", start + CLOSING_SHOT);
    take("closing screen");
    ASSERT_TRUE(window.type("space"));
    const std::optional<int> status = live_->wait(10s);
    ASSERT_TRUE(status) << "still running after a key at the closing screen";
    EXPECT_EQ(*status, 0);

    const LiveTrace trace = read_live_trace(trace_path());
    ASSERT_EQ(trace.exit_status, 0);
    std::set<uint64_t> wanted;
    std::map<std::string, std::set<uint64_t>> candidates;
    for (const Shot& shot : shots) {
        candidates[shot.name] = frames_on_screen(trace, shot);
        wanted.insert(candidates[shot.name].begin(), candidates[shot.name].end());
    }
    const Replay headless_run = replay(trace.key_script(), wanted);
    EXPECT_EQ(headless_run.exit_status, 0);
    EXPECT_EQ(read_text(dir_ / "stdout"), headless_run.console_rows);

    for (const Shot& shot : shots) {
        double best = 0;
        for (uint64_t frame : candidates[shot.name]) {
            if (!headless_run.pictures.contains(frame)) continue;
            const auto [width, height] = headless_run.sizes.at(frame);
            const std::vector<uint8_t> picture = show_compare::unscale(
                shot.picture.rgb, shot.picture.width, shot.picture.height, width, height);
            best = std::max(best, show_compare::matching_fraction(
                                      picture, headless_run.pictures.at(frame), CHANNEL_TOLERANCE));
        }
        EXPECT_GE(best, MIN_PIXELS_MATCHING) << shot.name;
    }

    // The sound of the main part, from its first loud sample to the Escape, as the device
    // played it and as the runner made it, resampled the same way.
#ifdef NIGHTGLOW_SANITIZED
    GTEST_SKIP() << "pictures checked; the sound is not: the sanitized build cannot keep the "
                    "device fed in real time";
#endif
    EXPECT_EQ(trace.underruns, 0u) << "the device ran dry";
    ASSERT_GT(trace.device_rate, 0);
    const std::vector<int16_t> heard = read_samples(sound_path());
    const std::vector<int16_t> expected = resample(headless_run.sound, trace.device_rate);
    const std::optional<size_t> heard_start = first_loud_frame(heard);
    const std::optional<size_t> expected_start = first_loud_frame(expected);
    ASSERT_TRUE(heard_start && expected_start) << "no sound";
    const auto escape = std::find_if(trace.keys.begin(), trace.keys.end(),
                                     [](const KeyPress& key) { return key.code == 27; });
    ASSERT_NE(escape, trace.keys.end());
    const uint64_t escape_sample =
        platform::EmuTime::frame_start(escape->frame).first_sample_at_or_after();
    const size_t end =
        size_t(double(escape_sample) * trace.device_rate * double(platform::TICKS_PER_SAMPLE) /
               double(platform::TICKS_PER_SECOND));
    ASSERT_GT(end, *expected_start);
    const size_t length = (end - *expected_start) * STEREO;
    const int64_t offset = best_alignment(heard, *heard_start, expected, *expected_start);
    ASSERT_LE(size_t(int64_t(*expected_start * STEREO) + offset) + length, heard.size())
        << "the capture ends before the Escape";
    const double r = correlation(&heard[size_t(int64_t(*expected_start * STEREO) + offset)],
                                 &expected[*expected_start * STEREO], length);
    EXPECT_GE(r, MIN_CORRELATION);
}

// What the recorder's files should hold, from the runner given the live run's keys: the sound
// as the device got it (heard, resampled a frame at a time) and the chip music, between the
// boundaries where the capture keys took effect.
struct ExpectedCaptures {
    std::vector<int16_t> sound;
    std::string vgm;
    std::string dro;
};

ExpectedCaptures expected_captures(const LiveTrace& trace, uint64_t sound_start,
                                   uint64_t sound_stop, uint64_t music_start, uint64_t music_stop) {
    platform::MachineConfig config;
    config.exe_path = NIGHTGLOW_EXE;
    platform::Machine machine(config);
    std::string error;
    const std::unique_ptr<sound::Resampler> resampler =
        sound::Resampler::make(trace.device_rate, error);
    sound::HeardSound heard_sound;
    render::TuneProbe probe;
    ExpectedCaptures expected;
    std::vector<int16_t> heard, resampled;
    std::u16string titles;
    auto observe = [&](const platform::Machine& m, uint64_t frame) {
        probe.at_frame(m);
        heard.clear();
        resampled.clear();
        heard_sound.take_frame(m.card(), m.frame_audio(), heard);
        resampler->convert(heard.data(), heard.size() / STEREO, resampled);
        // At boundary k the device got the sound of frame k - 1.
        if (frame > sound_start && frame <= sound_stop)
            expected.sound.insert(expected.sound.end(), resampled.begin(), resampled.end());
        if (frame == music_stop) titles = probe.titles_played();
    };
    headless::run_show(machine, trace.key_script(), music_stop + 1, observe);
    const uint64_t start = platform::EmuTime::frame_start(music_start).first_sample_at_or_after();
    const uint64_t stop = platform::EmuTime::frame_start(music_stop).first_sample_at_or_after();
    formats::VgmWriter vgm(formats::fm_chip_of(machine.card()), sound::show_tag(titles));
    formats::DroWriter dro(formats::fm_chip_of(machine.card()));
    for (const platform::TimedWrite& write : machine.register_log()) {
        if (write.time < start || write.time >= stop) continue;
        vgm.write(write.time - start, write.bank, write.reg, write.value);
        dro.write(write.time - start, write.bank, write.reg, write.value);
    }
    expected.vgm = vgm.finish(stop - start, error).value_or("");
    expected.dro = dro.finish(stop - start, error).value_or("");
    return expected;
}

// Width, height and colour type from a PNG file's header.
std::tuple<int, int, int> png_header(const fs::path& path) {
    const std::string bytes = read_text(path);
    if (bytes.size() < 26) return {0, 0, -1};
    auto be32 = [&](size_t at) {
        return int(uint8_t(bytes[at])) << 24 | int(uint8_t(bytes[at + 1])) << 16 |
               int(uint8_t(bytes[at + 2])) << 8 | int(uint8_t(bytes[at + 3]));
    };
    return {be32(16), be32(20), int(uint8_t(bytes[25]))};
}

TEST_F(LiveWindow, RecordsWhatTheHeadlessRunOfTheSameKeysRecords) {
    const uint64_t menu = menu_frame();
    const fs::path captures =
        fs::canonical(dir_) / "captures";  // the default, in the show's folder
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(window_->resize(640, 480));
    ASSERT_TRUE(wait_for_frame(menu + 10));
    ASSERT_TRUE(window_->type("4"));
    const std::optional<uint64_t> key_frame = wait_for_key();
    ASSERT_TRUE(key_frame) << "the menu's key never reached the show";
    const uint64_t start = *key_frame;
    ASSERT_TRUE(wait_for_frame(start + MAIN_PART + 40));
    ASSERT_TRUE(window_->type("ctrl+F6"));
    ASSERT_TRUE(window_->type("ctrl+F7"));
    ASSERT_TRUE(wait_for_frame(start + MAIN_PART + 140));
    ASSERT_TRUE(window_->type("2"));  // a new tune while both record
    ASSERT_TRUE(wait_for_frame(start + MAIN_PART + 280));
    ASSERT_TRUE(window_->type("ctrl+F6"));
    ASSERT_TRUE(window_->type("ctrl+F7"));
    ASSERT_TRUE(window_->type("ctrl+F5"));
    const Clock::time_point limit = Clock::now() + 10s;
    while (occurrences(read_text(dir_ / "stderr"), "screenshot ") == 0 && Clock::now() < limit)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(window_->close());
    EXPECT_EQ(live_->wait(5s), 0);

    const LiveTrace trace = read_live_trace(trace_path());
    const auto sound_start = trace.capture("sound-start");
    const auto sound_stop = trace.capture("sound-stop");
    const auto music_start = trace.capture("chip-music-start");
    const auto music_stop = trace.capture("chip-music-stop");
    const auto screenshot = trace.capture("screenshot");
    ASSERT_TRUE(sound_start && sound_stop && music_start && music_stop && screenshot);
    EXPECT_EQ(trace.key_script().size(), 2u) << "a capture key reached the program";
    // Each start and stop said once, numbered in the order asked.
    const std::string said = read_text(dir_ / "stderr");
    for (const char* words : {"recording the sound to", "sound saved in",
                              "recording the chip music to", "chip music saved in", "screenshot "})
        EXPECT_EQ(occurrences(said, words), 1u) << words;
    EXPECT_EQ(
        occurrences(said, "recording the sound to " + (captures / "nightglow-0001.wav").string()),
        1u)
        << "not the whole path: " << said;
    EXPECT_EQ(fs::path(sound_start->path).filename(), "nightglow-0001.wav");
    EXPECT_EQ(fs::path(music_start->path).filename(), "nightglow-0002.vgm");

    const ExpectedCaptures expected = expected_captures(
        trace, sound_start->frame, sound_stop->frame, music_start->frame, music_stop->frame);
    std::string error;
    const std::optional<formats::WavSound> wav = formats::read_wav(sound_start->path, error);
    ASSERT_TRUE(wav) << error;
    EXPECT_EQ(wav->sample_rate, uint32_t(trace.device_rate));
    EXPECT_EQ(wav->samples.size(), expected.sound.size());
    EXPECT_TRUE(wav->samples == expected.sound) << "the recorded sound differs";
    EXPECT_TRUE(read_text(captures / "nightglow-0002.vgm") == expected.vgm);
    EXPECT_TRUE(read_text(captures / "nightglow-0002.dro") == expected.dro);
    EXPECT_GT(expected.vgm.size(), 1000u);

    // The window's picture at its size on screen, and the raw screen with its palette.
    EXPECT_EQ(png_header(captures / "nightglow-0003.png"), std::make_tuple(640, 480, 2));
    EXPECT_EQ(png_header(captures / "nightglow-0003-screen.png"), std::make_tuple(320, 200, 3));
}

// How long the show takes to end after `end` asks it to, and its exit status.
std::pair<Clock::duration, std::optional<int>> time_to_end(ChildProcess& live,
                                                           const std::function<void()>& end) {
    const Clock::time_point asked = Clock::now();
    end();
    const std::optional<int> status = live.wait(5s);
    return {Clock::now() - asked, status};
}

// The X server of these tests runs no window manager: nobody answers a fullscreen request.
TEST_F(LiveWindow, FullscreenWithoutAWindowManagerCoversTheDesktopAndComesBack) {
    const uint64_t menu = menu_frame();
    const Replay headless_run = replay({}, {menu - 1});
    ASSERT_TRUE(headless_run.pictures.contains(menu - 1));
    const auto [width, height] = headless_run.sizes.at(menu - 1);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(window_->resize(800, 600));
    ASSERT_TRUE(wait_for_frame(menu + 10));
    auto shows_the_menu_at = [&](int wanted_width, int wanted_height) {
        const Clock::time_point limit = Clock::now() + 5s;
        std::optional<WindowGeometry> size = window_->geometry();
        while ((!size || size->width != wanted_width || size->height != wanted_height) &&
               Clock::now() < limit) {
            std::this_thread::sleep_for(50ms);
            size = window_->geometry();
        }
        ASSERT_TRUE(size);
        ASSERT_EQ(std::make_pair(size->width, size->height),
                  std::make_pair(wanted_width, wanted_height));
        std::this_thread::sleep_for(300ms);  // drawn again at the new size
        const std::optional<Screenshot> shot = window_->screenshot();
        ASSERT_TRUE(shot);
        const std::vector<uint8_t> picture =
            show_compare::unscale(shot->rgb, shot->width, shot->height, width, height);
        // At these sizes the smooth step blends the edges of the glyphs; a picture drawn for
        // another size, cropped or shifted, matches far less.
        EXPECT_GE(show_compare::matching_fraction(picture, headless_run.pictures.at(menu - 1),
                                                  CHANNEL_TOLERANCE),
                  0.95);
    };
    ASSERT_TRUE(window_->type("F11"));
    ASSERT_NO_FATAL_FAILURE(shows_the_menu_at(1600, 1200));
    ASSERT_TRUE(window_->type("F11"));
    ASSERT_NO_FATAL_FAILURE(shows_the_menu_at(800, 600));
}

TEST_F(LiveWindow, ClosingTheWindowEndsTheShowAtOnce) {
    const uint64_t menu = menu_frame();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_frame(menu + 10));
    const auto [took, status] = time_to_end(*live_, [&] { ASSERT_TRUE(window_->close()); });
    EXPECT_EQ(status, 0);
    EXPECT_LT(took, PROMPT_END);
}

TEST_F(LiveWindow, KeysReachTheProgramAsDosKeyCodesAndTheWindowKeepsItsOwn) {
    const uint64_t menu = menu_frame();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_frame(menu + 10));
    // The menu reads and ignores all of these.
    for (const char* key : {"F11", "alt+Return", "F1", "a", "shift+a", "Return", "ctrl+c", "Up"})
        ASSERT_TRUE(window_->type(key)) << key;
    const size_t keys_wanted = 8;
    const Clock::time_point limit = Clock::now() + 5s;
    while (read_live_trace(trace_path()).keys.size() < keys_wanted && Clock::now() < limit)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(window_->close());
    EXPECT_EQ(live_->wait(5s), 0);
    std::vector<int> codes;
    for (const KeyPress& key : read_live_trace(trace_path()).keys) codes.push_back(key.code);
    EXPECT_EQ(codes, (std::vector<int>{0, 59, 'a', 'A', 13, 3, 0, 72}));
}

TEST_F(LiveWindow, CtrlCEndsTheMusicQuicklyAndWithoutAClick) {
    const uint64_t menu = menu_frame();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_frame(menu + 10));
    ASSERT_TRUE(window_->type("1"));
    ASSERT_TRUE(wait_for_frame(menu + 10 + MAIN_PART + 120));
    const auto [took, status] = time_to_end(*live_, [&] { live_->signal(SIGINT); });
    EXPECT_EQ(status, 128 + SIGINT);
    EXPECT_LT(took, PROMPT_END);

    // The music was playing; its last moments fade to silence instead of stopping dead.
    const std::vector<int16_t> heard = read_samples(sound_path());
    const size_t millisecond = size_t(read_live_trace(trace_path()).device_rate / 1000) * STEREO;
    const auto last_sound =
        std::find_if(heard.rbegin(), heard.rend(), [](int16_t v) { return v != 0; });
    ASSERT_NE(last_sound, heard.rend()) << "no sound at all";
    const size_t end = heard.size() - size_t(last_sound - heard.rbegin());
    ASSERT_GT(end, 200 * millisecond);
    auto loudest = [&](size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(int(heard[i])));
        return peak;
    };
    const int music = loudest(end - 100 * millisecond, end - 10 * millisecond);
    EXPECT_GT(music, 1000) << "no music before the end";
    EXPECT_LT(loudest(end - millisecond, end), music * 3 / 10) << "the sound stopped dead";
    EXPECT_EQ(occurrences(read_text(dir_ / "stdout"), "Thank"), 0u) << "a closing screen";
}

// What the program itself wrote on standard error; SDL's disk writer announces itself.
std::vector<std::string> own_error_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("CRITICAL:")) lines.push_back(line);
    return lines;
}

TEST_F(LiveWindow, TheOtherEndingSignalsEndTheShowAsCtrlCDoes) {
    const uint64_t menu = menu_frame();
    for (const int number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        fs::remove(trace_path());  // the last run's frames
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(wait_for_frame(menu + 10));
        const auto [took, status] = time_to_end(*live_, [&] { live_->signal(number); });
        EXPECT_EQ(status, 128 + number);
        EXPECT_LT(took, PROMPT_END);
        EXPECT_EQ(read_text(dir_ / "stdout"), "") << "a closing screen";
        EXPECT_TRUE(own_error_lines(read_text(dir_ / "stderr")).empty())
            << read_text(dir_ / "stderr");
    }
}

// SDL's disk writer reports its device removed when a write fails: here its file is a pipe
// whose reader goes away. (Removing a plain file would not do: the writes go on to the
// unlinked file.)
TEST_F(LiveWindow, ALostSoundDeviceLeavesTheShowRunningSilentOnTheWallClock) {
    const uint64_t menu = menu_frame();
    const fs::path pipe = dir_ / "sound.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::optional<ChildProcess> listener(std::in_place, std::vector<std::string>{"cat", pipe},
                                         std::vector<std::string>{});
    ASSERT_NO_FATAL_FAILURE(start({"SDL_DISKAUDIOFILE=" + pipe.string()}));
    ASSERT_TRUE(wait_for_frame(menu + 10));
    ASSERT_TRUE(window_->type("1"));
    ASSERT_TRUE(wait_for_frame(menu + 10 + MAIN_PART));
    listener.reset();

    // The show goes on at its own pace: about 70 frames a second by the wall clock.
    ASSERT_TRUE(wait_for_frame(read_live_trace(trace_path()).last_frame() + 20));
    const uint64_t from = read_live_trace(trace_path()).last_frame();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(2s);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double rate = double(read_live_trace(trace_path()).last_frame() - from) / seconds;
    EXPECT_NEAR(rate, 70.086, 7.0);

    live_->signal(SIGINT);
    EXPECT_EQ(live_->wait(5s), 128 + SIGINT);
    EXPECT_EQ(own_error_lines(read_text(dir_ / "stderr")),
              std::vector<std::string>{
                  "nightgl: the sound device is gone; the show goes on without sound"});
}

TEST_F(LiveWindow, TheXServerGoneEndsTheShowWithAMessageAndStatusFour) {
    const uint64_t menu = menu_frame();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(wait_for_frame(menu + 10));
    window_.reset();
    const auto [took, status] = time_to_end(*live_, [&] { x_->end(); });
    EXPECT_EQ(status, 4);
    EXPECT_LT(took, PROMPT_END);
    EXPECT_EQ(own_error_lines(read_text(dir_ / "stderr")),
              std::vector<std::string>{
                  "nightgl: the display has gone (its X server ended); the show stops"});
}

TEST_F(LiveWindow, AStartUpFailureStaysOnScreenUntilAKeyAndKeepsItsStatus) {
    // Renamed, the program's file is not where it looks for it.
    fs::rename(program_path(), dir_ / "program" / "show.exe");
    ASSERT_NO_FATAL_FAILURE(
        start({"SDL_AUDIODRIVER=no-such-driver"}, dir_ / "program" / "show.exe"));
    EXPECT_FALSE(live_->wait(1s)) << "it did not wait for a key";
    ASSERT_TRUE(window_->type("space"));
    EXPECT_EQ(live_->wait(5s), 1);
    EXPECT_EQ(read_text(dir_ / "stdout"), "\nImpossible to Open nightgl.exe!\n");
    const std::string errors = read_text(dir_ / "stderr");
    EXPECT_EQ(occurrences(errors, "no sound"), 1u);
    // One line more, saying where it looked.
    EXPECT_NE(errors.find("nightgl: looked for nightgl.exe in " +
                          fs::canonical(dir_ / "program").string() +
                          ", the folder of the program that was started; the show reads its data "
                          "from its own file under that name\n"),
              std::string::npos)
        << errors;
}

// Started with standard input and output closed, the program keeps them for itself (on
// /dev/null), so the X connection cannot take them: the rows it prints at its end go nowhere,
// not into the X socket, and closing the display does not wait forever.
TEST_F(LiveWindow, ClosedStandardInputAndOutputAreNeverTheXConnection) {
    // A start-up failure reaches the program's end at once: its screen, a key, the rows printed.
    fs::rename(program_path(), dir_ / "program" / "show.exe");
    ASSERT_NO_FATAL_FAILURE(start({"SDL_AUDIODRIVER=dummy"}, dir_ / "program" / "show.exe",
                                  StandardStreams::input_and_output_closed));
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
        const fs::path descriptor =
            fs::path("/proc") / std::to_string(live_->pid()) / "fd" / std::to_string(fd);
        EXPECT_EQ(fs::read_symlink(descriptor), "/dev/null") << "descriptor " << fd;
    }
    ASSERT_TRUE(window_->type("space"));
    EXPECT_EQ(live_->wait(5s), 1) << read_text(dir_ / "stderr");
}

// A host that cannot give the program the memory it asks for, wherever it asks (a block of the
// show, a thread, the libraries under the window), ends in the program's own "Not Enough
// Memory!" and status 3, never an abort. Below some limit the libraries cannot even be loaded,
// and above another the show runs: the limits between them are the ones that count.
TEST_F(LiveWindow, AHostMemoryLimitEndsInTheProgramsOwnOutOfMemory) {
#ifdef NIGHTGLOW_SANITIZED
    GTEST_SKIP() << "an address-space limit and the sanitizers do not go together";
#endif
    if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit";
    x_.emplace(640, 480);
    ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
    std::vector<std::string> environment = x_->environment();
    environment.push_back("SDL_AUDIODRIVER=dummy");
    int out_of_memory = 0;
    for (int megabytes = 26; megabytes <= 60; megabytes += 2) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        ChildProcess live(
            {"/usr/bin/prlimit", "--as=" + std::to_string(megabytes * 1'000'000), program_path()},
            environment, dir_.string(), dir_ / "stdout", dir_ / "stderr");
        const std::optional<int> status = live.wait(3s);
        const std::string errors = read_text(dir_ / "stderr");
        if (!status) break;  // enough memory: the show runs, at its menu
        if (*status == 127 &&
            errors.find("error while loading shared libraries") != std::string::npos)
            continue;
        EXPECT_EQ(status, 3) << errors;
        EXPECT_NE(errors.find("Not Enough Memory!"), std::string::npos) << errors;
        ++out_of_memory;
    }
    EXPECT_GT(out_of_memory, 0) << "no limit between loading and running";
}

struct Ran {
    std::optional<int> status;
    std::string output;
    std::string errors;
};

// The program in a scratch folder with `arguments` and `environment` added to ours.
Ran run_program(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment) {
    char folder[] = "/tmp/nightglow-live-XXXXXX";
    if (mkdtemp(folder) == nullptr) return {};
    const fs::path dir = folder;
    std::vector<std::string> argv{NIGHTGLOW_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Ran ran;
    {
        ChildProcess live(argv, environment, dir.string(), dir / "stdout", dir / "stderr");
        ran.status = live.wait(10s);
    }
    ran.output = read_text(dir / "stdout");
    ran.errors = read_text(dir / "stderr");
    fs::remove_all(dir);
    return ran;
}

// No driver is forced: SDL's own fallback to a driver that draws nowhere must not be taken.
// What SDL and the libraries under it say as they look for a display stays off the terminal.
TEST(LiveProgram, WithoutADisplayItSaysSoInOneLineAndEndsWithStatusFour) {
    const Ran ran =
        run_program({}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", LEAK_CHECK_OFF});
    EXPECT_EQ(ran.status, 4);
    EXPECT_TRUE(ran.errors.starts_with("nightgl: no display to open the window on ("))
        << ran.errors;
    EXPECT_EQ(occurrences(ran.errors, "\n"), 1u) << ran.errors;
}

TEST(LiveProgram, AnswersHelpAndVersionWithoutStartingTheShow) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        // A display that is not there: answering must not need one.
        const Ran ran = run_program({option}, {"DISPLAY=", LEAK_CHECK_OFF});
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.errors, "");
        EXPECT_TRUE(ran.output.starts_with(std::string(option) == "--help" ? "usage: nightglow"
                                                                           : "nightglow "))
            << ran.output;
    }
}

}  // namespace
}  // namespace live_test
