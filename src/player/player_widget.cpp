/*
 * Builds the player strip: three transport buttons beside a column holding the waveform seek bar
 * and a notice label. Button clicks and the bar's seek requests go straight to the MediaPlayer.
 * The player's Changed and ReadyStateChange signals, and changes in the machine's audio outputs,
 * come back through Follow_Player or Show_Current_Notice, which set the controls, the bar's length
 * and position, and the notice. The chosen notice is kept in noticeText_ so that a resize can fit
 * the same text to the bar's new width.
 */
#include "player/player_widget.h"

#include "forms/fitted_text.h"
#include "player/waveform_bar.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each button carries its name as object name, tooltip and accessible name. Qt::TabFocus means a
// click does not take focus away from where it was.
QToolButton* Transport_Button(QWidget* parent, const QString& name, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setFixedSize(30, 30);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

PlayerWidget::PlayerWidget(MediaPlayer& player, QWidget* parent)
    : QWidget(parent),
      player_(player),
      play_(Transport_Button(this, tr("Play"), QStyle::SP_MediaPlay)),
      pause_(Transport_Button(this, tr("Pause"), QStyle::SP_MediaPause)),
      stop_(Transport_Button(this, tr("Stop"), QStyle::SP_MediaStop)),
      seekBar_(new WaveformBar(this)),
      notice_(new QLabel(this))
{
    seekBar_->setObjectName("Seek bar");
    seekBar_->setAccessibleName(tr("Position"));

    notice_->setObjectName("Notice");
    // An ignored horizontal policy keeps a long notice from widening the strip; Show_Notice
    // shortens the text to the bar's width instead.
    notice_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    // Stretch 1 gives the bar all spare height of the column, leaving the notice only its own
    // line.
    right->addWidget(seekBar_, 1);
    right->addWidget(notice_);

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
    connect(seekBar_, &WaveformBar::Seek_Requested, this, [this](double seconds) { player_.Seek(seconds); });
    connect(&player_, &MediaPlayer::Changed, this, &PlayerWidget::Follow_Player);
    connect(&player_, &MediaPlayer::ReadyStateChange, this, &PlayerWidget::Follow_Player);
    // Only the notice depends on the outputs, so the controls are left as they are.
    connect(&devices_, &QMediaDevices::audioOutputsChanged, this, [this] {
        noOutput_ = QMediaDevices::audioOutputs().isEmpty();
        Show_Current_Notice();
    });

    // Read once here, since the signal reports only later changes.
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
    // The bar's width has changed, so the same text is fitted again rather than chosen again.
    Show_Notice(noticeText_);
}

void PlayerWidget::Follow_Player()
{
    // Controls work only while a file is open; when closed or opening, the bar gets length 0,
    // which makes it draw a plain groove and refuse seeks.
    const bool open = player_.OpenState() == MediaPlayer::Open_;
    for (QWidget* control : {static_cast<QWidget*>(play_), static_cast<QWidget*>(pause_),
                             static_cast<QWidget*>(stop_), static_cast<QWidget*>(seekBar_)})
        control->setEnabled(open);

    seekBar_->Set_Length(open ? player_.Duration() : 0);
    seekBar_->Set_Position(open ? player_.CurrentPosition() : 0);

    Show_Current_Notice();
}

void PlayerWidget::Tell(const QString& text)
{
    told_ = text;
    // The file and play state are remembered so that Show_Current_Notice drops the message once
    // either differs, for example after Play or after another file is opened.
    toldFile_ = player_.FileName();
    toldPlayState_ = player_.PlayState();
    Show_Current_Notice();
}

void PlayerWidget::Show_Current_Notice()
{
    if (player_.FileName() != toldFile_ || player_.PlayState() != toldPlayState_)
        told_.clear();
    // The order of precedence is the told message, then the player's error (never for the
    // placeholder file), then the missing-output notice; an empty result hides the label.
    const bool placeholder = !placeholder_.isEmpty() && player_.FileName() == placeholder_;
    const QString error = placeholder ? QString() : player_.ErrorText();
    const QString text = !told_.isEmpty() ? told_
                         : !error.isEmpty() ? error
                         : noOutput_      ? tr("No sound output on this machine")
                                          : QString();
    Show_Notice(text);
}

void PlayerWidget::Show_Notice(const QString& text)
{
    noticeText_ = text;
    notice_->setToolTip(text);
    // For "song.mp3: cannot be played", Fitted_Message gets "song.mp3" and "cannot be played"
    // separately; any other text is cut at the right to the bar's width.
    const QString name = QFileInfo(player_.FileName()).fileName();
    const QString about = name + QStringLiteral(": ");
    const int room = seekBar_->width();
    notice_->setText(!name.isEmpty() && text.startsWith(about)
                         ? Fitted_Message(name, text.mid(about.size()), notice_->fontMetrics(), room)
                         : notice_->fontMetrics().elidedText(text, Qt::ElideRight, room));
    notice_->setVisible(!text.isEmpty());
}
