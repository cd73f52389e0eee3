#include "platform/opl3/pair_lanes.h"

#include <algorithm>
#include <utility>

#include "platform/opl3/channel.h"
#include "platform/opl3/operator.h"

namespace opl3 {

namespace {

// The phase input of each sample: the first, then the second (which follows a possible restart),
// then one increment a sample.
void phase_inputs(const PairLane& lane, int length, uint32_t* input) {
    input[0] = lane.modulator_phase >> PHASE_OUTPUT_SHIFT;
    // Masked only where it is read: wrapping at 32 bits leaves the accumulator's 19 bits as its
    // own wrapping would.
    uint32_t phase = lane.modulator_second_phase;
    const uint32_t increment = lane.modulator_increment;
    for (int i = 1; i < length; ++i) {
        input[i] = (phase & PHASE_ACCUMULATOR_MASK) >> PHASE_OUTPUT_SHIFT;
        phase += increment;
    }
}

// The modulators of `N` lanes side by side; each writes its outputs to its `modulator_out`. The
// phases and attenuations are worked out beforehand, so that the sample loop holds little more
// than the feedback histories and keeps them in registers.
template <int N, bool kFeedback>
void run_modulators(PairLane* const* lanes, int length) {
    uint32_t input[N][BLOCK_SAMPLES];
    uint32_t level[N][BLOCK_SAMPLES];  // the attenuation as the exponent table's offset
    int32_t result[N][BLOCK_SAMPLES];
    const uint16_t* wave[N];
    int32_t output[N];
    int32_t previous[N];
    int feedback_shift[N];
    for (int k = 0; k < N; ++k) {
        const PairLane& lane = *lanes[k];
        phase_inputs(lane, length, input[k]);
        for (int i = 0; i < length; ++i) {
            level[k][i] = static_cast<uint32_t>(lane.modulator_attenuation[i])
                          << ENVELOPE_TO_LOG_SHIFT;
        }
        wave[k] = lane.modulator_wave;
        output[k] = lane.modulator_output;
        previous[k] = lane.modulator_previous;
        feedback_shift[k] = lane.feedback_shift;
    }
    for (int i = 0; i < length; ++i) {
#pragma GCC unroll 8
        for (int k = 0; k < N; ++k) {
            const int32_t feedback = kFeedback ? (output[k] + previous[k]) >> feedback_shift[k] : 0;
            const uint32_t phase = input[k][i] + static_cast<uint32_t>(feedback);
            previous[k] = output[k];
            output[k] = EXP_SIGNED[wave[k][phase & PHASE_MASK] + level[k][i]];
            result[k][i] = output[k];
        }
    }
    for (int k = 0; k < N; ++k) {
        std::copy_n(result[k], length, lanes[k]->modulator_out);
        lanes[k]->modulator_output = output[k];
        lanes[k]->modulator_previous = previous[k];
    }
}

// A lane's carrier over its modulator's outputs: no sample waits on another, so one lane at a
// time keeps the processor busy.
template <bool kAdditive>
void run_carrier(PairLane& lane, int length) {
    // Locals, as the outputs' stores might otherwise alias the lane's fields.
    const uint16_t* const wave = lane.carrier_wave;
    const uint16_t* const attenuation = lane.carrier_attenuation;
    const int32_t* const modulator = lane.modulator_out;
    int32_t* const out = lane.out;
    const int32_t sum_mask = lane.sum_mask;
    const uint32_t increment = lane.carrier_increment;
    const auto sample = [&](int i, uint32_t phase) __attribute__((always_inline)) {
        const uint32_t input =
            (phase >> PHASE_OUTPUT_SHIFT) + static_cast<uint32_t>(kAdditive ? 0 : modulator[i]);
        const int32_t output = operator_output(wave[input & PHASE_MASK], attenuation[i]);
        out[i] = kAdditive ? output + (modulator[i] & sum_mask) : output;
    };
    // The second sample's phase follows a possible restart; then one increment a sample, the sum
    // wrapping at 32 bits as the accumulator's 19 do.
    sample(0, lane.carrier_phase);
    uint32_t phase = lane.carrier_second_phase;
    for (int i = 1; i < length; ++i) {
        sample(i, phase);
        phase += increment;
    }
    // The carrier's own last two outputs: an additive pair's sum may hold its modulator's too.
    const auto own = [&](int i) { return kAdditive ? out[i] - (modulator[i] & sum_mask) : out[i]; };
    lane.carrier_previous = length > 1 ? own(length - 2) : lane.carrier_output;
    lane.carrier_output = own(length - 1);
}

template <int N>
void run_modulators_of_kind(PairLane* const* lanes, int length) {
    if (lanes[0]->feedback) return run_modulators<N, true>(lanes, length);
    run_modulators<N, false>(lanes, length);
}

// The loop for `count` lanes, each count its own.
template <int... Less>
void run_modulators_by_count(PairLane* const* lanes, int count, int length,
                             std::integer_sequence<int, Less...>) {
    ((count == Less + 1 ? run_modulators_of_kind<Less + 1>(lanes, length) : void()), ...);
}

}  // namespace

void run_pair_lanes(PairLane* const* lanes, int count, int length) {
    run_modulators_by_count(lanes, count, length, std::make_integer_sequence<int, MAX_LANES>{});
    for (int k = 0; k < count; ++k) {
        if (lanes[k]->additive) {
            run_carrier<true>(*lanes[k], length);
        } else {
            run_carrier<false>(*lanes[k], length);
        }
    }
}

}  // namespace opl3
