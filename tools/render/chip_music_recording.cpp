#include "render/chip_music_recording.h"

#include "frontends/sound/show_recording.h"

namespace render {

bool ChipMusicRecording::open(const std::string& regs, const std::string& vgm,
                              const std::string& dro, std::string& error) {
    auto open_file = [&](const std::string& path, std::unique_ptr<formats::OutputFile>& file) {
        if (path.empty() || !error.empty()) return;
        file = std::make_unique<formats::OutputFile>(path);
        if (!file->ok()) error = file->error();
    };
    open_file(regs, regs_file_);
    open_file(vgm, vgm_file_);
    open_file(dro, dro_file_);
    return error.empty();
}

void ChipMusicRecording::start_writers(std::optional<platform::Card> card) {
    started_ = true;
    if (regs_file_) regs_.emplace(card);
    if (vgm_file_) vgm_.emplace(formats::fm_chip_of(card), formats::Gd3Tag{});
    if (dro_file_) dro_.emplace(formats::fm_chip_of(card));
}

// A write stamped with the boundary's own sample belongs to the next frame and waits for it.
void ChipMusicRecording::take_writes(platform::Machine& machine, uint64_t before) {
    const std::vector<platform::TimedWrite>& log = machine.register_log();
    size_t taken = 0;
    for (; taken < log.size() && log[taken].time < before; ++taken) {
        const platform::TimedWrite& write = log[taken];
        if (regs_) regs_->write(write);
        if (vgm_) vgm_->write(write.time, write.bank, write.reg, write.value);
        if (dro_) dro_->write(write.time, write.bank, write.reg, write.value);
    }
    machine.forget_register_writes(taken);
}

void ChipMusicRecording::take(platform::Machine& machine) {
    if (!started_ && machine.card()) start_writers(machine.card());
    if (started_) take_writes(machine, machine.samples());
}

bool ChipMusicRecording::holds(uint64_t samples, std::string& error) const {
    const bool vgm_holds = vgm_ ? vgm_->holds(samples) : formats::vgm_holds_length(samples);
    const bool dro_holds = dro_ ? dro_->holds(samples) : formats::dro_holds_length(samples);
    if (vgm_file_ && !vgm_holds)
        error = formats::VGM_TOO_LONG;
    else if (dro_file_ && !dro_holds)
        error = formats::DRO_TOO_LONG;
    else
        return true;
    return false;
}

bool ChipMusicRecording::write_out(
    formats::OutputFile& file,
    const std::function<bool(const std::function<void(std::string_view)>&, std::string&)>& body,
    std::string& error) {
    if (!body([&](std::string_view bytes) { file.write(bytes); }, error)) return false;
    if (file.commit()) return true;
    error = file.error();
    return false;
}

bool ChipMusicRecording::finish(platform::Machine& machine, const std::u16string& track,
                                uint64_t samples, std::string& error) {
    if (!started_) start_writers(machine.card());
    take_writes(machine, samples);
    if (vgm_) vgm_->set_tag(sound::show_tag(track));
    bool ok = true;
    if (regs_)
        ok = write_out(
            *regs_file_,
            [&](const auto& take, std::string& why) { return regs_->finish(samples, take, why); },
            error);
    if (ok && vgm_)
        ok = write_out(
            *vgm_file_,
            [&](const auto& take, std::string& why) { return vgm_->finish(samples, take, why); },
            error);
    if (ok && dro_)
        ok = write_out(
            *dro_file_,
            [&](const auto& take, std::string& why) { return dro_->finish(samples, take, why); },
            error);
    return ok;
}

}  // namespace render
