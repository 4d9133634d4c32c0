#include "bindings/qt_media_player.h"

#include <QFileInfo>
#include <QUrl>

#include <taglib/fileref.h>

namespace {

// The length as the file's own headers give it; 0 when they give none.
double Tag_Duration(const QString& path)
{
    const TagLib::FileRef file(QFile::encodeName(path).constData());
    if (file.isNull() || !file.audioProperties())
        return 0;
    return file.audioProperties()->lengthInMilliseconds() / 1000.0;
}

}  // namespace

QtMediaPlayer::QtMediaPlayer(QObject* parent)
    : MediaPlayer(parent)
{
    player_.setAudioOutput(&output_);
    connect(&player_, &QMediaPlayer::mediaStatusChanged, this,
            &QtMediaPlayer::Media_Status_Changed);
    connect(&player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) {
                if (stage_ != Stage::None)
                    Refuse(text.isEmpty() ? tr("not a sound file this player can play") : text);
            });
    connect(&player_, &QMediaPlayer::positionChanged, this, &MediaPlayer::Changed);
    connect(&player_, &QMediaPlayer::durationChanged, this, &MediaPlayer::Changed);
    connect(&player_, &QMediaPlayer::playbackStateChanged, this, &MediaPlayer::Changed);
    // A sound device plugged in later is used from then on.
    connect(&devices_, &QMediaDevices::audioOutputsChanged, this,
            [this] { output_.setDevice(QMediaDevices::defaultAudioOutput()); });
}

void QtMediaPlayer::Open(const QString& fileName)
{
    fileName_ = fileName;
    errorText_.clear();
    tagDuration_ = 0;
    loadingSeen_ = false;
    Set_Stage(Stage::Loading);
    // Setting the same source again does nothing, and the empty source closes the old file now.
    player_.setSource(QUrl());

    const QFileInfo file(fileName);
    if (!file.exists())
        return Refuse(tr("no such file"));
    if (file.isDir())
        return Refuse(tr("is a folder"));
    if (!file.isReadable())
        return Refuse(tr("cannot be read"));

    tagDuration_ = Tag_Duration(file.absoluteFilePath());
    player_.setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    emit Changed();
}

QString QtMediaPlayer::FileName() const
{
    return fileName_;
}

double QtMediaPlayer::CurrentPosition() const
{
    return stage_ == Stage::None ? 0 : player_.position() / 1000.0;
}

double QtMediaPlayer::Duration() const
{
    if (stage_ == Stage::None)
        return 0;
    // Some formats (MPEG layer II) get a length from the backend only once they have played.
    const qint64 known = player_.duration();
    return known > 0 ? known / 1000.0 : tagDuration_;
}

int QtMediaPlayer::PlayState() const
{
    switch (player_.playbackState()) {
    case QMediaPlayer::PlayingState: return Playing;
    case QMediaPlayer::PausedState: return Paused;
    case QMediaPlayer::StoppedState: break;
    }
    return Stopped;
}

int QtMediaPlayer::OpenState() const
{
    switch (stage_) {
    case Stage::Ready: return Open_;
    case Stage::Loading: return Opening;
    case Stage::None: break;
    }
    return Closed;
}

int QtMediaPlayer::ReadyState() const
{
    switch (stage_) {
    case Stage::Ready: return Complete;
    case Stage::Loading: return Loading;
    case Stage::None: break;
    }
    return Uninitialized;
}

QString QtMediaPlayer::ErrorText() const
{
    return errorText_;
}

void QtMediaPlayer::Play()
{
    if (stage_ == Stage::Ready) {
        replayedAtStart_ = false;
        player_.play();
    }
}

void QtMediaPlayer::Pause()
{
    if (stage_ == Stage::Ready)
        player_.pause();
}

void QtMediaPlayer::Stop()
{
    player_.stop();
}

void QtMediaPlayer::Seek(double seconds)
{
    if (stage_ == Stage::Ready)
        player_.setPosition(qint64(seconds * 1000));
}

void QtMediaPlayer::Media_Status_Changed(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadingMedia:
        loadingSeen_ = stage_ == Stage::Loading;
        break;
    case QMediaPlayer::LoadedMedia:
        // A "loaded" that comes before "loading" is left over from the previous file;
        // one without sound can come just before the error for a file that is not audio.
        if (stage_ == Stage::Loading && loadingSeen_) {
            if (player_.hasAudio())
                Set_Stage(Stage::Ready);
            else
                Refuse(tr("not a sound file this player can play"));
        }
        break;
    case QMediaPlayer::EndOfMedia:
        // Under load the backend can report the end at the very start of playback, a
        // leftover of the file opened before; playing again once then plays the song.
        if (player_.position() == 0 && !replayedAtStart_) {
            replayedAtStart_ = true;
            player_.play();
        }
        break;
    case QMediaPlayer::InvalidMedia:
        if (stage_ != Stage::None)
            Refuse(tr("not a sound file this player can play"));
        break;
    default:
        break;
    }
    emit Changed();
}

void QtMediaPlayer::Refuse(const QString& reason)
{
    // One reason per Open: the first one found says the most.
    const QString shownName = QFileInfo(fileName_).fileName();
    if (errorText_.isEmpty())
        errorText_ = shownName.isEmpty() ? reason : shownName + ": " + reason;
    player_.setSource(QUrl());
    Set_Stage(Stage::None);
    emit Changed();
}

void QtMediaPlayer::Set_Stage(Stage stage)
{
    if (stage == stage_)
        return;
    stage_ = stage;
    emit ReadyStateChange(ReadyState());
}
