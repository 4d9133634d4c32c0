#pragma once

#include "bindings/media_player.h"

#include <QMediaDevices>
#include <QTimer>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

// The player strip: Play, Pause and Stop buttons and a seek bar that follows
// the position, plus a short notice line (no sound output, a refused file).
class PlayerWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlayerWidget(MediaPlayer& player, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Follow_Player();
    void Seek_To_Slider();
    void Show_Notice(const QString& text);
    void Show_Standing_Notice();

    MediaPlayer& player_;
    QMediaDevices devices_;
    QToolButton* play_;
    QToolButton* pause_;
    QToolButton* stop_;
    QSlider* seekBar_;
    QLabel* notice_;
    QString noticeText_;
    QString shownError_;
    QTimer errorTimer_;
};
