#include "song_shape/song_summary.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t Peak_Code(float peak)
{
    if (!(peak > 0.0f))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(std::ceil(peak * 255.0f), 1.0f, 255.0f));
}

std::uint8_t Loudness_Code(float lufs)
{
    if (!(lufs > SongSummary::Silence_Lufs))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(std::round((lufs - SongSummary::Silence_Lufs) * 2.0f), 1.0f, 255.0f));
}

}  // namespace

void SongSummary::Append(float peak, float loudness)
{
    peaks_.push_back(Peak_Code(peak));
    loudness_.push_back(Loudness_Code(loudness));
}

void SongSummary::Append(const SongSummary& more)
{
    peaks_.insert(peaks_.end(), more.peaks_.begin(), more.peaks_.end());
    loudness_.insert(loudness_.end(), more.loudness_.begin(), more.loudness_.end());
}

void SongSummary::Clear()
{
    peaks_.clear();
    loudness_.clear();
}

float SongSummary::Peak(std::size_t step) const
{
    return peaks_[step] / 255.0f;
}

float SongSummary::Loudness(std::size_t step) const
{
    const std::uint8_t code = loudness_[step];
    return code == 0 ? -INFINITY : Silence_Lufs + code / 2.0f;
}

SongSummary SongSummary::From_Codes(std::vector<std::uint8_t> peaks, std::vector<std::uint8_t> loudness)
{
    SongSummary summary;
    if (peaks.size() != loudness.size())
        return summary;
    summary.peaks_ = std::move(peaks);
    summary.loudness_ = std::move(loudness);
    return summary;
}
