/*
 * Declares a MediaPlayer that drives a QMediaPlayer through a QAudioOutput and keeps its own
 * stage: None with no file, Loading while the backend reads one, and Ready once it is loaded with
 * sound. Refuse keeps the first reason per Open and drops back to None.
 */
#pragma once

#include "bindings/media_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>

// The media player over Qt Multimedia, which plays through GStreamer here.
class QtMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    explicit QtMediaPlayer(QObject* parent = nullptr);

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

    void Media_Status_Changed(QMediaPlayer::MediaStatus status);
    void Refuse(const QString& reason);
    void Set_Stage(Stage stage);

    QMediaDevices devices_;
    QAudioOutput output_;
    QMediaPlayer player_;
    QString fileName_;
    QString errorText_;
    Stage stage_ = Stage::None;
    // Set only when the backend reports loading during the current Open, so a stale "loaded" left
    // over from the previous file is not taken as this file's.
    bool loadingSeen_ = false;
    bool replayedAtStart_ = false;
    // The length read from the file's own headers, used while the backend reports no length of its
    // own.
    double tagDuration_ = 0;
};
