#pragma once

#include <cstddef>
#include <cmath>
#include <cstdint>
#include <vector>

// The shape of a song: per 10 ms of sound, its peak, its loudness and the level
// of its highs. Three bytes a step, so an hour's summary stays near a megabyte.
class SongSummary {
public:
    static constexpr double Step_Seconds = 0.01;
    // Loudness at or below this reads as silence.
    static constexpr float Silence_Lufs = -100.0f;

    // `peak`: the largest absolute sample of the step over all channels, 0..1.
    // `loudness`: the momentary loudness (LUFS, the 400 ms ending with the
    // step); -infinity or anything below Silence_Lufs is silence.
    // `high`: the level (dB) of the step's own highs, the change from one
    // sample to the next of the channels' mean: a fade keeps the music's
    // brightness and its attacks, a hall's tail darkens and has none. Silence
    // as for loudness; a summary made without it reads silent highs.
    void Append(float peak, float loudness, float high = -INFINITY);
    void Append(const SongSummary& more);
    void Clear();

    std::size_t Steps() const { return peaks_.size(); }
    double Seconds() const { return Steps() * Step_Seconds; }
    // Stored to within 1/255 (peak) and 0.5 LU (loudness); a peak above zero
    // never reads as zero.
    float Peak(std::size_t step) const;
    float Loudness(std::size_t step) const;
    float High(std::size_t step) const;

    // The stored bytes, for the cache: peaks, loudness and high codes. No
    // high codes read as silent highs.
    const std::vector<std::uint8_t>& Peak_Codes() const { return peaks_; }
    const std::vector<std::uint8_t>& Loudness_Codes() const { return loudness_; }
    const std::vector<std::uint8_t>& High_Codes() const { return highs_; }
    static SongSummary From_Codes(std::vector<std::uint8_t> peaks, std::vector<std::uint8_t> loudness,
                                  std::vector<std::uint8_t> highs = {});

    bool operator==(const SongSummary&) const = default;

private:
    std::vector<std::uint8_t> peaks_;
    std::vector<std::uint8_t> loudness_;  // 0 silence, else Silence_Lufs + code / 2
    std::vector<std::uint8_t> highs_;     // as loudness_
};
