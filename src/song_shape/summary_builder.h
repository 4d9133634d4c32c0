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
    // One channel's K-weighting: the shelf, then the low cut.
    struct Filter {
        double s1 = 0, s2 = 0, h1 = 0, h2 = 0;
        double Weighted(double x, const Section& shelf, const Section& highPass)
        {
            const double y = shelf.b0 * x + s1;
            s1 = shelf.b1 * x - shelf.a1 * y + s2;
            s2 = shelf.b2 * x - shelf.a2 * y;
            const double z = highPass.b0 * y + h1;
            h1 = highPass.b1 * y - highPass.a1 * z + h2;
            h2 = highPass.b2 * y - highPass.a2 * z;
            return z;
        }
        // A state decaying in silence would end in slow denormal numbers.
        void Flush();
    };
    struct Channel {
        double weight = 1;
        Filter filter;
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
