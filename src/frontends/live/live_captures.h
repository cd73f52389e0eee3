#pragma once
// What the live window records at the viewer's keys: screenshots (Ctrl+F5), the sound as heard
// (Ctrl+F6) and the chip music (Ctrl+F7). Files go to captures/ in the current folder (or the
// folder NIGHTGLOW_CAPTURE_DIR names), numbered, never over an older file. Recordings start
// and stop at frame boundaries, so a headless run of the same keys makes the same files.
//
// The WAV holds what went to the sound device: the heard sound at the device's rate, the exact
// samples the listener heard, not a second conversion of them.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "formats/dro_file.h"
#include "formats/vgm_file.h"
#include "frontends/live/live_trace.h"
#include "frontends/live/sdl_keyboard.h"
#include "frontends/sound/tunes_heard.h"
#include "platform/machine.h"
#include "playback/wav_writer.h"

namespace live {

inline constexpr const char* CAPTURE_DIR_VARIABLE = "NIGHTGLOW_CAPTURE_DIR";
inline constexpr const char* DEFAULT_CAPTURE_DIR = "captures";

// The number of a capture file of ours ("nightglow-0012.wav" is 12, "nightglow-10000.png"
// 10000); 0 for the name of any other file. A new capture takes the next number past them all.
unsigned capture_number(const std::string& file_name);

// A capture key as the window saw it, with the size its picture has on screen.
struct CaptureRequest {
    CaptureKey key;
    int shown_width;
    int shown_height;
};

class LiveCaptures {
  public:
    // `device_rate` 0: no sound device, so no sound to record. `trace` may be null. `titles`
    // are the tunes' as the program's file holds them, for the chip music's tag.
    LiveCaptures(std::filesystem::path folder, int device_rate, Trace* trace,
                 sound::SongTitles titles);
    ~LiveCaptures();  // waits for the screenshots being written
    LiveCaptures(const LiveCaptures&) = delete;
    LiveCaptures& operator=(const LiveCaptures&) = delete;

    // NIGHTGLOW_CAPTURE_DIR, else captures/ in the current folder; absolute.
    static std::filesystem::path folder_from_environment();

    // The emulation thread, at each frame boundary once the ended frame's sound has gone to
    // the device (`device_sound`, at the device's rate): the frame's sound and register writes
    // go to the recordings running, then the requests are served.
    void at_frame(platform::Machine& machine, uint64_t frame, std::span<const int16_t> device_sound,
                  std::span<const CaptureRequest> requests);
    // A keystroke the program is given, as it goes into the keyboard buffer.
    void key_given(uint8_t character, uint8_t scan);
    // After the run: the recordings still running stop and are saved.
    void finish(platform::Machine& machine);

    // What was said since the last call, for the window's title (any thread).
    std::vector<std::string> take_notices();

  private:
    struct SoundRecording {
        std::filesystem::path path;
        playback::WavWriter wav;
    };
    struct ChipRecording {
        std::filesystem::path vgm_path;
        std::filesystem::path dro_path;
        uint64_t start_sample;
        formats::VgmWriter vgm;
        formats::DroWriter dro;
    };

    void take_writes(platform::Machine& machine);
    void screenshot(const platform::Machine& machine, uint64_t frame,
                    const CaptureRequest& request);
    void toggle_sound(uint64_t frame);
    void toggle_chip_music(const platform::Machine& machine, uint64_t frame);
    // `full` says, after the file's name, that the recording stopped for its format's limits.
    void stop_sound(uint64_t frame, std::string_view full = "");
    bool chip_music_holds_next_frame(const platform::Machine& machine) const;
    void stop_chip_music(const platform::Machine& machine, uint64_t frame,
                         std::string_view full = "");
    // A number no capture in the folder has yet, the folder made if need be.
    std::optional<std::filesystem::path> next_base(std::string& error);
    void say(const std::string& text);

    std::filesystem::path folder_;
    int device_rate_;
    Trace* trace_;
    unsigned last_number_ = 0;
    sound::TunesHeard tunes_;
    std::optional<SoundRecording> sound_;
    std::optional<ChipRecording> chip_music_;
    std::vector<std::thread> writers_;  // screenshots on their way to the disk

    std::mutex mutex_;  // guards notices_; say() is called from the writers too
    std::vector<std::string> notices_;
};

}  // namespace live
