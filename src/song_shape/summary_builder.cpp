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

float Value(float sample)
{
    return sample;
}

float Value(std::int16_t sample)
{
    return float(sample) * (1.0f / 32768);
}

}  // namespace

// The K-weighting's two sections, the head's high shelf and the low cut, from
// their analogue prototypes at any sample rate.
SummaryBuilder::SummaryBuilder(int sampleRate, int channels)
{
    // A step must hold a frame; no format has hundreds of channels.
    if (sampleRate < 100 || channels <= 0 || channels > Max_Channels)
        return;
    sampleRate_ = std::uint64_t(sampleRate);
    channelCount_ = std::size_t(channels);
    filters_.resize((channelCount_ + 1) / 2);
    for (std::size_t channel = 0; channel < channelCount_; channel += 2)
        weights_.push_back(Pair{Channel_Weight(channel), channel + 1 < channelCount_ ? Channel_Weight(channel + 1) : 0});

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
    lowCut_ = {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

void SummaryBuilder::Add(const float* interleaved, std::size_t frames)
{
    std::array<const float*, Max_Channels> channels{};
    for (std::size_t channel = 0; channel < channelCount_; ++channel)
        channels[channel] = interleaved + channel;
    Add(Samples<float>{channels.data(), channelCount_, frames});
}

void SummaryBuilder::Add(const Samples<float>& samples)
{
    Add_Samples(samples);
}

void SummaryBuilder::Add(const Samples<std::int16_t>& samples)
{
    Add_Samples(samples);
}

template <typename Sample>
void SummaryBuilder::Add_Samples(const Samples<Sample>& samples)
{
    if (!Valid())
        return;
    for (std::size_t from = 0; from < samples.frames;) {
        const auto take = std::size_t(std::min<std::uint64_t>(samples.frames - from, Step_End() - frames_));
        // Mono and stereo, nearly every song, are scanned in the filters' pass.
        if (filters_.size() == 1) {
            Weigh<Sample, true>(samples, from, take);
        } else {
            Scan(samples, from, take);
            Weigh<Sample, false>(samples, from, take);
        }
        from += take;
        frames_ += take;
        if (frames_ == Step_End())
            Close_Step();
    }
}

template <typename Sample>
void SummaryBuilder::Scan(const Samples<Sample>& samples, std::size_t from, std::size_t frames)
{
    const float share = 1.0f / float(channelCount_);
    float peak = peak_, last = lastMean_, highs = 0;
    for (std::size_t at = from * samples.stride; at < (from + frames) * samples.stride; at += samples.stride) {
        float sum = 0;
        for (std::size_t channel = 0; channel < channelCount_; ++channel) {
            const float value = Value(samples.channels[channel][at]);
            peak = std::max(peak, std::fabs(value));
            sum += value;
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
    for (Pair* value : {&x1, &x2, &y1, &y2, &z1, &z2})
        for (int lane = 0; lane < 2; ++lane)
            if (std::fabs((*value)[lane]) < DBL_MIN)
                (*value)[lane] = 0;
}

// Two channels in one pair of lanes: the filters' arithmetic is most of the
// work. The filters' states are copied out so they stay in registers.
template <typename Sample, bool Scanning>
void SummaryBuilder::Weigh(const Samples<Sample>& samples, std::size_t from, std::size_t frames)
{
    const Section s = shelf_, h = lowCut_;
    const std::size_t stride = samples.stride;
    for (std::size_t pair = 0; pair < filters_.size(); ++pair) {
        const Sample* first = samples.channels[2 * pair];
        // An odd last channel reads its own samples twice; its weight leaves the
        // copy out, and a mono frame's mean is its sample all the same.
        const Sample* second = samples.channels[std::min(2 * pair + 1, channelCount_ - 1)];
        Filter filter = filters_[pair];
        Pair sum{};
        float peak = peak_, last = lastMean_, highs = 0;
        for (std::size_t at = from * stride; at < (from + frames) * stride; at += stride) {
            const float a = Value(first[at]), b = Value(second[at]);
            if constexpr (Scanning) {
                peak = std::max(peak, std::max(std::fabs(a), std::fabs(b)));
                const float mean = (a + b) * 0.5f;
                highs += (mean - last) * (mean - last);
                last = mean;
            }
            const Pair z = filter.Weighted(Pair{a, b}, s, h);
            sum += z * z;
        }
        if constexpr (Scanning) {
            peak_ = peak;
            lastMean_ = last;
            highs_ += highs;
        }
        filter.Flush();
        filters_[pair] = filter;
        const Pair weighted = weights_[pair] * sum;
        energy_ += weighted[0] + weighted[1];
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
