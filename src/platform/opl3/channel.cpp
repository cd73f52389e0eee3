// The connections: two-operator FM and additive, the four four-operator ones, and the drums,
// each run over a block of samples once the slots' generators have run.
#include <algorithm>
#include <bit>

#include "platform/opl3/opl3.h"

namespace opl3 {

namespace {

// The snare reads its noise through another combination of the generator's bits than the
// hi-hat's bit 0, as the reference chip's snare shows.
constexpr uint32_t SNARE_NOISE_TAPS = 0xFFF5B;
constexpr int FEEDBACK_SHIFT_BASE = 9;
// The drums' fixed phases: the hi-hat's two levels, the cymbal's quarter.
constexpr uint32_t HI_HAT_PHASE_HIGH = 0xD0;
constexpr uint32_t HI_HAT_PHASE_LOW = 0x34;
constexpr uint32_t CYMBAL_PHASE = 0x80;
constexpr int SIGN_SHIFT = 9;    // phase bit 9: the second half-wave
constexpr int MIRROR_SHIFT = 8;  // phase bit 8: the mirrored quarter

// Whether two slots' outputs reach both sides in the same sample.
bool latched_alike(int a, int b) {
    return (a < LEFT_LATCH_SLOT) == (b < LEFT_LATCH_SLOT) &&
           (a < RIGHT_LATCH_SLOT) == (b < RIGHT_LATCH_SLOT);
}

// A slot through a block: its phase, sample by sample, and its operator's output.
class Voice {
  public:
    explicit Voice(Slot& slot)
        : slot_(slot),
          attenuation_(slot.run_attenuation.data()),
          wave_(WAVE_TABLE[slot.waveform].data()),
          increment_(slot.increment),
          phase_(slot.run_first_phase),
          output_(slot.output),
          previous_output_(slot.previous_output) {}
    ~Voice() {
        slot_.output = output_;
        slot_.previous_output = previous_output_;
    }
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    uint32_t phase() const { return phase_ >> PHASE_OUTPUT_SHIFT; }

    int32_t operate(int i, uint32_t phase_input) {
        previous_output_ = output_;
        output_ = operator_output(wave_[phase_input & PHASE_MASK], attenuation_[i]);
        return output_;
    }
    int32_t operate(int i) { return operate(i, phase()); }
    int32_t operate_modulated(int i, int32_t modulation) {
        return operate(i, phase() + static_cast<uint32_t>(modulation));
    }

    // The modulator hears the sum of its last two outputs, scaled by a feedback of 1 to 7.
    int32_t operate_with_feedback(int i, uint8_t feedback) {
        return operate_modulated(i,
                                 (output_ + previous_output_) >> (FEEDBACK_SHIFT_BASE - feedback));
    }

    // Sample 1's phase follows a possible restart; after that one increment a sample.
    void next_after_first() { phase_ = slot_.run_second_phase; }
    void next() { phase_ = (phase_ + increment_) & PHASE_ACCUMULATOR_MASK; }

  private:
    Slot& slot_;
    const uint16_t* attenuation_;
    const uint16_t* wave_;
    uint32_t increment_;
    uint32_t phase_;
    int32_t output_;
    int32_t previous_output_;
};

template <typename... Voices>
[[gnu::always_inline]] inline void next_after_first(Voices&... voices) {
    (voices.next_after_first(), ...);
}

template <typename... Voices>
[[gnu::always_inline]] inline void next(Voices&... voices) {
    (voices.next(), ...);
}

// Runs `one_sample(i)` over the block, moving the voices on after each sample; a frozen voice runs
// two samples (to settle its feedback history) and repeats the last. `one_sample` may also write a
// second part of the output to `second` (null when there is none). False when the voices gave
// nothing but zeros.
template <typename OneSample, typename AfterFirst, typename AfterEach>
[[gnu::always_inline]] inline bool run_samples(const Block& block, bool is_frozen,
                                               int32_t* __restrict out, int32_t* __restrict second,
                                               OneSample one_sample, AfterFirst after_first,
                                               AfterEach after_each) {
    const int computed = is_frozen ? std::min(block.length, 2) : block.length;
    out[0] = one_sample(0);
    after_first();
    for (int i = 1; i < computed; ++i) {
        out[i] = one_sample(i);
        after_each();
    }
    if (!is_frozen) return true;
    const int32_t last = out[computed - 1];
    const int32_t second_last = second ? second[computed - 1] : 0;
    if (last == 0 && out[0] == 0 && second_last == 0 && (!second || second[0] == 0)) return false;
    std::fill(out + computed, out + block.length, last);
    if (second) std::fill(second + computed, second + block.length, second_last);
    return true;
}

template <PairOutput kOutput, bool kFeedback>
bool run_pair_samples(const Block& block, bool is_frozen, int32_t* out, int32_t* modulator_out,
                      Voice& modulator, Voice& carrier, uint8_t feedback) {
    return run_samples(
        block, is_frozen, out, modulator_out,
        [&](int i) __attribute__((always_inline)) {
            const int32_t mod =
                kFeedback ? modulator.operate_with_feedback(i, feedback) : modulator.operate(i);
            if (kOutput == PairOutput::Fm) return carrier.operate_modulated(i, mod);
            const int32_t car = carrier.operate(i);
            if (kOutput == PairOutput::CarrierAlone) return car;
            if (modulator_out == nullptr) return mod + car;
            modulator_out[i] = mod;
            return car;
        },
        [&] { next_after_first(modulator, carrier); }, [&] { next(modulator, carrier); });
}

template <PairOutput kOutput>
bool run_pair_samples(const Block& block, bool is_frozen, int32_t* out, int32_t* modulator_out,
                      Voice& modulator, Voice& carrier, uint8_t feedback) {
    return feedback ? run_pair_samples<kOutput, true>(block, is_frozen, out, modulator_out,
                                                      modulator, carrier, feedback)
                    : run_pair_samples<kOutput, false>(block, is_frozen, out, modulator_out,
                                                       modulator, carrier, 0);
}

}  // namespace

// Both slots asleep; a pair found awake runs, which may wake a sleeping slot (a carrier's phase
// moved by its modulator), so both must be looked at again after it.
bool Chip::pair_asleep(const Channel& channel) {
    if (slot_asleep(channel.modulator) && slot_asleep(channel.carrier)) return true;
    asleep_slots_ &= ~(slot_bit(channel.modulator) | slot_bit(channel.carrier));
    return false;
}

bool Chip::slot_asleep(int slot) {
    if (asleep_slots_ & slot_bit(slot)) return true;
    if (!slots_[slot].asleep()) return false;
    asleep_slots_ |= slot_bit(slot);
    return true;
}

// The bass drum is a two-operator voice; with the additive connection only its carrier sounds.
bool Chip::run_bass_drum(const Channel& channel, const Block& block, int32_t* out) {
    return run_pair(channel, block, out, nullptr,
                    channel.connection ? PairOutput::CarrierAlone : PairOutput::Fm);
}

bool Chip::run_pair(const Channel& channel, const Block& block, int32_t* out,
                    int32_t* modulator_out, PairOutput output) {
    Slot& modulator_slot = slots_[channel.modulator];
    Slot& carrier_slot = slots_[channel.carrier];
    // A silent modulator adds nothing to the carrier's phase, so both give 0 again.
    if (pair_asleep(channel)) return false;
    const bool is_frozen =
        modulator_slot.run_generators(block) & carrier_slot.run_generators(block) &&
        channel.feedback == 0;
    return run_pair_voices(channel, block, is_frozen, out, modulator_out, output);
}

bool Chip::run_pair_voices(const Channel& channel, const Block& block, bool is_frozen, int32_t* out,
                           int32_t* modulator_out, PairOutput output) {
    Voice modulator(slots_[channel.modulator]);
    Voice carrier(slots_[channel.carrier]);
    switch (output) {
        case PairOutput::Fm:
            return run_pair_samples<PairOutput::Fm>(block, is_frozen, out, modulator_out, modulator,
                                                    carrier, channel.feedback);
        case PairOutput::Additive:
            return run_pair_samples<PairOutput::Additive>(block, is_frozen, out, modulator_out,
                                                          modulator, carrier, channel.feedback);
        case PairOutput::CarrierAlone:
            return run_pair_samples<PairOutput::CarrierAlone>(block, is_frozen, out, modulator_out,
                                                              modulator, carrier, channel.feedback);
    }
    return false;
}

// A two-operator channel: nothing while both slots sleep; a frozen pair at once; any other
// waits in a lane for the block's other pairs.
void Chip::run_two_op(int channel_index, const Block& block) {
    const Channel& channel = channels_[channel_index];
    Slot& modulator = slots_[channel.modulator];
    Slot& carrier = slots_[channel.carrier];
    if (pair_asleep(channel)) return;
    const bool is_frozen =
        modulator.run_generators(block) & carrier.run_generators(block) && channel.feedback == 0;
    // An additive pair's operators reach the sums at their own slots when a latch falls between.
    const bool split = channel.connection && !latched_alike(channel.modulator, channel.carrier);
    const int lane_index = lane_count_;
    int32_t* out = lane_out_[lane_index].data();
    int32_t* modulator_out = lane_modulator_out_[lane_index].data();
    if (is_frozen) {
        const PairOutput output = channel.connection ? PairOutput::Additive : PairOutput::Fm;
        if (run_pair_voices(channel, block, true, out, split ? modulator_out : nullptr, output)) {
            mix_two_op(channel_index, out, split ? modulator_out : nullptr, block.length);
        }
        return;
    }
    const int feedback = channel.feedback;
    lanes_[lane_index] = PairLane{
        .modulator_wave = WAVE_TABLE[modulator.waveform].data(),
        .carrier_wave = WAVE_TABLE[carrier.waveform].data(),
        .modulator_attenuation = modulator.run_attenuation.data(),
        .carrier_attenuation = carrier.run_attenuation.data(),
        .modulator_phase = modulator.run_first_phase,
        .carrier_phase = carrier.run_first_phase,
        .modulator_second_phase = modulator.run_second_phase,
        .carrier_second_phase = carrier.run_second_phase,
        .modulator_increment = modulator.increment,
        .carrier_increment = carrier.increment,
        .modulator_output = modulator.output,
        .modulator_previous = modulator.previous_output,
        .carrier_output = carrier.output,
        .carrier_previous = carrier.previous_output,
        .feedback_shift = FEEDBACK_SHIFT_BASE - feedback,
        .feedback = feedback != 0,
        .additive = channel.connection != 0,
        .sum_mask = channel.connection && !split ? -1 : 0,
        .out = out,
        .modulator_out = modulator_out,
        .modulator_apart = split,
    };
    lane_channels_[lane_index] = static_cast<uint8_t>(channel_index);
    ++lane_count_;
}

// Pairs with feedback run together, and those without.
void Chip::run_lanes(int length) {
    std::array<PairLane*, CHANNELS> by_kind{};
    int sorted = 0;
    for (const bool feedback : {false, true}) {
        const int first = sorted;
        for (int lane = 0; lane < lane_count_; ++lane) {
            if (lanes_[lane].feedback == feedback) by_kind[sorted++] = &lanes_[lane];
        }
        for (int at = first; at < sorted; at += MAX_LANES) {
            run_pair_lanes(&by_kind[at], std::min(MAX_LANES, sorted - at), length);
        }
    }
    for (int lane_index = 0; lane_index < lane_count_; ++lane_index) {
        const PairLane& lane = lanes_[lane_index];
        const int channel_index = lane_channels_[lane_index];
        const Channel& channel = channels_[channel_index];
        Slot& modulator = slots_[channel.modulator];
        Slot& carrier = slots_[channel.carrier];
        modulator.output = lane.modulator_output;
        modulator.previous_output = lane.modulator_previous;
        carrier.output = lane.carrier_output;
        carrier.previous_output = lane.carrier_previous;
        mix_two_op(channel_index, lane.out, lane.modulator_apart ? lane.modulator_out : nullptr,
                   length);
    }
    lane_count_ = 0;
}

void Chip::mix_two_op(int channel_index, const int32_t* out, const int32_t* modulator_out,
                      int length) {
    const Channel& channel = channels_[channel_index];
    mix(channel_index, channel.carrier, out, length);
    if (modulator_out) mix(channel_index, channel.modulator, modulator_out, length);
}

// In the voice: 1 -> 2 -> 3 -> 4 (both connections 0), (1 -> 2) + (3 -> 4) (first 0, second 1),
// 1 + (2 -> 3 -> 4) (first 1, second 0), 1 + (2 -> 3) + 4 (both 1). A first half beside a second
// channel outside the voice still sends op2 on to op3, which does not listen: op2 is lost.
FourOpRouting four_op_routing(const Channel& first, const Channel& second) {
    const bool c1 = first.connection;
    const bool c2 = second.connection;
    const bool split = !c1 && c2;  // (1 -> 2) + (3 -> 4)
    const bool in_voice = second.in_voice;
    return FourOpRouting{
        .op2_modulated = !c1,
        .op3_modulated = in_voice && !split,
        .op3_feedback = !in_voice,
        .op4_modulated = in_voice ? !(c1 && c2) : !c2,
        .op1_out = c1,
        .op2_out = first.in_voice ? in_voice && split : true,
        .op3_out = in_voice ? c1 && c2 : c2,
    };
}

// `out` is what sounds through the second channel's output bits, `first_out` what sounds through
// the first's (nothing while the first channel is in the voice).
bool Chip::run_four_op(const Channel& first, const Channel& second, const Block& block,
                       int32_t* out, int32_t* first_out) {
    const FourOpRouting routing = four_op_routing(first, second);
    bool is_frozen = first.feedback == 0 && (!routing.op3_feedback || second.feedback == 0);
    for (const uint8_t slot : {first.modulator, first.carrier, second.modulator, second.carrier}) {
        is_frozen &= slots_[slot].run_generators(block);
    }
    Voice op1(slots_[first.modulator]);
    Voice op2(slots_[first.carrier]);
    Voice op3(slots_[second.modulator]);
    Voice op4(slots_[second.carrier]);
    const uint8_t feedback = first.feedback;
    const uint8_t second_feedback = routing.op3_feedback ? second.feedback : 0;
    const bool first_apart = !first.in_voice;
    return run_samples(
        block, is_frozen, out, first_apart ? first_out : nullptr,
        [&](int i) {
            const int32_t out1 = feedback ? op1.operate_with_feedback(i, feedback) : op1.operate(i);
            const int32_t out2 =
                routing.op2_modulated ? op2.operate_modulated(i, out1) : op2.operate(i);
            const int32_t out3 = second_feedback ? op3.operate_with_feedback(i, second_feedback)
                                 : routing.op3_modulated ? op3.operate_modulated(i, out2)
                                                         : op3.operate(i);
            const int32_t out4 =
                routing.op4_modulated ? op4.operate_modulated(i, out3) : op4.operate(i);
            const int32_t first_sum = (routing.op1_out ? out1 : 0) + (routing.op2_out ? out2 : 0);
            const int32_t second_sum = (routing.op3_out ? out3 : 0) + out4;
            if (first_apart) {
                first_out[i] = first_sum;
                return second_sum;
            }
            return first_sum + second_sum;
        },
        [&] { next_after_first(op1, op2, op3, op4); }, [&] { next(op1, op2, op3, op4); });
}

// Hi-hat and cymbal take their phase from bits of the hi-hat and cymbal slots' phases; the hi-hat
// comes first in the slot cycle and so sees the cymbal's phase of the previous sample, from a
// latch that only rhythm mode loads.
uint32_t Chip::rhythm_phase_bit(uint32_t hi_hat, uint32_t cymbal) {
    const uint32_t bit = ((hi_hat >> 2) ^ (hi_hat >> 7)) | ((hi_hat >> 3) ^ (cymbal >> 5)) |
                         ((cymbal >> 3) ^ (cymbal >> 5));
    return bit & 1;
}

void Chip::run_drum_pairs(const Block& block, RhythmOutputs& out) {
    uint32_t cymbal_before = cymbal_phase_latch_;
    for (const int slot : {HI_HAT_SLOT, TOM_SLOT, SNARE_SLOT, CYMBAL_SLOT}) {
        slots_[slot].run_generators(block);
    }
    Voice hi_hat(slots_[HI_HAT_SLOT]);
    Voice tom(slots_[TOM_SLOT]);
    Voice snare(slots_[SNARE_SLOT]);
    Voice cymbal(slots_[CYMBAL_SLOT]);
    for (int i = 0; i < block.length; ++i) {
        const uint32_t noise = block.noise[i];
        const uint32_t hi_hat_bit = rhythm_phase_bit(hi_hat.phase(), cymbal_before);
        const uint32_t hi_hat_phase =
            (hi_hat_bit << SIGN_SHIFT) |
            ((hi_hat_bit ^ (noise & 1)) ? HI_HAT_PHASE_HIGH : HI_HAT_PHASE_LOW);
        const uint32_t snare_bit = (hi_hat.phase() >> MIRROR_SHIFT) & 1;
        const uint32_t snare_noise = std::popcount(noise & SNARE_NOISE_TAPS) & 1;
        const uint32_t snare_phase =
            (snare_bit << SIGN_SHIFT) | ((snare_bit ^ snare_noise) << MIRROR_SHIFT);
        const uint32_t cymbal_phase =
            (rhythm_phase_bit(hi_hat.phase(), cymbal.phase()) << SIGN_SHIFT) | CYMBAL_PHASE;
        out.hi_hat_snare_early[i] = hi_hat.operate(i, hi_hat_phase);
        out.tom_cymbal_early[i] = tom.operate(i);
        out.hi_hat_snare_late[i] = snare.operate(i, snare_phase);
        out.tom_cymbal_late[i] = cymbal.operate(i, cymbal_phase);
        cymbal_before = cymbal.phase();
        cymbal_phase_latch_ = cymbal_before;
        if (i == 0) {
            next_after_first(hi_hat, tom, snare, cymbal);
        } else {
            next(hi_hat, tom, snare, cymbal);
        }
    }
}

}  // namespace opl3
