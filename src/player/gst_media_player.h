#pragma once

#include "common/away_work.h"
#include "player/media_player.h"

#include <QTimer>

#include <atomic>
#include <deque>
#include <mutex>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
typedef struct _GError GError;

// The media player over a GStreamer playbin of its own. Qt 6.4's QMediaPlayer
// can deadlock while opening a file (its seek after loading races the
// decoder's new-pad handler for the same locks), so it is not used for playing.
class GstMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    explicit GstMediaPlayer(QObject* parent = nullptr);
    ~GstMediaPlayer() override;

    void Open(const QString& fileName) override;
    QString FileName() const override;
    double CurrentPosition() const override;
    double Duration() const override;
    int PlayState() const override;
    int OpenState() const override;
    int ReadyState() const override;
    QString ErrorText() const override;

    void Play() override;
    void Pause() override;
    void Stop() override;
    void Seek(double seconds) override;

private:
    enum class Stage { None, Loading, Ready };

    GstElement* Make_Playbin();
    void Wire(GstElement* playbin);
    void Unwire(GstElement* playbin);
    // What opening a file found: why it can't be played, or its tag's length.
    struct FileLook {
        QString refusal;
        QString path;
        double tagSeconds = 0;
    };
    static FileLook Look_At(const QString& path);
    void Load_Looked_At(const FileLook& look);
    void Load();
    bool Try_As_Mpeg_Audio(const GError* error);
    static QString Reason(const GError* error);
    void Drain_Bus();
    GstMessage* Take_Message();
    void Close_File();
    void Handle(GstMessage* message);
    void Refuse(const QString& reason);
    void Set_Stage(Stage stage);
    void Set_Play_State(int state);
    void Seek_To(qint64 nanoseconds);

    GstElement* playbin_ = nullptr;
    // The bus's messages, taken over as they are posted: the bus queues a
    // message only after its sync handler returns, so a drain woken by the
    // handler could run before the message was there and leave it, the last
    // one (the end of the song) for good.
    std::mutex messagesLock_;
    std::deque<GstMessage*> messages_;
    // Set by the streaming threads; one wake-up for any number of messages.
    std::atomic<bool> drainPosted_{false};
    // Read by the streaming threads as they build the decoding chain.
    std::atomic<bool> forceMpegAudio_{false};
    int loads_ = 0;
    QTimer playingTicks_;
    QString fileName_;
    QString errorText_;
    Stage stage_ = Stage::None;
    int playState_ = Stopped;
    bool atEnd_ = false;
    double tagDuration_ = 0;
    mutable qint64 lastPosition_ = 0;   // ns, for when the pipeline cannot say
    mutable qint64 knownDuration_ = 0;  // ns, the backend's once it has one
    AwayWork<FileLook> fileLook_{this};
};
