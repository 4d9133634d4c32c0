/*
 * Stores each step's peak, loudness and highs as one byte apiece in three parallel vectors of
 * equal length, encoding on Append and decoding on every read.
 */
#include "song_shape/song_summary.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t Peak_Code(float peak)
{
    // NaN, zero and negative peaks code 0, but ceil keeps any positive peak at 1 or more: 0.5
    // gives ceil(127.5) = 128, read back as about 0.502.
    if (!(peak > 0.0f))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(std::ceil(peak * 255.0f), 1.0f, 255.0f));
}

std::uint8_t Level_Code(float lufs)
{
    // Levels at or under Silence_Lufs, or NaN, code 0, read back as minus infinity; above it,
    // codes count half-LU steps up to 255, so 10 LU over silence is 20.
    if (!(lufs > SongSummary::Silence_Lufs))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(std::round((lufs - SongSummary::Silence_Lufs) * 2.0f), 1.0f, 255.0f));
}

float Level(std::uint8_t code)
{
    return code == 0 ? -INFINITY : SongSummary::Silence_Lufs + code / 2.0f;
}

}  // namespace

void SongSummary::Append(float peak, float loudness, float high)
{
    peaks_.push_back(Peak_Code(peak));
    loudness_.push_back(Level_Code(loudness));
    highs_.push_back(Level_Code(high));
}

void SongSummary::Append(const SongSummary& more)
{
    peaks_.insert(peaks_.end(), more.peaks_.begin(), more.peaks_.end());
    loudness_.insert(loudness_.end(), more.loudness_.begin(), more.loudness_.end());
    highs_.insert(highs_.end(), more.highs_.begin(), more.highs_.end());
}

void SongSummary::Clear()
{
    peaks_.clear();
    loudness_.clear();
    highs_.clear();
}

float SongSummary::Peak(std::size_t step) const
{
    return peaks_[step] / 255.0f;
}

float SongSummary::Loudness(std::size_t step) const
{
    return Level(loudness_[step]);
}

float SongSummary::High(std::size_t step) const
{
    return Level(highs_[step]);
}

SongSummary SongSummary::From_Codes(std::vector<std::uint8_t> peaks, std::vector<std::uint8_t> loudness,
                                    std::vector<std::uint8_t> highs)
{
    SongSummary summary;
    // Absent highs become zero codes, read as minus infinity; any length mismatch returns an empty
    // summary.
    if (highs.empty())
        highs.resize(peaks.size());
    if (peaks.size() != loudness.size() || highs.size() != peaks.size())
        return summary;
    summary.peaks_ = std::move(peaks);
    summary.loudness_ = std::move(loudness);
    summary.highs_ = std::move(highs);
    return summary;
}
