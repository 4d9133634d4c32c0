#pragma once

#include "player/media_player.h"
#include "player/waveform_bar.h"

#include <QMediaDevices>
#include <QWidget>

class QLabel;
class QToolButton;

// The player strip: Play, Pause and Stop buttons and a seek bar, drawn as the
// song's waveform, that follows the position, plus a short notice line: why
// the open file was refused, until another is opened, or else that the
// machine has no sound output.
class PlayerWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlayerWidget(MediaPlayer& player, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The name that the program opens only to make the player let go of a
    // file: the strip says nothing about it.
    void setPlaceholder(const QString& name) { placeholder_ = name; }
    // The strip follows the player's position and length; the song's shape
    // and marks are the caller's to give.
    WaveformBar& Waveform() { return *seekBar_; }
    // A few words for the operator, shown until the player's file or play
    // state changes.
    void Tell(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Follow_Player();
    void Show_Current_Notice();
    void Show_Notice(const QString& text);

    MediaPlayer& player_;
    QMediaDevices devices_;
    QToolButton* play_;
    QToolButton* pause_;
    QToolButton* stop_;
    WaveformBar* seekBar_;
    QLabel* notice_;
    QString noticeText_;
    QString placeholder_;
    QString told_;
    QString toldFile_;
    int toldPlayState_ = MediaPlayer::Stopped;
    bool noOutput_ = false;
};
