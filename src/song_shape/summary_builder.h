#pragma once

#include "song_shape/song_summary.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Turns a stream of interleaved float samples into summary steps. Step k holds
// frames [k * rate / 100, (k + 1) * rate / 100): whole frames, with no drift
// however long the song. No samples are kept; only the last steps' energies.
// The loudness is the momentary loudness (ITU-R BS.1770 K-weighting, EBU R 128's
// 400 ms) at the end of the step.
class SummaryBuilder {
public:
    SummaryBuilder(int sampleRate, int channels);

    // False when the format cannot be summarised; then nothing is.
    bool Valid() const { return sampleRate_ > 0; }
    void Add(const float* interleaved, std::size_t frames);
    // Completes a last partial step; nothing is added afterwards.
    void Finish();
    // The steps completed since the last call.
    SongSummary Take_New_Steps();

private:
    // A second-order filter section, transposed direct form II.
    struct Section {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct Channel {
        double weight = 1;
        std::array<double, 4> state{};  // two per section
    };

    std::uint64_t Step_End() const;
    // The peak and the highs of frames within one step.
    void Scan(const float* interleaved, std::size_t frames);
    // The K-weighted energy of frames within one step.
    void Weigh(const float* interleaved, std::size_t frames);
    void Close_Step();

    std::uint64_t sampleRate_ = 0;
    std::size_t channelCount_ = 0;
    Section shelf_, highPass_;
    std::vector<Channel> channels_;
    std::uint64_t step_ = 0;
    std::uint64_t frames_ = 0;
    float peak_ = 0;
    // The highs: the sum over the step of the squared change of the channels'
    // mean from one frame to the next, and that mean's last value.
    double highs_ = 0;
    float lastMean_ = 0;
    double energy_ = 0;
    // The K-weighted energy (weighted sum of squares) of the last steps that
    // make up the momentary window, oldest overwritten first.
    std::array<double, 40> window_{};
    SongSummary newSteps_;
};
