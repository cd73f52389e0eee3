#include "render/sound_recording.h"

#include "formats/wav_file.h"
#include "platform/emu_time.h"
#include "platform/opl3/opl3.h"

namespace render {

bool SoundRecording::open(const SoundSettings& settings, std::string& error) {
    heard_ = settings.heard || settings.rate;
    whole_run_ = settings.whole_run;
    rate_ = settings.rate;
    if (settings.rate) {
        resampler_ = sound::Resampler::make(*settings.rate, error);
        if (!resampler_) {
            error = "cannot resample: " + error;
            return false;
        }
    }
    return wav_.open_until_closed(
        settings.path, settings.rate ? uint32_t(*settings.rate) : opl3::NATIVE_SAMPLE_RATE, error);
}

void SoundRecording::take_frame(const platform::Machine& machine) {
    take(machine.card(), machine.frame_audio());
}

void SoundRecording::take(std::span<const int16_t> chip_samples) {
    take(std::nullopt, chip_samples);
}

void SoundRecording::take(std::optional<platform::Card> card,
                          std::span<const int16_t> chip_samples) {
    std::span<const int16_t> samples = chip_samples;
    if (heard_) {
        piece_.clear();
        stage_.take_frame(card, chip_samples, piece_);
        samples = piece_;
    }
    if (whole_run_)
        write_out(samples);
    else
        kept_.insert(kept_.end(), samples.begin(), samples.end());
}

bool SoundRecording::holds(uint64_t chip_samples, std::string& error) const {
    // At another rate, as many frames as the chip's samples last.
    const uint64_t frames =
        rate_ ? uint64_t(platform::Ticks(chip_samples) * uint64_t(*rate_) *
                         platform::CHIP_CYCLES_PER_SAMPLE / platform::CHIP_CLOCK_HZ)
              : chip_samples;
    if (frames <= formats::MAX_WAV_FRAMES) return true;
    error = formats::wav_too_long(frames);
    return false;
}

void SoundRecording::write_out(std::span<const int16_t> samples) {
    if (resampler_) {
        converted_.clear();
        resampler_->convert(samples.data(), samples.size() / sound::STEREO, converted_);
        samples = converted_;
    }
    wav_.write(samples.data(), samples.size() / sound::STEREO);
}

bool SoundRecording::finish(const RecordingWindow& window, std::string& error) {
    if (!whole_run_) write_out(sound_in(kept_, window));
    if (resampler_) {
        converted_.clear();
        resampler_->drain(converted_);
        wav_.write(converted_.data(), converted_.size() / sound::STEREO);
    }
    return wav_.close(error);
}

}  // namespace render
