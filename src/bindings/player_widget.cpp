/*
 * Builds the transport strip and keeps it in step with the MediaPlayer: both Changed and
 * ReadyStateChange call Follow_Player, which enables the controls only while the player reports
 * Open_, moves the seek bar in milliseconds unless the user holds it, and refreshes the notice.
 * The notice shows the player's error, unless the open file is the placeholder, otherwise that no
 * audio output exists, otherwise nothing. Its full text is kept so it can be elided again to the
 * seek bar's width on each resize.
 */
#include "bindings/player_widget.h"

#include <QAudioDevice>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

QToolButton* Transport_Button(QWidget* parent, const QString& name, QStyle::StandardPixmap icon)
{
    // One name serves as object name, tooltip and accessible name; TabFocus keeps a mouse click
    // from taking the focus.
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setFixedSize(30, 30);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

int Milliseconds(double seconds)
{
    // Clamps to the slider's int range: 2.5 s gives 2500, a negative time gives 0, and a very long
    // time gives INT_MAX.
    return int(qBound(0.0, seconds * 1000, double(std::numeric_limits<int>::max())));
}

}  // namespace

PlayerWidget::PlayerWidget(MediaPlayer& player, QWidget* parent)
    : QWidget(parent),
      player_(player),
      play_(Transport_Button(this, tr("Play"), QStyle::SP_MediaPlay)),
      pause_(Transport_Button(this, tr("Pause"), QStyle::SP_MediaPause)),
      stop_(Transport_Button(this, tr("Stop"), QStyle::SP_MediaStop)),
      seekBar_(new QSlider(Qt::Horizontal, this)),
      notice_(new QLabel(this))
{
    seekBar_->setObjectName("Seek bar");
    seekBar_->setAccessibleName(tr("Position"));
    // Values are milliseconds: a page step moves 5 s, an arrow key 1 s.
    seekBar_->setPageStep(5000);
    seekBar_->setSingleStep(1000);

    notice_->setObjectName("Notice");
    QFont small = notice_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    notice_->setFont(small);
    // An ignored horizontal policy keeps a long notice from widening the strip; the text is elided
    // instead.
    notice_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addStretch();
    right->addWidget(seekBar_);
    right->addWidget(notice_);
    right->addStretch();

    auto* strip = new QHBoxLayout(this);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->setSpacing(2);
    strip->addWidget(play_);
    strip->addWidget(pause_);
    strip->addWidget(stop_);
    strip->addSpacing(4);
    strip->addLayout(right, 1);

    connect(play_, &QToolButton::clicked, this, [this] { player_.Play(); });
    connect(pause_, &QToolButton::clicked, this, [this] { player_.Pause(); });
    connect(stop_, &QToolButton::clicked, this, [this] { player_.Stop(); });
    connect(seekBar_, &QSlider::sliderReleased, this, &PlayerWidget::Seek_To_Slider);
    // The slider position already holds the action's target when this fires, so keys, page clicks
    // and the wheel seek at once.
    connect(seekBar_, &QSlider::actionTriggered, this, [this](int action) {
        // A drag seeks once, on release.
        if (action != QAbstractSlider::SliderMove)
            Seek_To_Slider();
    });
    connect(&player_, &MediaPlayer::Changed, this, &PlayerWidget::Follow_Player);
    connect(&player_, &MediaPlayer::ReadyStateChange, this, &PlayerWidget::Follow_Player);
    connect(&devices_, &QMediaDevices::audioOutputsChanged, this, [this] {
        noOutput_ = QMediaDevices::audioOutputs().isEmpty();
        Show_Current_Notice();
    });

    // Read before the first Follow_Player so the initial notice is correct.
    noOutput_ = QMediaDevices::audioOutputs().isEmpty();
    Follow_Player();
}

QSize PlayerWidget::sizeHint() const
{
    return {409, 41};
}

void PlayerWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The full text is elided again to the new seek bar width.
    Show_Notice(noticeText_);
}

void PlayerWidget::Follow_Player()
{
    const bool open = player_.OpenState() == MediaPlayer::Open_;
    for (QWidget* control : {static_cast<QWidget*>(play_), static_cast<QWidget*>(pause_),
                             static_cast<QWidget*>(stop_), static_cast<QWidget*>(seekBar_)})
        control->setEnabled(open);

    // Left alone while held, so an update from the player does not pull the handle out of the
    // user's drag.
    if (!seekBar_->isSliderDown()) {
        // The maximum is set before the value so the new position is not clamped to the old range.
        seekBar_->setMaximum(open ? Milliseconds(player_.Duration()) : 0);
        seekBar_->setValue(open ? Milliseconds(player_.CurrentPosition()) : 0);
    }

    Show_Current_Notice();
}

void PlayerWidget::Seek_To_Slider()
{
    player_.Seek(seekBar_->sliderPosition() / 1000.0);
}

void PlayerWidget::Show_Current_Notice()
{
    // An empty placeholder matches no file name.
    const bool placeholder = !placeholder_.isEmpty() && player_.FileName() == placeholder_;
    const QString error = placeholder ? QString() : player_.ErrorText();
    const QString text = !error.isEmpty() ? error
                         : noOutput_      ? tr("No sound output on this machine")
                                          : QString();
    Show_Notice(text);
}

void PlayerWidget::Show_Notice(const QString& text)
{
    noticeText_ = text;
    notice_->setToolTip(text);
    // The full text stays in the tooltip and in noticeText_; only the visible copy is shortened.
    notice_->setText(notice_->fontMetrics().elidedText(text, Qt::ElideRight, seekBar_->width()));
    notice_->setVisible(!text.isEmpty());
}
