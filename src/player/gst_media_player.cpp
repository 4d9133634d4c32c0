#include "player/gst_media_player.h"

#include "player/tag_bounds.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gst/gst.h>
#include <taglib/fileref.h>

#include <future>
#include <thread>

namespace {

// playbin's flags: sound only, so a video file plays its sound and opens no window.
constexpr int Play_Audio = 0x02;
constexpr int Play_Soft_Volume = 0x10;

constexpr int Playing_Tick_Ms = 100;

// A file is looked at and its tag read in milliseconds; the window answers
// within 100 ms.
constexpr auto Look_Wait = std::chrono::milliseconds(80);

// Closing a file takes a few milliseconds; far longer, its read is held.
constexpr auto Close_Wait = std::chrono::milliseconds(50);

// The length as the file's own headers give it; 0 when they give none.
double Tag_Duration(const QString& path)
{
    if (!Tags_Within_Bounds(path))
        return 0;
    try {
        const TagLib::FileRef file(QFile::encodeName(path).constData());
        if (file.isNull() || !file.audioProperties())
            return 0;
        return file.audioProperties()->lengthInMilliseconds() / 1000.0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace

GstMediaPlayer::GstMediaPlayer(QObject* parent)
    : MediaPlayer(parent)
{
    gst_init(nullptr, nullptr);
    playbin_ = Make_Playbin();
    playingTicks_.setInterval(Playing_Tick_Ms);
    connect(&playingTicks_, &QTimer::timeout, this, &MediaPlayer::Changed);
}

GstElement* GstMediaPlayer::Make_Playbin()
{
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin)
        return nullptr;
    gst_object_ref_sink(playbin);
    g_object_set(playbin, "flags", Play_Audio | Play_Soft_Volume, nullptr);
    Wire(playbin);
    // A file of a single MPEG frame is too short for its type to be found:
    // on a second try its name tells the type.
    g_signal_connect(playbin, "element-setup",
                     G_CALLBACK(+[](GstElement*, GstElement* element, gpointer data) {
                         auto* self = static_cast<GstMediaPlayer*>(data);
                         GstElementFactory* factory = gst_element_get_factory(element);
                         if (!self->forceMpegAudio_ || !factory
                             || g_strcmp0(GST_OBJECT_NAME(factory), "typefind") != 0)
                             return;
                         GstCaps* mpeg = gst_caps_from_string("audio/mpeg, mpegversion=(int)1");
                         g_object_set(element, "force-caps", mpeg, nullptr);
                         gst_caps_unref(mpeg);
                     }),
                     this);
    return playbin;
}

// Messages come on GStreamer's threads; they are read on ours.
void GstMediaPlayer::Wire(GstElement* playbin)
{
    GstBus* bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* message, gpointer data) {
            auto* self = static_cast<GstMediaPlayer*>(data);
            {
                const std::lock_guard lock(self->messagesLock_);
                self->messages_.push_back(gst_message_ref(message));
            }
            if (!self->drainPosted_.exchange(true))
                QMetaObject::invokeMethod(self, [self] { self->Drain_Bus(); }, Qt::QueuedConnection);
            return GST_BUS_DROP;
        },
        this, nullptr);
    gst_object_unref(bus);
}

void GstMediaPlayer::Unwire(GstElement* playbin)
{
    GstBus* bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
}

GstMediaPlayer::~GstMediaPlayer()
{
    if (!playbin_)
        return;
    Close_File();
    if (!playbin_)
        return;
    Unwire(playbin_);
    g_signal_handlers_disconnect_by_data(playbin_, this);
    gst_object_unref(playbin_);
}

void GstMediaPlayer::Open(const QString& fileName)
{
    fileName_ = fileName;
    errorText_.clear();
    tagDuration_ = 0;
    knownDuration_ = 0;
    lastPosition_ = 0;
    atEnd_ = false;
    forceMpegAudio_ = false;
    if (playbin_)
        Close_File();
    Set_Play_State(Stopped);
    Set_Stage(Stage::Loading);

    // The file is looked at and its tag read on a thread of their own: a share
    // that stops answering holds that thread, and the load goes on once it
    // answers, unless another file was opened meanwhile.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    const std::optional<FileLook> look = fileLook_.Start([path] { return Look_At(path); }, Look_Wait,
                                                         [this](const FileLook& late) { Load_Looked_At(late); });
    if (look)
        Load_Looked_At(*look);
}

GstMediaPlayer::FileLook GstMediaPlayer::Look_At(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return {tr("no such file"), path, 0};
    if (file.isDir())
        return {tr("is a folder"), path, 0};
    if (!file.isReadable())
        return {tr("cannot be read"), path, 0};
    return {{}, path, Tag_Duration(path)};
}

void GstMediaPlayer::Load_Looked_At(const FileLook& look)
{
    if (!look.refusal.isEmpty())
        return Refuse(look.refusal);
    if (!playbin_)
        return Refuse(tr("GStreamer's playbin is not installed"));
    tagDuration_ = look.tagSeconds;
    gchar* uri = gst_filename_to_uri(QFile::encodeName(look.path).constData(), nullptr);
    g_object_set(playbin_, "uri", uri, nullptr);
    g_free(uri);
    Load();
    emit Changed();
}

void GstMediaPlayer::Load()
{
    const int load = ++loads_;
    if (gst_element_set_state(playbin_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE)
        return;
    Drain_Bus();  // its error says why, or starts another try
    if (stage_ == Stage::Loading && load == loads_)
        Refuse(tr("not a sound file this player can play"));
}

bool GstMediaPlayer::Try_As_Mpeg_Audio(const GError* error)
{
    static const QStringList mpegAudio = {"mp1", "mp2", "mp3", "mpa", "mpga"};
    const bool typeUnknown = error && error->domain == GST_STREAM_ERROR
                             && error->code == GST_STREAM_ERROR_TYPE_NOT_FOUND;
    if (!typeUnknown || forceMpegAudio_
        || !mpegAudio.contains(QFileInfo(fileName_).suffix().toLower()))
        return false;
    forceMpegAudio_ = true;
    Close_File();
    Load();
    return true;
}

// What went wrong, in the operator's words rather than the library's.
QString GstMediaPlayer::Reason(const GError* error)
{
    if (error && error->domain == GST_RESOURCE_ERROR)
        return error->code == GST_RESOURCE_ERROR_NOT_FOUND ? tr("no such file") : tr("cannot be read");
    if (error && error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return tr("no decoder for its kind of sound is installed");
    if (error && error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
            return tr("no decoder for its kind of sound is installed");
        case GST_STREAM_ERROR_DECODE:
        case GST_STREAM_ERROR_DEMUX:
        case GST_STREAM_ERROR_FORMAT:
            return tr("its sound is damaged");
        default:
            break;
        }
    }
    return tr("not a sound file this player can play");
}

QString GstMediaPlayer::FileName() const
{
    return fileName_;
}

// While a file loads, its pipeline is not asked: a streaming thread held in a
// read could hold the answer.
double GstMediaPlayer::CurrentPosition() const
{
    if (stage_ == Stage::None)
        return 0;
    if (stage_ == Stage::Loading)
        return lastPosition_ / double(GST_SECOND);
    gint64 position = 0;
    if (gst_element_query_position(playbin_, GST_FORMAT_TIME, &position) && position >= 0)
        lastPosition_ = position;
    return lastPosition_ / double(GST_SECOND);
}

double GstMediaPlayer::Duration() const
{
    if (stage_ == Stage::None)
        return 0;
    if (stage_ == Stage::Loading)
        return tagDuration_;
    // Some formats (MPEG layer II) get a length from the backend only once they have played.
    if (knownDuration_ <= 0) {
        gint64 duration = 0;
        if (gst_element_query_duration(playbin_, GST_FORMAT_TIME, &duration) && duration > 0)
            knownDuration_ = duration;
    }
    return knownDuration_ > 0 ? knownDuration_ / double(GST_SECOND) : tagDuration_;
}

int GstMediaPlayer::PlayState() const
{
    return playState_;
}

int GstMediaPlayer::OpenState() const
{
    switch (stage_) {
    case Stage::Ready: return Open_;
    case Stage::Loading: return Opening;
    case Stage::None: break;
    }
    return Closed;
}

int GstMediaPlayer::ReadyState() const
{
    switch (stage_) {
    case Stage::Ready: return Complete;
    case Stage::Loading: return Loading;
    case Stage::None: break;
    }
    return Uninitialized;
}

QString GstMediaPlayer::ErrorText() const
{
    return errorText_;
}

void GstMediaPlayer::Play()
{
    if (stage_ != Stage::Ready)
        return;
    if (atEnd_)
        Seek_To(0);
    gst_element_set_state(playbin_, GST_STATE_PLAYING);
    Set_Play_State(Playing);
}

void GstMediaPlayer::Pause()
{
    if (stage_ != Stage::Ready)
        return;
    if (atEnd_)
        Seek_To(0);
    gst_element_set_state(playbin_, GST_STATE_PAUSED);
    Set_Play_State(Paused);
}

void GstMediaPlayer::Stop()
{
    if (stage_ != Stage::Ready)
        return;
    gst_element_set_state(playbin_, GST_STATE_PAUSED);
    Seek_To(0);
    Set_Play_State(Stopped);
}

void GstMediaPlayer::Seek(double seconds)
{
    if (stage_ == Stage::Ready)
        Seek_To(qint64(qMax(0.0, seconds) * GST_SECOND));
}

void GstMediaPlayer::Seek_To(qint64 nanoseconds)
{
    gst_element_seek_simple(playbin_, GST_FORMAT_TIME,
                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), nanoseconds);
    lastPosition_ = nanoseconds;
    atEnd_ = false;
    emit Changed();
}

void GstMediaPlayer::Drain_Bus()
{
    drainPosted_ = false;
    while (GstMessage* message = Take_Message()) {
        Handle(message);
        gst_message_unref(message);
    }
}

GstMessage* GstMediaPlayer::Take_Message()
{
    const std::lock_guard lock(messagesLock_);
    if (messages_.empty())
        return nullptr;
    GstMessage* message = messages_.front();
    messages_.pop_front();
    return message;
}

// Going to NULL closes the file; its messages not yet handled go with it. A
// streaming thread held in a read by a share that stopped answering holds that
// change as long as the share: after a short wait the playbin is left to end
// on its own, and a fresh one takes its place.
void GstMediaPlayer::Close_File()
{
    Unwire(playbin_);
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread([playbin = GST_ELEMENT(gst_object_ref(playbin_)), closed] {
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
        closed->set_value();
    }).detach();
    if (done.wait_for(Close_Wait) == std::future_status::ready) {
        Wire(playbin_);
    } else {
        // A second try at the same file (as MPEG audio) needs its name.
        gchar* uri = nullptr;
        g_object_get(playbin_, "uri", &uri, nullptr);
        g_signal_handlers_disconnect_by_data(playbin_, this);
        gst_object_unref(playbin_);
        playbin_ = Make_Playbin();
        if (playbin_)
            g_object_set(playbin_, "uri", uri, nullptr);
        g_free(uri);
    }
    const std::lock_guard lock(messagesLock_);
    for (GstMessage* message : messages_)
        gst_message_unref(message);
    messages_.clear();
}

void GstMediaPlayer::Handle(GstMessage* message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        if (stage_ != Stage::None) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            if (!Try_As_Mpeg_Audio(error))
                Refuse(Reason(error));
            g_clear_error(&error);
        }
        break;
    case GST_MESSAGE_ASYNC_DONE:
        // The first preroll of a file ends its loading.
        if (stage_ == Stage::Loading) {
            gint audioStreams = 0;
            g_object_get(playbin_, "n-audio", &audioStreams, nullptr);
            if (audioStreams > 0)
                Set_Stage(Stage::Ready);
            else
                Refuse(tr("not a sound file this player can play"));
        }
        emit Changed();
        break;
    case GST_MESSAGE_EOS:
        if (stage_ == Stage::Ready && playState_ == Playing) {
            CurrentPosition();  // keep the end's position once the pipeline pauses
            gst_element_set_state(playbin_, GST_STATE_PAUSED);
            atEnd_ = true;
            Set_Play_State(Stopped);
        }
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        knownDuration_ = 0;
        emit Changed();
        break;
    default:
        break;
    }
}

void GstMediaPlayer::Refuse(const QString& reason)
{
    // One reason per Open: the first one found says the most.
    const QString shownName = QFileInfo(fileName_).fileName();
    if (errorText_.isEmpty())
        errorText_ = shownName.isEmpty() ? reason : shownName + ": " + reason;
    if (playbin_)
        Close_File();
    atEnd_ = false;
    lastPosition_ = 0;
    Set_Play_State(Stopped);
    Set_Stage(Stage::None);
    emit Changed();
}

void GstMediaPlayer::Set_Stage(Stage stage)
{
    if (stage == stage_)
        return;
    stage_ = stage;
    emit ReadyStateChange(ReadyState());
}

void GstMediaPlayer::Set_Play_State(int state)
{
    if (state == Playing)
        playingTicks_.start();
    else
        playingTicks_.stop();
    if (state == playState_)
        return;
    playState_ = state;
    emit Changed();
}
