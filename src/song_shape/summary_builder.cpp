#include "song_shape/summary_builder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// BS.1770's offset between the weighted mean square and the loudness.
constexpr double Lufs_Offset = -0.691;

double Energy(double lufs)
{
    return std::pow(10.0, (lufs - Lufs_Offset) / 10);
}

double Lufs(double energy)
{
    return energy > 0 ? Lufs_Offset + 10 * std::log10(energy) : -HUGE_VAL;
}

}  // namespace

SummaryBuilder::SummaryBuilder(int sampleRate, int channels)
{
    if (sampleRate <= 0 || channels <= 0)
        return;
    meter_ = ebur128_init(unsigned(channels), static_cast<unsigned long>(sampleRate), EBUR128_MODE_M);
    sampleRate_ = std::uint64_t(sampleRate);
    channels_ = std::size_t(channels);
}

SummaryBuilder::~SummaryBuilder()
{
    if (meter_)
        ebur128_destroy(&meter_);
}

void SummaryBuilder::Add(const float* interleaved, std::size_t frames)
{
    if (!meter_)
        return;
    while (frames > 0) {
        const std::size_t take = std::size_t(std::min<std::uint64_t>(frames, Step_End() - frames_));
        const float* end = interleaved + take * channels_;
        for (const float* sample = interleaved; sample != end; ++sample)
            peak_ = std::max(peak_, std::fabs(*sample));
        ebur128_add_frames_float(meter_, interleaved, take);
        interleaved = end;
        frames -= take;
        frames_ += take;
        if (frames_ == Step_End())
            Close_Step();
    }
}

void SummaryBuilder::Finish()
{
    if (meter_ && frames_ > step_ * sampleRate_ / 100)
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

// The meter's own momentary reading sums its whole 400 ms buffer, forty times a
// step's work for every step; its 10 ms readings of the last 40 steps give the
// same energy. A 10 ms reading spans rate / 100 frames, one fewer than a long step.
void SummaryBuilder::Close_Step()
{
    double stepLoudness = -HUGE_VAL;
    ebur128_loudness_window(meter_, 10, &stepLoudness);
    const auto stepFrames = double(frames_ - step_ * sampleRate_ / 100);
    window_[step_ % window_.size()] = Energy(stepLoudness) * stepFrames;
    const double windowFrames = double(sampleRate_) * double(window_.size()) / 100;
    const double loudness = Lufs(std::accumulate(window_.begin(), window_.end(), 0.0) / windowFrames);
    newSteps_.Append(peak_, float(loudness));
    peak_ = 0;
    ++step_;
}
