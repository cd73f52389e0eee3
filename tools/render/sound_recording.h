#pragma once
// The WAV of a run, written as the run goes, a frame at a time: the chip's samples, through the
// card's output stage when the listener's sound is wanted, and through the live sound's
// resampler for another rate. So a run of any length needs little memory. A recording of a
// stretch that is known only at the end (a tune's pass) keeps its sound until then.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontends/sound/heard_sound.h"
#include "frontends/sound/resampler.h"
#include "platform/machine.h"
#include "platform/types.h"
#include "playback/wav_writer.h"
#include "render/recordings.h"

namespace render {

struct SoundSettings {
    std::string path;
    bool heard = false;       // through the card's output stage
    std::optional<int> rate;  // resampled to this rate (and heard)
    bool whole_run = true;    // false: the window comes at the end
};

class SoundRecording : public platform::SoundSink {
  public:
    // Opens the file; false with `error` set when it cannot be.
    bool open(const SoundSettings& settings, std::string& error);
    // The run's next chip samples: for what is heard, those of the frame that just ended
    // (Machine::frame_audio()), heard through the output stage of the machine's card then; else
    // any piece, on any one thread (the chip's, as a sink).
    void take_frame(const platform::Machine& machine);
    void take(std::span<const int16_t> chip_samples) override;
    // Whether the WAV holds a run `chip_samples` long, at the file's rate: false with the
    // format's message in `error` past it (a known length is checked before the run).
    bool holds(uint64_t chip_samples, std::string& error) const;
    // Writes what is left of `window` and puts the file in place; false with `error` set.
    bool finish(const RecordingWindow& window, std::string& error);

  private:
    void write_out(std::span<const int16_t> samples);

    void take(std::optional<platform::Card> card, std::span<const int16_t> chip_samples);

    bool heard_ = false;
    bool whole_run_ = true;
    std::optional<int> rate_;
    sound::HeardSound stage_;
    std::unique_ptr<sound::Resampler> resampler_;
    playback::WavWriter wav_;
    std::vector<int16_t> piece_;      // the frame as heard
    std::vector<int16_t> converted_;  // the frame at the file's rate
    std::vector<int16_t> kept_;       // the run's sound, until its window is known
};

}  // namespace render
