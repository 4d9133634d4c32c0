#pragma once

#include "bindings/media_player.h"

#include <QMediaDevices>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

// The player strip: Play, Pause and Stop buttons and a seek bar that follows
// the position, plus a short notice line: why the open file was refused, until
// another is opened, or else that the machine has no sound output.
class PlayerWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlayerWidget(MediaPlayer& player, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The name that the program opens only to make the player let go of a
    // file: the strip says nothing about it.
    void setPlaceholder(const QString& name) { placeholder_ = name; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Follow_Player();
    void Seek_To_Slider();
    void Show_Current_Notice();
    void Show_Notice(const QString& text);

    MediaPlayer& player_;
    QMediaDevices devices_;
    QToolButton* play_;
    QToolButton* pause_;
    QToolButton* stop_;
    QSlider* seekBar_;
    QLabel* notice_;
    QString noticeText_;
    QString placeholder_;
    bool noOutput_ = false;
};
