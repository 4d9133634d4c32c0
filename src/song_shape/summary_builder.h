#pragma once

#include "song_shape/song_summary.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Turns a stream of samples into summary steps. Step k holds frames
// [k * rate / 100, (k + 1) * rate / 100): whole frames, with no drift however
// long the song. No samples are kept; only the last steps' energies.
// The loudness is the momentary loudness (ITU-R BS.1770 K-weighting, EBU R 128's
// 400 ms) at the end of the step.
class SummaryBuilder {
public:
    static constexpr int Max_Channels = 64;

    // Samples as a decoder hands them over, interleaved or one channel after
    // another: channel c's sample of frame f is channels[c][f * stride].
    // Floats run from -1 to 1, 16-bit integers from -32768 to 32767.
    template <typename Sample>
    struct Samples {
        const Sample* const* channels;
        std::size_t stride;
        std::size_t frames;
    };

    SummaryBuilder(int sampleRate, int channels);

    // False when the format cannot be summarised; then nothing is.
    bool Valid() const { return sampleRate_ > 0; }
    void Add(const float* interleaved, std::size_t frames);
    void Add(const Samples<float>& samples);
    void Add(const Samples<std::int16_t>& samples);
    // Completes a last partial step; nothing is added afterwards.
    void Finish();
    // The steps completed since the last call.
    SongSummary Take_New_Steps();

private:
    // Two channels' values side by side, worked on by one instruction.
    using Pair = double __attribute__((vector_size(2 * sizeof(double))));

    // A second-order filter section, direct form I: each result waits on the
    // last one through a single multiply and subtract.
    struct Section {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    // Two channels' K-weighting: the shelf, then the low cut. x, y and z are
    // the input, the shelf's output and the low cut's, 1 and 2 frames back.
    struct Filter {
        Pair x1{}, x2{}, y1{}, y2{}, z1{}, z2{};
        Pair Weighted(Pair x, const Section& shelf, const Section& lowCut)
        {
            const Pair y = shelf.b0 * x + shelf.b1 * x1 + shelf.b2 * x2 - shelf.a2 * y2 - shelf.a1 * y1;
            const Pair z = lowCut.b0 * y + lowCut.b1 * y1 + lowCut.b2 * y2 - lowCut.a2 * z2 - lowCut.a1 * z1;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            z2 = z1;
            z1 = z;
            return z;
        }
        // A state decaying in silence would end in slow denormal numbers.
        void Flush();
    };

    template <typename Sample>
    void Add_Samples(const Samples<Sample>& samples);
    std::uint64_t Step_End() const;
    // The peak and the highs of frames within one step.
    template <typename Sample>
    void Scan(const Samples<Sample>& samples, std::size_t from, std::size_t frames);
    // The K-weighted energy of frames within one step; when `Scanning`, of a
    // single pair of channels, their peak and highs as well.
    template <typename Sample, bool Scanning>
    void Weigh(const Samples<Sample>& samples, std::size_t from, std::size_t frames);
    void Close_Step();

    std::uint64_t sampleRate_ = 0;
    std::size_t channelCount_ = 0;
    Section shelf_, lowCut_;
    // Channels two by two; an odd last channel shares with silence.
    std::vector<Filter> filters_;
    std::vector<Pair> weights_;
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
