#include "player/gst_song_decoder.h"

#include "song_shape/summary_builder.h"

#include <QFile>
#include <QFileInfo>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Often enough for the drawing to follow; the first steps go at once.
constexpr auto Send_Interval = std::chrono::milliseconds(50);
// Waking the worker for every decoded buffer (26 ms of an MP3) costs more than
// summarising it: the worker naps instead and takes what gathered meanwhile.
constexpr auto Nap = std::chrono::milliseconds(1);
// Room for what the decoder makes during a nap; when full, the decoder waits.
constexpr guint Waiting_Buffers = 64;

// Why a pipeline stopped.
struct Failure {
    QString reason;
    bool unknownType = false;  // nothing in the file was recognised
};

// filesrc ! decodebin ! audioconvert ! appsink, giving the file's first sound
// stream as interleaved floats at its own rate and channels. An MPEG audio
// parser ahead of decodebin reads files too short for their type to be found.
class Pipeline {
public:
    enum class Start { Find_Type, Mpeg_Audio };

    Pipeline(const QString& path, Start start)
    {
        pipeline_ = gst_pipeline_new(nullptr);
        GstElement* source = gst_element_factory_make("filesrc", nullptr);
        GstElement* parser = start == Start::Mpeg_Audio ? gst_element_factory_make("mpegaudioparse", nullptr) : nullptr;
        GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
        convert_ = gst_element_factory_make("audioconvert", nullptr);
        sink_ = gst_element_factory_make("appsink", nullptr);
        if (!source || !decoder || !convert_ || !sink_ || (start == Start::Mpeg_Audio && !parser)) {
            for (GstElement* made : {source, parser, decoder, convert_, sink_})
                if (made)
                    gst_object_unref(gst_object_ref_sink(made));
            convert_ = sink_ = nullptr;
            return;
        }
        gst_bin_add_many(GST_BIN(pipeline_), source, decoder, convert_, sink_, nullptr);
        g_object_set(source, "location", QFile::encodeName(path).constData(), nullptr);
        if (parser) {
            gst_bin_add(GST_BIN(pipeline_), parser);
            linked_ = gst_element_link_many(source, parser, decoder, nullptr);
        } else {
            linked_ = gst_element_link(source, decoder);
        }

        GstCaps* floats = gst_caps_from_string("audio/x-raw,format=F32LE,layout=interleaved");
        g_object_set(sink_, "caps", floats, "sync", FALSE, "max-buffers", Waiting_Buffers, "drop", FALSE,
                     "enable-last-sample", FALSE, nullptr);
        gst_caps_unref(floats);

        g_signal_connect(decoder, "pad-added", G_CALLBACK(&Pipeline::Pad_Added), this);
        linked_ = linked_ && gst_element_link(convert_, sink_);
    }

    ~Pipeline()
    {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    bool Play()
    {
        return linked_ && gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    // The next decoded buffer; none when there is none yet or the stream has ended.
    GstSample* Take() { return gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), 0); }
    bool At_End() const { return gst_app_sink_is_eos(GST_APP_SINK(sink_)); }

    double Seconds() const
    {
        gint64 duration = 0;
        if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration) && duration > 0)
            return double(duration) / GST_SECOND;
        return 0;
    }

    // The first error posted, if any; every other message is dropped.
    std::optional<Failure> Error() const
    {
        GstBus* bus = gst_element_get_bus(pipeline_);
        GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
        gst_object_unref(bus);
        if (!message)
            return std::nullopt;
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        Failure failure = Why(error);
        g_clear_error(&error);
        gst_message_unref(message);
        return failure;
    }

private:
    static void Pad_Added(GstElement*, GstPad* pad, gpointer data)
    {
        auto* self = static_cast<Pipeline*>(data);
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const bool audio = !gst_caps_is_empty(caps)
                           && g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
        gst_caps_unref(caps);
        if (!audio)
            return;
        GstPad* convertIn = gst_element_get_static_pad(self->convert_, "sink");
        if (!gst_pad_is_linked(convertIn) && gst_pad_link(pad, convertIn) == GST_PAD_LINK_OK)
            self->soundFound_ = true;
        gst_object_unref(convertIn);
    }

    Failure Why(const GError* error) const
    {
        if (error && error->domain == GST_RESOURCE_ERROR) {
            if (error->code == GST_RESOURCE_ERROR_NOT_FOUND)
                return {GstSongDecoder::tr("The file is gone")};
            return {GstSongDecoder::tr("The file cannot be read")};
        }
        const bool unknownType = error && error->domain == GST_STREAM_ERROR
                                 && (error->code == GST_STREAM_ERROR_TYPE_NOT_FOUND
                                     || error->code == GST_STREAM_ERROR_WRONG_TYPE);
        if (unknownType || !soundFound_)
            return {GstSongDecoder::tr("Not a sound file"), unknownType};
        return {GstSongDecoder::tr("Could not decode the file")};
    }

    GstElement* pipeline_ = nullptr;
    GstElement* convert_ = nullptr;
    GstElement* sink_ = nullptr;
    bool linked_ = false;
    // Set on a streaming thread, read after that thread's error.
    std::atomic<bool> soundFound_{false};
};

// Feeds decoded buffers to a summary builder for their format; a new format
// midway (chained streams) starts a new builder where the old one ended.
class Summariser {
public:
    // False when the samples' format cannot be summarised.
    bool Add(GstSample* sample)
    {
        const GstCaps* caps = gst_sample_get_caps(sample);
        const GstStructure* format = caps ? gst_caps_get_structure(caps, 0) : nullptr;
        int rate = 0;
        int channels = 0;
        if (!format || !gst_structure_get_int(format, "rate", &rate)
            || !gst_structure_get_int(format, "channels", &channels))
            return false;
        if (!builder_ || rate != rate_ || channels != channels_) {
            Finish();
            builder_ = std::make_unique<SummaryBuilder>(rate, channels);
            rate_ = rate;
            channels_ = channels;
        }
        if (!builder_->Valid())
            return false;

        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
            return false;
        const std::size_t frames = map.size / (sizeof(float) * std::size_t(channels));
        builder_->Add(Aligned(map.data, frames * std::size_t(channels)), frames);
        gst_buffer_unmap(buffer, &map);
        steps_.Append(builder_->Take_New_Steps());
        return true;
    }

    void Finish()
    {
        if (!builder_)
            return;
        builder_->Finish();
        steps_.Append(builder_->Take_New_Steps());
    }

    SongSummary Take_Steps()
    {
        stepsTaken_ += steps_.Steps();
        SongSummary taken;
        std::swap(taken, steps_);
        return taken;
    }

    std::size_t Waiting_Steps() const { return steps_.Steps(); }
    std::size_t Steps() const { return stepsTaken_ + steps_.Steps(); }

private:
    // A buffer cut from a file at an odd offset cannot be read as floats in place.
    const float* Aligned(const guint8* data, std::size_t samples)
    {
        if (reinterpret_cast<std::uintptr_t>(data) % alignof(float) == 0)
            return reinterpret_cast<const float*>(data);
        copy_.resize(samples);
        std::memcpy(copy_.data(), data, samples * sizeof(float));
        return copy_.data();
    }

    std::unique_ptr<SummaryBuilder> builder_;
    int rate_ = 0;
    int channels_ = 0;
    SongSummary steps_;
    std::size_t stepsTaken_ = 0;
    std::vector<float> copy_;
};

// Runs the pipeline to its end, handing on the steps as they come, the first at
// once. Returns why it failed, or nothing once every step was handed on or it was stopped.
std::optional<Failure> Summarise(Pipeline& pipeline, const std::atomic<bool>& stop,
                                 const std::function<void(SongSummary, double)>& handOn)
{
    if (!pipeline.Play())
        return pipeline.Error().value_or(Failure{GstSongDecoder::tr("Could not decode the file")});

    Summariser summariser;
    double expectedSeconds = 0;
    std::optional<Clock::time_point> lastSent;
    const auto send = [&] {
        if (expectedSeconds <= 0)
            expectedSeconds = pipeline.Seconds();
        handOn(summariser.Take_Steps(), expectedSeconds);
        lastSent = Clock::now();
    };
    while (!stop) {
        if (auto failure = pipeline.Error())
            return failure;
        GstSample* sample = pipeline.Take();
        if (!sample) {
            if (!pipeline.At_End()) {
                std::this_thread::sleep_for(Nap);
                continue;
            }
            summariser.Finish();
            if (summariser.Steps() == 0)
                return Failure{GstSongDecoder::tr("No sound in the file")};
            if (summariser.Waiting_Steps() > 0)
                send();
            return std::nullopt;
        }
        const bool added = summariser.Add(sample);
        gst_sample_unref(sample);
        if (!added)
            return Failure{GstSongDecoder::tr("Could not decode the file")};
        if (summariser.Waiting_Steps() > 0 && (!lastSent || Clock::now() - *lastSent >= Send_Interval))
            send();
    }
    return std::nullopt;
}

}  // namespace

GstSongDecoder::GstSongDecoder(QObject* parent)
    : SongDecoder(parent)
{
    gst_init(nullptr, nullptr);
    qRegisterMetaType<SongSummary>();
}

GstSongDecoder::~GstSongDecoder()
{
    Stop_Worker();
}

void GstSongDecoder::Start(const QString& fileName)
{
    Stop_Worker();
    const quint64 job = ++job_;
    stop_ = false;
    worker_ = std::thread([this, fileName, job] { Decode(fileName, job); });
}

void GstSongDecoder::Cancel()
{
    Stop_Worker();
    ++job_;
}

void GstSongDecoder::Stop_Worker()
{
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

void GstSongDecoder::Decode(const QString& fileName, quint64 job)
{
    const QFileInfo file(fileName);
    if (!file.exists())
        return Post_Failed(job, tr("The file is gone"));
    if (file.isDir())
        return Post_Failed(job, tr("Not a sound file"));
    if (file.size() == 0)
        return Post_Failed(job, tr("The file is empty"));

    const auto summarise = [&](Pipeline::Start start) {
        Pipeline pipeline(file.absoluteFilePath(), start);
        return Summarise(pipeline, stop_, [&](SongSummary steps, double expectedSeconds) {
            Post_Grown(job, std::move(steps), expectedSeconds);
        });
    };
    // A file of one MPEG frame is too short for its type to be found; its name says it.
    static const QStringList mpegAudio = {"mp1", "mp2", "mp3", "mpa", "mpga"};
    std::optional<Failure> failure = summarise(Pipeline::Start::Find_Type);
    if (failure && failure->unknownType && mpegAudio.contains(file.suffix().toLower()))
        failure = summarise(Pipeline::Start::Mpeg_Audio);
    if (stop_)
        return;
    if (failure)
        Post_Failed(job, failure->reason);
    else
        Post_Finished(job);
}

void GstSongDecoder::Post_Grown(quint64 job, SongSummary steps, double expectedSeconds)
{
    QMetaObject::invokeMethod(
        this,
        [this, job, steps = std::move(steps), expectedSeconds] {
            if (job == job_)
                emit Grown(steps, expectedSeconds);
        },
        Qt::QueuedConnection);
}

void GstSongDecoder::Post_Finished(quint64 job)
{
    QMetaObject::invokeMethod(
        this,
        [this, job] {
            if (job == job_)
                emit Finished();
        },
        Qt::QueuedConnection);
}

void GstSongDecoder::Post_Failed(quint64 job, const QString& reason)
{
    QMetaObject::invokeMethod(
        this,
        [this, job, reason] {
            if (job == job_)
                emit Failed(reason);
        },
        Qt::QueuedConnection);
}
