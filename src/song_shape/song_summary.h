#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The shape of a song: per 10 ms of sound, its peak and its loudness. Two bytes
// a step, so an hour's summary stays under a megabyte.
class SongSummary {
public:
    static constexpr double Step_Seconds = 0.01;
    // Loudness at or below this reads as silence.
    static constexpr float Silence_Lufs = -100.0f;

    // `peak`: the largest absolute sample of the step over all channels, 0..1.
    // `loudness`: the momentary loudness (LUFS, the 400 ms ending with the
    // step); -infinity or anything below Silence_Lufs is silence.
    void Append(float peak, float loudness);
    void Append(const SongSummary& more);
    void Clear();

    std::size_t Steps() const { return peaks_.size(); }
    double Seconds() const { return Steps() * Step_Seconds; }
    // Stored to within 1/255 (peak) and 0.5 LU (loudness); a peak above zero
    // never reads as zero.
    float Peak(std::size_t step) const;
    float Loudness(std::size_t step) const;

    // The stored bytes, for the cache: peaks then loudness codes.
    const std::vector<std::uint8_t>& Peak_Codes() const { return peaks_; }
    const std::vector<std::uint8_t>& Loudness_Codes() const { return loudness_; }
    static SongSummary From_Codes(std::vector<std::uint8_t> peaks, std::vector<std::uint8_t> loudness);

    bool operator==(const SongSummary&) const = default;

private:
    std::vector<std::uint8_t> peaks_;
    std::vector<std::uint8_t> loudness_;  // 0 silence, else Silence_Lufs + code / 2
};
