#pragma once

#include "song_shape/song_summary.h"
#include "song_shape/summary_builder.h"

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Feeds decoded buffers to a summary builder for their format, and hands the
// steps on as they come, the first at once. A new format midway (chained
// streams) starts a new builder where the old one ended.
class DecodedSummariser {
public:
    explicit DecodedSummariser(std::function<void(SongSummary)> handOn);
    ~DecodedSummariser();
    DecodedSummariser(const DecodedSummariser&) = delete;
    DecodedSummariser& operator=(const DecodedSummariser&) = delete;

    // False when the samples cannot be summarised.
    bool Add(GstSample* sample);
    // Once the stream has ended: the last part step, and all not yet handed on.
    void Finish();
    std::size_t Steps() const { return handedOn_ + steps_.Steps(); }

private:
    using Clock = std::chrono::steady_clock;

    bool Use_Format(GstCaps* caps);
    template <typename Sample>
    void Feed(const GstAudioBuffer& audio);
    std::array<const void*, SummaryBuilder::Max_Channels> Aligned_Planes(const GstAudioBuffer& audio);
    void Close_Builder();
    void Hand_On();

    std::function<void(SongSummary)> handOn_;
    GstCaps* caps_ = nullptr;
    GstAudioInfo format_{};
    std::unique_ptr<SummaryBuilder> builder_;
    SongSummary steps_;
    std::size_t handedOn_ = 0;
    std::optional<Clock::time_point> lastSent_;
    std::vector<float> copy_;
};
