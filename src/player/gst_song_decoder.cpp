#include "player/gst_song_decoder.h"

#include "player/decoded_summariser.h"

#include <QFile>
#include <QFileInfo>

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <optional>

namespace {

// Stopping a decoding takes a few milliseconds; far longer, its read is held.
constexpr auto Stop_Wait = std::chrono::milliseconds(50);

// Why a pipeline stopped.
struct Failure {
    QString reason;
    bool unknownType = false;  // nothing in the file was recognised
};

// filesrc ! decodebin ! audioconvert ! appsink on the file's first sound
// stream, at its own rate and channels. The summary is made on the pipeline's
// thread as each buffer arrives: no buffer waits, no thread is woken for it.
// An MPEG audio parser ahead of decodebin reads files too short for their type
// to be found.
class Pipeline {
public:
    enum class Start { Find_Type, Mpeg_Audio };
    using Hand_On = std::function<void(SongSummary, double expectedSeconds)>;

    // `onEnd` is called, on any thread, once the stream has ended or failed.
    Pipeline(const QString& path, Start start, Hand_On handOn, std::function<void()> onEnd)
        : handOn_(std::move(handOn))
        , onEnd_(std::move(onEnd))
        , summariser_([this](SongSummary steps) { handOn_(std::move(steps), Expected_Seconds()); })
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

        GstCaps* formats = gst_caps_from_string("audio/x-raw,format={" GST_AUDIO_NE(F32) "," GST_AUDIO_NE(S16)
                                                "},layout={interleaved,non-interleaved}");
        g_object_set(sink_, "caps", formats, "sync", FALSE, "enable-last-sample", FALSE, nullptr);
        gst_caps_unref(formats);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &Pipeline::New_Sample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink_), &callbacks, this, nullptr);

        GstBus* bus = gst_element_get_bus(pipeline_);
        gst_bus_set_sync_handler(bus, &Pipeline::Posted, this, nullptr);
        gst_object_unref(bus);

        g_signal_connect(decoder, "pad-added", G_CALLBACK(&Pipeline::Pad_Added), this);
        linked_ = linked_ && gst_element_link(convert_, sink_);
    }

    ~Pipeline()
    {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
        if (firstError_)
            gst_message_unref(firstError_);
    }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    bool Play()
    {
        return linked_ && gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    const std::atomic<bool>& Ended() const { return ended_; }

    // Once ended: why it failed, or nothing once every step was handed on.
    std::optional<Failure> Finish()
    {
        if (auto failure = Error())
            return failure;
        summariser_.Finish();
        if (summariser_.Steps() == 0)
            return Failure{GstSongDecoder::tr("No sound in the file")};
        return std::nullopt;
    }

    // The first error posted, if any.
    std::optional<Failure> Error() const
    {
        GstMessage* message = firstError_;
        if (!message)
            return std::nullopt;
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        Failure failure = Why(error);
        g_clear_error(&error);
        return failure;
    }

private:
    double Expected_Seconds()
    {
        gint64 duration = 0;
        if (expectedSeconds_ <= 0 && gst_element_query_duration(sink_, GST_FORMAT_TIME, &duration) && duration > 0)
            expectedSeconds_ = double(duration) / GST_SECOND;
        return expectedSeconds_;
    }

    static GstFlowReturn New_Sample(GstAppSink* sink, gpointer data)
    {
        auto* self = static_cast<Pipeline*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        const bool added = sample && self->summariser_.Add(sample);
        if (sample)
            gst_sample_unref(sample);
        if (added)
            return GST_FLOW_OK;
        GST_ELEMENT_ERROR(sink, STREAM, DECODE, (nullptr), ("the samples cannot be summarised"));
        return GST_FLOW_ERROR;
    }

    // Called on the posting thread: only the end and the first error matter,
    // and no message is kept on the bus.
    static GstBusSyncReply Posted(GstBus*, GstMessage* message, gpointer data)
    {
        auto* self = static_cast<Pipeline*>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GstMessage* none = nullptr;
            if (self->firstError_.compare_exchange_strong(none, message))
                gst_message_ref(message);
        }
        if (GST_MESSAGE_TYPE(message) & (GST_MESSAGE_EOS | GST_MESSAGE_ERROR)) {
            self->ended_ = true;
            self->onEnd_();
        }
        return GST_BUS_DROP;
    }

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

    Hand_On handOn_;
    std::function<void()> onEnd_;
    // Used by the pipeline's thread, then by the worker once the stream has
    // ended; it outlives the pipeline's threads.
    DecodedSummariser summariser_;
    double expectedSeconds_ = 0;
    GstElement* pipeline_ = nullptr;
    GstElement* convert_ = nullptr;
    GstElement* sink_ = nullptr;
    bool linked_ = false;
    std::atomic<bool> ended_{false};
    std::atomic<GstMessage*> firstError_{nullptr};
    // Set on a streaming thread, read after that thread's error.
    std::atomic<bool> soundFound_{false};
};

}  // namespace

struct GstSongDecoder::Job {
    quint64 number = 0;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;      // guarded by lock
    bool finished = false;  // guarded by lock
    GstSongDecoder* owner = nullptr;  // guarded by lock; none once stopped
};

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
    job_ = std::make_shared<Job>();
    job_->number = ++jobNumber_;
    job_->owner = this;
    std::thread([job = job_, fileName] {
        Decode(job, fileName);
        const std::lock_guard lock(job->lock);
        job->finished = true;
        job->wake.notify_all();
    }).detach();
}

void GstSongDecoder::Cancel()
{
    Stop_Worker();
    ++jobNumber_;
}

// A stopped worker ends within milliseconds, unless a read holds it.
void GstSongDecoder::Stop_Worker()
{
    if (!job_)
        return;
    std::unique_lock lock(job_->lock);
    job_->stop = true;
    job_->owner = nullptr;
    job_->wake.notify_all();
    job_->wake.wait_for(lock, Stop_Wait, [&] { return job_->finished; });
    lock.unlock();
    job_.reset();
}

bool GstSongDecoder::Wait_For(Job& job, const std::atomic<bool>& ended)
{
    std::unique_lock lock(job.lock);
    job.wake.wait(lock, [&] { return job.stop || ended; });
    return !job.stop;
}

void GstSongDecoder::Wake_Worker(Job& job)
{
    const std::lock_guard lock(job.lock);
    job.wake.notify_all();
}

bool GstSongDecoder::Stopping(Job& job)
{
    const std::lock_guard lock(job.lock);
    return job.stop;
}

void GstSongDecoder::Decode(const std::shared_ptr<Job>& job, const QString& fileName)
{
    const auto failed = [&](const QString& reason) {
        Post(*job, [reason](GstSongDecoder& decoder) { emit decoder.Failed(reason); });
    };
    const QFileInfo file(fileName);
    if (!file.exists())
        return failed(tr("The file is gone"));
    if (file.isDir())
        return failed(tr("Not a sound file"));
    if (file.size() == 0)
        return failed(tr("The file is empty"));

    const auto summarise = [&](Pipeline::Start start) -> std::optional<Failure> {
        Pipeline pipeline(
            file.absoluteFilePath(), start,
            [&](SongSummary steps, double expectedSeconds) {
                Post(*job, [steps = std::move(steps), expectedSeconds](GstSongDecoder& decoder) {
                    emit decoder.Grown(steps, expectedSeconds);
                });
            },
            [job] { Wake_Worker(*job); });
        if (!pipeline.Play())
            return pipeline.Error().value_or(Failure{tr("Could not decode the file")});
        if (!Wait_For(*job, pipeline.Ended()))
            return std::nullopt;
        return pipeline.Finish();
    };
    // A file of one MPEG frame is too short for its type to be found; its name says it.
    static const QStringList mpegAudio = {"mp1", "mp2", "mp3", "mpa", "mpga"};
    std::optional<Failure> failure = summarise(Pipeline::Start::Find_Type);
    if (failure && failure->unknownType && mpegAudio.contains(file.suffix().toLower()))
        failure = summarise(Pipeline::Start::Mpeg_Audio);
    if (Stopping(*job))
        return;
    if (failure)
        failed(failure->reason);
    else
        Post(*job, [](GstSongDecoder& decoder) { emit decoder.Finished(); });
}

// Queued to the decoder's thread while it still wants this job's signals; a
// decoder destroyed before it runs drops it.
void GstSongDecoder::Post(Job& job, std::function<void(GstSongDecoder&)> signal)
{
    const std::lock_guard lock(job.lock);
    if (!job.owner)
        return;
    QMetaObject::invokeMethod(
        job.owner,
        [decoder = job.owner, number = job.number, signal = std::move(signal)] {
            if (number == decoder->jobNumber_)
                signal(*decoder);
        },
        Qt::QueuedConnection);
}
