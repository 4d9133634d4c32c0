/*
 * Turns decoded GStreamer samples into song-summary steps. Each sample's caps pick or keep a
 * SummaryBuilder, and its mapped samples are fed to it as 16-bit integers or floats. New steps
 * gather in steps_ until Hand_On passes them to the callback: the first at once, then at most
 * every 50 ms, and the rest on Finish. A new rate or channel count closes the old builder first.
 */
#include "player/decoded_summariser.h"

#include <cstdint>
#include <cstring>

namespace {

// Often enough for the drawing to follow; the first steps go at once.
constexpr auto Send_Interval = std::chrono::milliseconds(50);

}  // namespace

DecodedSummariser::DecodedSummariser(std::function<void(SongSummary)> handOn) : handOn_(std::move(handOn)) {}

DecodedSummariser::~DecodedSummariser()
{
    if (caps_)
        gst_caps_unref(caps_);
}

bool DecodedSummariser::Add(GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstAudioBuffer audio;
    // Use_Format runs before the mapping because the mapping reads format_, which Use_Format sets.
    if (!caps || !buffer || !Use_Format(caps) || !gst_audio_buffer_map(&audio, &format_, buffer, GST_MAP_READ))
        return false;
    if (GST_AUDIO_INFO_FORMAT(&format_) == GST_AUDIO_FORMAT_S16)
        Feed<std::int16_t>(audio);
    else
        Feed<float>(audio);
    gst_audio_buffer_unmap(&audio);
    steps_.Append(builder_->Take_New_Steps());
    // When nothing has been handed on yet, the steps go at once; later ones wait until 50 ms have
    // passed since the last hand-on.
    if (steps_.Steps() > 0 && (!lastSent_ || Clock::now() - *lastSent_ >= Send_Interval))
        Hand_On();
    return true;
}

void DecodedSummariser::Finish()
{
    Close_Builder();
    if (steps_.Steps() > 0)
        Hand_On();
}

// The decoder's own samples are read as they come; anything else the
// pipeline turns into floats.
bool DecodedSummariser::Use_Format(GstCaps* caps)
{
    if (caps_ && (caps == caps_ || gst_caps_is_equal(caps, caps_)))
        return builder_->Valid();
    GstAudioInfo format;
    if (!gst_audio_info_from_caps(&format, caps)
        || (GST_AUDIO_INFO_FORMAT(&format) != GST_AUDIO_FORMAT_S16
            && GST_AUDIO_INFO_FORMAT(&format) != GST_AUDIO_FORMAT_F32))
        return false;
    // A change between S16 and F32 alone keeps the builder, since format_ decides how the samples
    // are read.
    if (!builder_ || format.rate != format_.rate || format.channels != format_.channels) {
        Close_Builder();
        builder_ = std::make_unique<SummaryBuilder>(format.rate, format.channels);
    }
    format_ = format;
    // gst_caps_replace takes its own reference, which the destructor releases.
    gst_caps_replace(&caps_, caps);
    return builder_->Valid();
}

template <typename Sample>
void DecodedSummariser::Feed(const GstAudioBuffer& audio)
{
    const auto channels = std::size_t(GST_AUDIO_INFO_CHANNELS(&format_));
    const bool interleaved = GST_AUDIO_INFO_LAYOUT(&format_) == GST_AUDIO_LAYOUT_INTERLEAVED;
    const auto planes = Aligned_Planes(audio);
    std::array<const Sample*, SummaryBuilder::Max_Channels> first{};
    // Interleaved channels start one sample apart in plane 0, with a stride of the channel count;
    // planar channels each have their own plane and a stride of 1.
    for (std::size_t channel = 0; channel < channels; ++channel)
        first[channel] = interleaved ? static_cast<const Sample*>(planes[0]) + channel
                                     : static_cast<const Sample*>(planes[channel]);
    builder_->Add(SummaryBuilder::Samples<Sample>{first.data(), interleaved ? channels : 1, audio.n_samples});
}

// A buffer cut from a file at an odd offset cannot be read as numbers in
// place: then its planes are read from a copy.
std::array<const void*, SummaryBuilder::Max_Channels> DecodedSummariser::Aligned_Planes(const GstAudioBuffer& audio)
{
    std::array<const void*, SummaryBuilder::Max_Channels> planes{};
    bool aligned = true;
    for (int plane = 0; plane < audio.n_planes; ++plane) {
        planes[plane] = audio.planes[plane];
        // Only float alignment is checked, because 16-bit samples need no more than that.
        aligned = aligned && reinterpret_cast<std::uintptr_t>(audio.planes[plane]) % alignof(float) == 0;
    }
    if (aligned)
        return planes;
    // For 1000 samples of stereo S16 in two planes, a BPF of 4 gives 4000 bytes, 2000 per plane,
    // which round up to 500 floats each.
    const std::size_t planeBytes = audio.n_samples * std::size_t(GST_AUDIO_INFO_BPF(&format_)) / audio.n_planes;
    const std::size_t planeFloats = (planeBytes + sizeof(float) - 1) / sizeof(float);
    copy_.resize(planeFloats * audio.n_planes);
    for (int plane = 0; plane < audio.n_planes; ++plane) {
        float* place = copy_.data() + plane * planeFloats;
        std::memcpy(place, audio.planes[plane], planeBytes);
        planes[plane] = place;
    }
    return planes;
}

void DecodedSummariser::Close_Builder()
{
    if (!builder_)
        return;
    // Finishing before taking the steps lets the closing step be among them.
    builder_->Finish();
    steps_.Append(builder_->Take_New_Steps());
}

void DecodedSummariser::Hand_On()
{
    handedOn_ += steps_.Steps();
    SongSummary steps;
    // Swapping leaves steps_ empty for the steps still to come, while handedOn_ keeps Steps()
    // counting the ones already passed on.
    std::swap(steps, steps_);
    handOn_(std::move(steps));
    lastSent_ = Clock::now();
}
