#include "song_shape/summary_builder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>

namespace {

// BS.1770's offset between the weighted mean square and the loudness.
constexpr double Lufs_Offset = -0.691;

double Lufs(double energy)
{
    return energy > 0 ? Lufs_Offset + 10 * std::log10(energy) : -HUGE_VAL;
}

// BS.1770's channel weights in the usual order (left, right, centre, the low
// frequency channel left out, the surrounds louder); channels past six unused.
double Channel_Weight(std::size_t channel)
{
    constexpr double weights[] = {1, 1, 1, 0, 1.41, 1.41};
    return channel < std::size(weights) ? weights[channel] : 0;
}

}  // namespace

// The K-weighting's two sections, the head's high shelf and the low cut, from
// their analogue prototypes at any sample rate.
SummaryBuilder::SummaryBuilder(int sampleRate, int channels)
{
    // A step must hold a frame; no format has hundreds of channels.
    if (sampleRate < 100 || channels <= 0 || channels > 64)
        return;
    sampleRate_ = std::uint64_t(sampleRate);
    channelCount_ = std::size_t(channels);
    for (std::size_t channel = 0; channel < channelCount_; ++channel)
        channels_.push_back({Channel_Weight(channel), {}});

    double k = std::tan(M_PI * 1681.974450955533 / sampleRate);
    double q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    shelf_ = {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
              2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(M_PI * 38.13547087602444 / sampleRate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    highPass_ = {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

void SummaryBuilder::Add(const float* interleaved, std::size_t frames)
{
    if (!Valid())
        return;
    while (frames > 0) {
        const std::size_t take = std::size_t(std::min<std::uint64_t>(frames, Step_End() - frames_));
        Scan(interleaved, take);
        Weigh(interleaved, take);
        interleaved += take * channelCount_;
        frames -= take;
        frames_ += take;
        if (frames_ == Step_End())
            Close_Step();
    }
}

void SummaryBuilder::Scan(const float* interleaved, std::size_t frames)
{
    const float share = 1.0f / float(channelCount_);
    float peak = peak_, last = lastMean_, highs = 0;
    for (std::size_t frame = 0; frame < frames; ++frame, interleaved += channelCount_) {
        float sum = 0;
        for (std::size_t channel = 0; channel < channelCount_; ++channel) {
            peak = std::max(peak, std::fabs(interleaved[channel]));
            sum += interleaved[channel];
        }
        const float mean = sum * share;
        highs += (mean - last) * (mean - last);
        last = mean;
    }
    peak_ = peak;
    lastMean_ = last;
    highs_ += highs;
}

void SummaryBuilder::Filter::Flush()
{
    for (double* value : {&s1, &s2, &h1, &h2})
        if (std::fabs(*value) < DBL_MIN)
            *value = 0;
}

// Two channels at a time, their filters side by side: each filter waits on its
// own last result, so one alone leaves the processor idle half the time. The
// filters' states are copied out so they stay in registers.
void SummaryBuilder::Weigh(const float* interleaved, std::size_t frames)
{
    const Section s = shelf_, h = highPass_;
    const std::size_t n = channelCount_;
    for (std::size_t c = 0; c < n; c += 2) {
        Channel& first = channels_[c];
        Filter a = first.filter;
        double sumA = 0, sumB = 0;
        if (c + 1 < n) {
            Channel& second = channels_[c + 1];
            Filter b = second.filter;
            for (std::size_t frame = 0; frame < frames; ++frame) {
                const double za = a.Weighted(interleaved[frame * n + c], s, h);
                const double zb = b.Weighted(interleaved[frame * n + c + 1], s, h);
                sumA += za * za;
                sumB += zb * zb;
            }
            b.Flush();
            second.filter = b;
            energy_ += second.weight * sumB;
        } else {
            for (std::size_t frame = 0; frame < frames; ++frame) {
                const double za = a.Weighted(interleaved[frame * n + c], s, h);
                sumA += za * za;
            }
        }
        a.Flush();
        first.filter = a;
        energy_ += first.weight * sumA;
    }
}

void SummaryBuilder::Finish()
{
    if (Valid() && frames_ > step_ * sampleRate_ / 100)
        Close_Step();
}

SongSummary SummaryBuilder::Take_New_Steps()
{
    SongSummary taken;
    std::swap(taken, newSteps_);
    return taken;
}

std::uint64_t SummaryBuilder::Step_End() const
{
    return (step_ + 1) * sampleRate_ / 100;
}

// Forty steps span the 400 ms window to within a frame at any rate.
void SummaryBuilder::Close_Step()
{
    window_[step_ % window_.size()] = energy_;
    const double windowFrames = double(sampleRate_) * double(window_.size()) / 100;
    const double loudness = Lufs(std::accumulate(window_.begin(), window_.end(), 0.0) / windowFrames);
    const auto stepFrames = double(frames_ - step_ * sampleRate_ / 100);
    newSteps_.Append(peak_, float(loudness), float(highs_ > 0 ? 10 * std::log10(highs_ / stepFrames) : -HUGE_VAL));
    peak_ = 0;
    highs_ = 0;
    energy_ = 0;
    ++step_;
}
