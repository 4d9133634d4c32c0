#pragma once

#include "song_shape/song_summary.h"

#include <ebur128.h>

#include <array>
#include <cstddef>
#include <cstdint>

// Turns a stream of interleaved float samples into summary steps. Step k holds
// frames [k * rate / 100, (k + 1) * rate / 100): whole frames, with no drift
// however long the song. No samples are kept; only the loudness meter's window.
// The loudness is the meter's momentary loudness (EBU R 128, 400 ms) at the end
// of the step; at rates that are not a multiple of 100 Hz within 0.02 LU of it.
class SummaryBuilder {
public:
    SummaryBuilder(int sampleRate, int channels);
    ~SummaryBuilder();
    SummaryBuilder(const SummaryBuilder&) = delete;
    SummaryBuilder& operator=(const SummaryBuilder&) = delete;

    // False when the loudness meter refuses the format; then nothing is summarised.
    bool Valid() const { return meter_ != nullptr; }
    void Add(const float* interleaved, std::size_t frames);
    // Completes a last partial step; nothing is added afterwards.
    void Finish();
    // The steps completed since the last call.
    SongSummary Take_New_Steps();

private:
    std::uint64_t Step_End() const;
    void Close_Step();

    ebur128_state* meter_ = nullptr;
    std::uint64_t sampleRate_ = 0;
    std::size_t channels_ = 0;
    std::uint64_t step_ = 0;
    std::uint64_t frames_ = 0;
    float peak_ = 0;
    // The K-weighted energy (mean square times frames) of the last steps that
    // make up the momentary window, oldest overwritten first.
    std::array<double, 40> window_{};
    SongSummary newSteps_;
};
