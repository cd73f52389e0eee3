// nightglow-render: the show on the headless PC, with what it showed and played written out.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "formats/dro_file.h"
#include "formats/file_identity.h"
#include "formats/input_file.h"
#include "formats/output_file.h"
#include "formats/png_file.h"
#include "formats/standard_output.h"
#include "formats/tool_start.h"
#include "formats/vgm_file.h"
#include "formats/wav_file.h"
#include "frontends/headless/headless.h"
#include "frontends/headless/live_trace_reader.h"
#include "frontends/sound/show_recording.h"
#include "platform/opl3/opl3.h"
#include "platform/text_screen.h"
#include "render/captures.h"
#include "render/chip_music_recording.h"
#include "render/progress_line.h"
#include "render/recordings.h"
#include "render/render_options.h"
#include "render/sound_recording.h"
#include "render/tune_probe.h"
#include "render/video_recorder.h"
#include "version/version.h"

namespace {

constexpr int EXIT_OUTPUT_FAILED = 1;
constexpr int EXIT_NO_PROGRAM_FILE = 1;
// A live trace takes some 5 kB a second of the show: this holds more than a day of it.
constexpr formats::InputLimit TRACE_LIMIT{uint64_t(640) << 20, "a live run's trace"};

// Makes the captures of each frame as the run passes its start.
class Recorder final : public platform::FrameHooks {
  public:
    explicit Recorder(const render::RenderOptions& options) : options_(options) {}

    // A video that cannot be made fails before the show runs; false then, said once.
    bool start_video_and_progress() {
        if (!options_.video.path.empty()) {
            video_ = std::make_unique<render::VideoRecorder>(options_.video);
            if (!video_->ok()) {
                report(video_->error());
                return false;
            }
        }
        if (!options_.quiet && isatty(STDERR_FILENO))
            progress_ = std::make_unique<render::ProgressLine>(stderr, options_.max_frames);
        return true;
    }

    // The run has reached the start of `frame`.
    void at_frame(const platform::Machine& machine, uint64_t frame) {
        last_frame_seen_ = frame;
        if (video_) video_->at_frame(machine, frame);
        if (progress_) progress_->at_frame(frame);
        capture_screens(machine, frame, frame);
    }

    // After the program has ended, the video keeps its last screen a while, as the window keeps
    // it until a key: emulated time runs on, the program no longer.
    void hold_last_screen(platform::Machine& machine) {
        if (video_)
            machine.idle(platform::EmuTime::frame_start(render::hold_frames(options_.video)), this);
    }
    void on_frame_start(platform::Machine& machine, uint64_t frame) override {
        at_frame(machine, frame);
    }
    bool key_may_come(platform::Machine&) override { return false; }

    // The run has ended: the video is finished.
    void at_end(const platform::Machine& machine) {
        if (video_ && !video_->finish(machine)) report(video_->error());
        progress_.reset();
        capture_screens(machine, std::nullopt, machine.frame());
    }

    // Reports the captures whose frame the run never reached; false when any failed.
    bool finish(uint64_t frames_run) {
        auto check = [&](const std::vector<render::Capture>& captures) {
            for (const render::Capture& capture : captures)
                if (capture.frame && *capture.frame > last_frame_seen_)
                    report("frame " + std::to_string(*capture.frame) + " for " + capture.path +
                           " was never reached (the run ended in frame " +
                           std::to_string(frames_run) + ")");
        };
        check(options_.text_captures);
        check(options_.picture_captures);
        return ok_;
    }

    void report(const std::string& message) {
        std::fprintf(stderr, "nightglow-render: %s\n", message.c_str());
        ok_ = false;
    }

  private:
    // The captures asked for `when` (a frame, or nullopt for the end), showing `shown_frame`.
    void capture_screens(const platform::Machine& machine, std::optional<uint64_t> when,
                         uint64_t shown_frame) {
        for (const render::Capture& capture : options_.text_captures) {
            if (capture.frame != when) continue;
            check(formats::write_output_file(
                capture.path, render::text_screen_json(machine, shown_frame), error_));
        }
        for (const render::Capture& capture : options_.picture_captures) {
            if (capture.frame != when) continue;
            machine.render_picture(picture_);
            check(formats::write_png(capture.path, machine.picture_width(),
                                     machine.picture_height(), picture_, error_));
        }
    }

    void check(bool written) {
        if (!written) report(error_);
    }

    const render::RenderOptions& options_;
    std::unique_ptr<render::VideoRecorder> video_;
    std::unique_ptr<render::ProgressLine> progress_;
    std::vector<uint8_t> picture_;
    std::string error_;
    uint64_t last_frame_seen_ = 0;
    bool ok_ = true;
};

std::string json_result(const headless::RunResult& result,
                        const std::optional<render::RecordingWindow>& tune_window, int tune) {
    std::string json =
        "{\"exit\":" + (result.exit_status ? std::to_string(*result.exit_status) : "null") +
        ",\"frames\":" + std::to_string(result.frames) +
        ",\"mode\":" + std::to_string(result.mode) +
        ",\"samples\":" + std::to_string(result.samples);
    if (tune_window)
        json += ",\"tune\":{\"number\":" + std::to_string(tune) +
                ",\"start\":" + std::to_string(tune_window->start) +
                ",\"loop\":" + std::to_string(tune_window->loop.value_or(0)) +
                ",\"end\":" + std::to_string(tune_window->end) + "}";
    return json + "}";
}

// Where the sound of a run goes; empty names are not written.
struct SoundFiles {
    std::string wav;
    std::string vgm;
    std::string dro;
    std::string regs;
};

struct RecordedRun {
    headless::RunResult result;
    std::optional<render::RecordingWindow> tune_window;
};

// Long enough for the longest tune to come round twice; a tune that never comes back to its
// start ends there.
constexpr uint64_t TUNE_FRAME_LIMIT = 70 * 60 * 30;

// The chip runs on a thread of its own, its samples going straight to the WAV, unless something
// takes the sound a frame at a time at the boundaries: the output stage or the video.
bool sound_by_frames(const render::RenderOptions& options) {
    return options.heard || options.wav_rate || !options.video.path.empty();
}

// The keys of a run and where it stops at the latest.
struct KeyScript {
    std::vector<headless::ScriptedKey> keys;
    std::optional<uint64_t> max_frames;
};

// One run of the show on `machine` and the sound files it writes: the whole run, or with a tune
// one pass of that tune. Failures go to the recorder.
class RunRecording {
  public:
    RunRecording(platform::Machine& machine, const render::RenderOptions& options,
                 std::optional<int> tune, const SoundFiles& files, render::SoundRecording& sound,
                 Recorder& recorder)
        : machine_(machine),
          options_(options),
          tune_(tune),
          files_(files),
          sound_(sound),
          recorder_(recorder),
          by_frames_(!files.wav.empty() && sound_by_frames(options)) {}

    // Nothing when an output cannot be opened (the show is not run then) or a file would be
    // longer than its format holds.
    std::optional<RecordedRun> record() {
        if (!open_wav() || !open_chip_music()) return std::nullopt;
        const KeyScript script = key_script();
        if (script.max_frames && !files_hold_run_of(*script.max_frames)) return std::nullopt;
        RecordedRun run;
        run.result = run_show(script);
        // Files past their format's limits are never finished, so never put in place.
        if (past_limits_) return std::nullopt;
        finish_listening();
        if (run.result.exit_status) recorder_.hold_last_screen(machine_);
        recorder_.at_end(machine_);
        const std::optional<render::RecordingWindow> window = recording_window(run.result);
        if (!window) return run;
        if (tune_) run.tune_window = window;
        write_sound_files(*window);
        return run;
    }

  private:
    KeyScript key_script() const {
        if (!tune_) return {options_.keys, options_.max_frames};
        // The menu takes the first key; the second waits for the main part, which loads the tune
        // before its first row.
        const uint8_t answer =
            platform::answer_of(options_.card.value_or(platform::Card::sound_blaster_16));
        return {{{0, answer}, {0, uint8_t('0' + *tune_)}},
                options_.max_frames.value_or(TUNE_FRAME_LIMIT)};
    }

    size_t tune_slot() const { return tune_ ? size_t(*tune_ - 1) : 0; }

    // Why a sound file cannot hold a run of `samples`; nothing while all can.
    std::optional<std::string> run_too_long(uint64_t samples) const {
        std::string error;
        if ((files_.wav.empty() || sound_.holds(samples, error)) &&
            (!chip_music_ || chip_music_->holds(samples, error)))
            return std::nullopt;
        return error;
    }

    // A run whose length is known in advance: one longer than a file holds is refused before
    // it starts, not after hours of it.
    bool files_hold_run_of(uint64_t frames) {
        const std::optional<std::string> too_long =
            run_too_long(platform::EmuTime::frame_start(frames).first_sample_at_or_after());
        if (!too_long) return true;
        recorder_.report(*too_long + ": the run would last " + std::to_string(frames) + " frames");
        return false;
    }

    // A run of unknown length stops at the frame where a file would be past its limits.
    void stop_when_too_long() {
        const std::optional<std::string> too_long = run_too_long(machine_.samples());
        if (!too_long) return;
        recorder_.report(*too_long);
        past_limits_ = true;
        machine_.stop();
    }

    bool open_wav() {
        if (files_.wav.empty()) return true;
        std::string error;
        if (sound_.open({files_.wav, options_.heard, options_.wav_rate, !tune_}, error))
            return true;
        recorder_.report(error);
        return false;
    }

    // A whole run's chip music is written as it goes; a tune's waits for its window.
    bool open_chip_music() {
        if (tune_ || (files_.regs.empty() && files_.vgm.empty() && files_.dro.empty())) return true;
        chip_music_.emplace();
        std::string error;
        if (chip_music_->open(files_.regs, files_.vgm, files_.dro, error)) return true;
        recorder_.report(error);
        return false;
    }

    // At each frame's start: the captures, the music, the sound taken by frames, the chip
    // music written so far, and the end of a tune's recording once it has come round to its
    // start.
    headless::RunResult run_show(const KeyScript& script) {
        const headless::RunResult result =
            headless::run_show(machine_, script.keys, script.max_frames,
                               [&](const platform::Machine& machine, uint64_t frame) {
                                   recorder_.at_frame(machine, frame);
                                   probe_.at_frame(machine);
                                   if (by_frames_) sound_.take_frame(machine);
                                   if (chip_music_) chip_music_->take(machine_);
                                   if (!past_limits_) stop_when_too_long();
                                   if (tune_ && probe_.pass_starts(tune_slot()).size() >= 2)
                                       machine_.stop();
                               });
        return result;
    }

    void finish_listening() {
        if (by_frames_) sound_.take_frame(machine_);
    }

    // The stretch the sound files hold: the whole run, or the tune's first pass; nothing when
    // the tune never came round.
    std::optional<render::RecordingWindow> recording_window(const headless::RunResult& result) {
        if (!tune_) return render::RecordingWindow{0, result.samples, std::nullopt};
        const std::vector<uint64_t> passes = probe_.pass_starts(tune_slot());
        if (passes.size() >= 2) return render::tune_window(passes[0], passes[1]);
        recorder_.report("tune " + std::to_string(*tune_) + " did not come round to its start in " +
                         std::to_string(result.frames) + " frames");
        return std::nullopt;
    }

    void write_sound_files(const render::RecordingWindow& window) {
        std::string error;
        auto save = [&](const std::string& path, const std::optional<std::string>& bytes) {
            if (!bytes || !formats::write_output_file(path, *bytes, error)) recorder_.report(error);
        };
        if (chip_music_ &&
            !chip_music_->finish(machine_, probe_.titles_played(), window.end, error))
            recorder_.report(error);
        const std::vector<platform::TimedWrite>& writes = machine_.register_log();
        if (!chip_music_ && !files_.regs.empty())
            save(files_.regs, formats::register_log_text(
                                  render::register_log_in(writes, window, machine_.card())));
        if (!chip_music_ && (!files_.vgm.empty() || !files_.dro.empty())) {
            const formats::ChipMusic music = render::chip_music_in(writes, window, machine_.card());
            const std::u16string track = tune_ ? probe_.title(tune_slot()) : probe_.titles_played();
            if (!files_.vgm.empty())
                save(files_.vgm, formats::vgm_of(music, sound::show_tag(track), error));
            if (!files_.dro.empty()) save(files_.dro, formats::dro_of(music, error));
        }
        if (!files_.wav.empty() && !sound_.finish(window, error)) recorder_.report(error);
    }

    platform::Machine& machine_;
    const render::RenderOptions& options_;
    const std::optional<int> tune_;
    const SoundFiles& files_;
    render::SoundRecording& sound_;
    Recorder& recorder_;
    const bool by_frames_;
    render::TuneProbe probe_;
    std::optional<render::ChipMusicRecording> chip_music_;
    bool past_limits_ = false;
};

platform::MachineConfig machine_config(const render::RenderOptions& options,
                                       const SoundFiles& files, render::SoundRecording& sound) {
    platform::MachineConfig config;
    config.exe_path = options.exe_path;
    config.faults = options.faults;
    config.card = options.card;
    config.run_chip = !files.wav.empty() || !options.video.path.empty();
    config.log_registers = !files.regs.empty() || !files.vgm.empty() || !files.dro.empty();
    if (!files.wav.empty() && !sound_by_frames(options)) config.sound_sink = &sound;
    return config;
}

// The files of one tune of --tunes DIR.
SoundFiles tune_files(const std::string& folder, int tune) {
    const std::string base =
        (std::filesystem::path(folder) / ("tune" + std::to_string(tune))).string();
    return {base + ".wav", base + ".vgm", "", ""};
}

// An output that would replace the program file or another output, said before the run.
std::optional<std::string> output_clash(const render::RenderOptions& options) {
    const formats::NamedFile inputs[] = {{"--exe", options.exe_path}};
    std::vector<formats::NamedFile> outputs;
    auto add = [&](const char* option, const std::string& path) {
        if (!path.empty()) outputs.push_back({option, path});
    };
    add("--wav", options.wav_path);
    add("--vgm", options.vgm_path);
    add("--dro", options.dro_path);
    add("--regs", options.regs_path);
    add("--video", options.video.path);
    for (const render::Capture& capture : options.text_captures) add("--text-at", capture.path);
    for (const render::Capture& capture : options.picture_captures) add("--png-at", capture.path);
    for (int tune = 1; !options.tunes_dir.empty() && tune <= render::TUNES; ++tune) {
        const SoundFiles files = tune_files(options.tunes_dir, tune);
        add("--tunes", files.wav);
        add("--tunes", files.vgm);
    }
    return formats::output_clash(inputs, outputs);
}

// --tunes DIR: each tune in a run of its own.
int record_tunes(const render::RenderOptions& options) {
    Recorder recorder(options);
    std::error_code error;
    std::filesystem::create_directories(options.tunes_dir, error);
    if (error) {
        recorder.report("cannot make the folder " + options.tunes_dir + ": " + error.message());
        return EXIT_OUTPUT_FAILED;
    }
    std::string json = "{\"tunes\":[";
    for (int tune = 1; tune <= render::TUNES; ++tune) {
        const SoundFiles files = tune_files(options.tunes_dir, tune);
        render::SoundRecording sound;
        platform::Machine machine(machine_config(options, files, sound));
        const std::optional<RecordedRun> run =
            RunRecording(machine, options, tune, files, sound, recorder).record();
        if (!run) return EXIT_OUTPUT_FAILED;
        json += (tune > 1 ? "," : "") + json_result(run->result, run->tune_window, tune);
    }
    std::printf("%s]}\n", json.c_str());
    return recorder.finish(0) ? 0 : EXIT_OUTPUT_FAILED;
}

// The program would only say, by its exit status in the JSON line, that it cannot open its own
// file: a run that can show nothing says why and fails first.
bool program_file_opens(const render::RenderOptions& options) {
    if (options.faults.fail_open) return true;
    // Without waiting: a FIFO opens at once, and what it holds is the program's to judge.
    const int file = open(options.exe_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file >= 0) {
        close(file);
        return true;
    }
    std::fprintf(stderr,
                 "nightglow-render: cannot open the program file %s (%s): run in the folder that "
                 "holds nightgl.exe, or name it with --exe PATH\n",
                 options.exe_path.c_str(), std::strerror(errno));
    return false;
}

// --replay TRACE: the keys of the live run at their frames, and its length unless --frames
// gives another; false once said why not.
bool take_replay(render::RenderOptions& options) {
    std::string error;
    const std::optional<std::string> text =
        formats::read_input_text(options.replay_path, error, TRACE_LIMIT);
    if (!text) {
        std::fprintf(stderr, "nightglow-render: %s\n", error.c_str());
        return false;
    }
    std::istringstream lines(*text);
    const headless::LiveTrace trace = headless::read_live_trace(lines);
    if (trace.sound.empty() && trace.shown.empty()) {
        std::fprintf(stderr, "nightglow-render: %s holds no frames of a live run's trace\n",
                     options.replay_path.c_str());
        return false;
    }
    options.keys = trace.key_script();
    if (!options.max_frames) options.max_frames = trace.last_frame();
    return true;
}

// A run that ends waiting for a key it is never given has shown little: it says so.
void explain_stop_for_a_key(const render::RenderOptions& options,
                            const headless::RunResult& result) {
    const bool stopped_for_a_key = !result.exit_status && !options.tune &&
                                   (!options.max_frames || result.frames < *options.max_frames);
    if (!stopped_for_a_key) return;
    if (options.keys.empty())
        std::fprintf(stderr,
                     "nightglow-render: no --keys: the run stopped in frame %llu at the sound "
                     "menu, which waits for a key (--keys 0:4 answers it)\n",
                     (unsigned long long)result.frames);
    else
        std::fprintf(stderr,
                     "nightglow-render: the run stopped in frame %llu, where the program waits "
                     "for a key that --keys does not give\n",
                     (unsigned long long)result.frames);
}

int render_show(int argc, char** argv) {
    const render::ParsedOptions parsed =
        render::parse_render_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "nightglow-render: %s\nTry 'nightglow-render --help'.\n",
                     parsed.error.c_str());
        return render::EXIT_USAGE;
    }
    render::RenderOptions options = parsed.options;
    if (options.help) {
        std::fputs(render::render_usage().c_str(), stdout);
        return 0;
    }
    if (const std::optional<std::string> clash = output_clash(options)) {
        std::fprintf(stderr, "nightglow-render: %s\n", clash->c_str());
        return EXIT_OUTPUT_FAILED;
    }
    if (!options.replay_path.empty() && !take_replay(options)) return EXIT_OUTPUT_FAILED;
    if (!program_file_opens(options)) return EXIT_NO_PROGRAM_FILE;
    if (!options.tunes_dir.empty()) return record_tunes(options);

    const SoundFiles files{options.wav_path, options.vgm_path, options.dro_path, options.regs_path};
    render::SoundRecording sound;
    platform::Machine machine(machine_config(options, files, sound));
    Recorder recorder(options);
    if (!recorder.start_video_and_progress()) return EXIT_OUTPUT_FAILED;
    const std::optional<RecordedRun> recorded =
        RunRecording(machine, options, options.tune, files, sound, recorder).record();
    if (!recorded) return EXIT_OUTPUT_FAILED;
    const RecordedRun& run = *recorded;
    const bool ok = recorder.finish(run.result.frames);
    explain_stop_for_a_key(options, run.result);

    if (options.print_text)
        std::fputs(platform::text_screen_for_terminal(machine.text_memory(), false).c_str(),
                   stdout);
    std::printf("%s\n", json_result(run.result, run.tune_window, options.tune.value_or(0)).c_str());
    return ok ? 0 : EXIT_OUTPUT_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
    if (asks_for_version(argc, argv)) return print_version("nightglow-render");
    formats::start_tool("nightglow-render");
    // A run that fails in any way leaves every older file as it was.
    formats::hold_commits();
    return formats::publish_held_files(
        "nightglow-render",
        formats::finish_standard_output("nightglow-render", render_show(argc, argv)));
}
