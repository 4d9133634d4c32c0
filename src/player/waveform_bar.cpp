/*
 * Draws the seek bar as a song's waveform on a dark panel and turns mouse and key input into seek
 * requests. The length given to Set_Length scales every mapping between seconds and pixels, which
 * X_Of and Seconds_At make within the Track rectangle. Summary steps arrive through Add_Shape and
 * are reduced lazily by Fill_Columns to one loudest and typical value per pixel column. These are
 * cached in columns_, and complete_ marks how many columns can no longer change. Intro, end and
 * suggestion marks are drawn over the shape; a click near the suggestion snaps to it, and
 * Ctrl+click takes it. During a drag the playhead follows the pointer, but the seek waits for
 * release.
 */
#include "player/waveform_bar.h"

#include "common/clock_text.h"
#include "forms/fitted_text.h"

#include <qdrawutil.h>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// The waveform lies on a dark panel, where the marks' pale button colours show.
const QColor Panel(28, 35, 41);
const QColor Panel_Disabled(62, 66, 70);
const QColor Groove(78, 90, 100);
const QColor Groove_Disabled(96, 100, 104);
const QColor Unplayed_Loudest(52, 86, 110);
const QColor Unplayed_Typical(82, 132, 164);
const QColor Played_Loudest(54, 128, 182);
const QColor Played_Typical(118, 194, 240);
const QColor Playhead(255, 255, 255);
const QColor Intro_Colour(255, 192, 255);  // the INTRO button's face
const QColor End_Colour(192, 255, 192);    // the END button's face
const QColor Suggestion_Colour(255, 160, 0);
const QColor Mark_Edge(10, 10, 10);
const QColor Why_Colour(176, 188, 198);

// Width of the shaded border drawn by paintEvent.
constexpr int Frame = 1;
// Room beside the track so that a line at either end shows whole.
constexpr int Side_Room = 3;
// How close a click or the pointer must come to a line to mean it.
constexpr int Hit_Pixels = 4;
// Seconds moved by the arrow keys and by Page Up or Page Down.
constexpr double Single_Step = 1;
constexpr double Page_Step = 5;

}  // namespace

WaveformBar::WaveformBar(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // paintEvent fills the whole widget first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize WaveformBar::sizeHint() const
{
    return {200, 24};
}

QSize WaveformBar::minimumSizeHint() const
{
    return {40, 12};
}

void WaveformBar::Set_Length(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // The same length keeps the cached columns; a new one drops them, because every column then
    // covers a different span.
    if (seconds == length_)
        return;
    length_ = seconds;
    dragging_ = false;  // a drag over the old song means nothing in this one
    Forget_Columns();
    update();
}

void WaveformBar::Set_Position(double seconds)
{
    // A repaint is asked for only when the playhead moves by at least one pixel, and never while a
    // drag is under way.
    const int before = X_Of(position_);
    position_ = std::isfinite(seconds) ? seconds : 0;
    if (!dragging_ && X_Of(position_) != before)
        update();
}

void WaveformBar::Clear_Shape(const QString& why)
{
    // The steps are gone, so their columns go too. why_ is drawn only while no shape is held.
    shape_.Clear();
    why_ = why;
    Forget_Columns();
    update();
}

void WaveformBar::Add_Shape(const SongSummary& steps)
{
    // An empty piece is ignored so that the why text stays. Columns are not dropped here:
    // Fill_Columns carries on from complete_.
    if (steps.Steps() == 0)
        return;
    shape_.Append(steps);
    why_.clear();
    update();
}

void WaveformBar::Set_Marks(std::optional<double> introAt, std::optional<double> endAt)
{
    intro_ = introAt;
    end_ = endAt;
    update();
}

void WaveformBar::Set_Suggestion(std::optional<double> at, const QString& doubt)
{
    suggestion_ = at;
    doubt_ = at ? doubt : QString();
    update();
}

QRect WaveformBar::Track() const
{
    // The track lies inside the frame, with Side_Room at each side and one more pixel at the top
    // and bottom.
    return rect().adjusted(Frame + Side_Room, Frame + 1, -Frame - Side_Room, -Frame - 1);
}

int WaveformBar::X_Of(double seconds) const
{
    const QRect track = Track();
    if (length_ <= 0)
        return track.left();
    // Seconds before 0 go to the left edge and past the length to the right edge. With track left
    // 4, width 101 and length 200, 50 s gives along 0.25 and x = 4 + 25 = 29.
    const double along = seconds > 0 ? std::min(seconds / length_, 1.0) : 0.0;
    return track.left() + int(std::lround(along * (track.width() - 1)));
}

double WaveformBar::Seconds_At(int x) const
{
    if (length_ <= 0)
        return 0;
    // A point within Hit_Pixels of a placed suggestion gives the suggestion's exact time.
    if (Near(suggestion_, x))
        return *suggestion_;
    const QRect track = Track();
    // This is the inverse of X_Of; max(1, ...) guards a track one pixel wide, and the clamp keeps
    // the result inside the song.
    const double along = double(x - track.left()) / std::max(1, track.width() - 1);
    return std::clamp(along, 0.0, 1.0) * length_;
}

bool WaveformBar::Near(const std::optional<double>& mark, int x) const
{
    // A mark outside 0 to the length is never near, just as Paint_Marks never draws it.
    return mark && length_ > 0 && *mark >= 0 && *mark <= length_ &&
           std::abs(X_Of(*mark) - x) <= Hit_Pixels;
}

void WaveformBar::Forget_Columns()
{
    columns_.clear();
    complete_ = 0;
    shown_ = 0;
}

// A step belongs to the column that its start falls on, as X_Of places it.
void WaveformBar::Fill_Columns()
{
    // Column c takes the steps from ceil((c - 0.5)k) up to ceil((c + 0.5)k), where k is the steps
    // per column. With k = 2, column 0 gets step 0 and column 1 gets steps 1 and 2. When k is
    // below 1, each column still takes at least one step.
    const int width = Track().width();
    if (width < 2 || length_ <= 0)
        return Forget_Columns();
    // A new width reassigns every column and starts the count again.
    if (columns_.size() != std::size_t(width)) {
        columns_.assign(width, {});
        complete_ = 0;
    }
    const double stepsPerColumn = length_ / (width - 1) / SongSummary::Step_Seconds;
    const std::size_t steps = shape_.Steps();
    // shown_ counts columns with any data. complete_ counts columns whose whole span has arrived,
    // so later calls redo only the last partial column and those after it.
    shown_ = complete_;
    for (std::size_t c = complete_; c < columns_.size(); ++c) {
        const auto first = std::size_t(std::max(0.0, std::ceil((c - 0.5) * stepsPerColumn)));
        const auto end = std::max(first + 1, std::size_t(std::ceil((c + 0.5) * stepsPerColumn)));
        // The loop stops at the first column none of whose steps have arrived.
        if (first >= steps)
            break;
        const std::size_t last = std::min(end, steps);
        float loudest = 0, sum = 0;
        for (std::size_t s = first; s < last; ++s) {
            const float peak = shape_.Peak(s);
            loudest = std::max(loudest, peak);
            sum += peak;
        }
        // The typical value is the mean of the column's step peaks.
        columns_[c] = {loudest, sum / float(last - first)};
        shown_ = c + 1;
        if (end <= steps)
            complete_ = c + 1;
    }
}

void WaveformBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), isEnabled() ? Panel : Panel_Disabled);
    qDrawShadePanel(&painter, rect(), palette(), true, Frame);
    if (hasFocus()) {
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(rect().adjusted(Frame, Frame, -Frame - 1, -Frame - 1));
    }

    const QRect track = Track();
    const bool playing = isEnabled() && length_ > 0;
    // When disabled or without a length, the playhead sits at the left and is not drawn.
    const int playheadX = playing ? X_Of(Position()) : track.left();
    if (shape_.Steps() > 0 && length_ > 0)
        Paint_Shape(painter, track, playheadX);
    else
        Paint_Groove(painter, track, playheadX);
    if (!why_.isEmpty() && shape_.Steps() == 0)
        Paint_Why(painter, track);
    if (length_ > 0)
        Paint_Marks(painter, track);
    if (!playing)
        return;
    // Without a waveform, a knob marks the playhead so the position shows on the flat groove.
    if (shape_.Steps() == 0) {
        const QRect knob(playheadX - 3, track.center().y() - 5, 7, 12);
        painter.fillRect(knob, Mark_Edge);
        painter.fillRect(knob.adjusted(1, 1, -1, -1), Played_Typical);
    }
    painter.fillRect(playheadX, track.top(), 1, track.height(), Playhead);
}

void WaveformBar::Paint_Shape(QPainter& painter, const QRect& track, int playheadX)
{
    Fill_Columns();
    // Column values are scaled by half, so a value of 1 reaches the track's top and bottom around
    // the middle.
    const int half = (track.height() - 1) / 2;
    const int middle = track.top() + half;
    // Lines are split by whether they lie left of the playhead, so each of the four colours is set
    // once.
    QList<QLine> loudest[2], typical[2];  // [played]
    for (std::size_t c = 0; c < shown_; ++c) {
        const int x = track.left() + int(c);
        const bool played = isEnabled() && x < playheadX;
        const int outer = int(std::lround(columns_[c].loudest * half));
        const int inner = int(std::lround(columns_[c].typical * half));
        loudest[played].append(QLine(x, middle - outer, x, middle + outer));
        typical[played].append(QLine(x, middle - inner, x, middle + inner));
    }
    const QColor colours[2][2] = {{Unplayed_Loudest, Unplayed_Typical},
                                  {Played_Loudest, Played_Typical}};
    for (int played : {0, 1}) {
        painter.setPen(colours[played][0]);
        painter.drawLines(loudest[played]);
        painter.setPen(colours[played][1]);
        painter.drawLines(typical[played]);
    }
    // Not yet decoded: flat.
    const int decodedEnd = track.left() + int(shown_);
    if (decodedEnd <= track.right())
        painter.fillRect(QRect(QPoint(decodedEnd, middle), QPoint(track.right(), middle)), Groove);
}

void WaveformBar::Paint_Groove(QPainter& painter, const QRect& track, int playheadX)
{
    const int middle = track.top() + (track.height() - 1) / 2;
    // The groove is 4 pixels tall, starting one above the middle.
    const QRect groove(track.left(), middle - 1, track.width(), 4);
    painter.fillRect(groove, isEnabled() ? Groove : Groove_Disabled);
    if (isEnabled() && length_ > 0)
        painter.fillRect(QRect(groove.topLeft(), QPoint(playheadX, groove.bottom())), Played_Loudest);
}

void WaveformBar::Paint_Why(QPainter& painter, const QRect& track)
{
    // This leaves 8 pixels on each side; the text gets a fitted font and is then cut at the right
    // if it is still too wide.
    const int room = track.width() - 16;
    painter.setFont(Fitted_Font(font(), why_, room));
    const QString shown = painter.fontMetrics().elidedText(why_, Qt::ElideRight, room);
    QRect box = painter.fontMetrics().boundingRect(shown).adjusted(-3, 0, 3, 0);
    box.moveCenter(track.center());
    painter.fillRect(box, isEnabled() ? Panel : Panel_Disabled);
    painter.setPen(Why_Colour);
    painter.drawText(box, Qt::AlignCenter, shown);
}

void WaveformBar::Paint_Marks(QPainter& painter, const QRect& track)
{
    // A dark band 4 pixels wide behind each mark keeps the pale colours visible on both the shape
    // and the panel.
    auto edged = [&](int x) { painter.fillRect(x - 2, track.top(), 4, track.height(), Mark_Edge); };
    auto placed = [&](const std::optional<double>& at) { return at && *at >= 0 && *at <= length_; };

    if (placed(suggestion_)) {
        const int x = X_Of(*suggestion_);
        edged(x);
        // Dashes are 3 pixels long every 5 pixels, and the last one is cut short at the track's
        // bottom.
        for (int y = track.top(); y <= track.bottom(); y += 5)
            painter.fillRect(x - 1, y, 2, std::min(3, track.bottom() - y + 1), Suggestion_Colour);
        const QPoint handle[] = {{x - 3, track.top()}, {x + 3, track.top()}, {x, track.top() + 3}};
        painter.setPen(Suggestion_Colour);
        painter.setBrush(Suggestion_Colour);
        painter.drawPolygon(handle, 3);
    }
    // End is drawn after intro, so it lies on top where the two meet.
    for (const auto& [at, colour] : {std::pair{intro_, Intro_Colour}, std::pair{end_, End_Colour}}) {
        if (!placed(at))
            continue;
        const int x = X_Of(*at);
        edged(x);
        painter.fillRect(x - 1, track.top(), 2, track.height(), colour);
    }
}

bool WaveformBar::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int x = help->pos().x();
    // Where marks overlap, the suggestion comes first, then end, then intro.
    const QString tip = Near(suggestion_, x) ? Suggestion_Tip()
                        : Near(end_, x)      ? tr("End")
                        : Near(intro_, x)    ? tr("Intro")
                                             : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}

// The end mark as END would take it there, and where that is in the song.
QString WaveformBar::Suggestion_Tip() const
{
    // With length 200 and a suggestion at 185, this shows 15 seconds before the end, at 185.
    QString tip = tr("Suggested end: %1 before the end (%2)\nClick to hear it, Ctrl+click to take it")
                      .arg(Clock_Text(length_ - *suggestion_), Clock_Text(*suggestion_));
    if (!doubt_.isEmpty())
        tip += u'\n' + doubt_;
    return tip;
}

void WaveformBar::Seek_To(double seconds)
{
    // The position is set at once, so the playhead moves before the player reports back.
    position_ = seconds;
    update();
    emit Seek_Requested(seconds);
}

// A press seeks at once; a drag only moves the playhead, and seeks once more
// where it is let go.
// A disabled bar never gets the release that would end a drag.
void WaveformBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled() && dragging_) {
        dragging_ = false;
        update();
    }
    QWidget::changeEvent(event);
}

void WaveformBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || length_ <= 0)
        return QWidget::mousePressEvent(event);
    // Ctrl+click never seeks; it takes the suggestion only when the click is near it.
    if (event->modifiers() & Qt::ControlModifier) {
        if (Near(suggestion_, event->position().toPoint().x()))
            emit Suggestion_Taken();
        return;
    }
    // The press seeks at once; dragMoved_ records whether release must seek again.
    dragging_ = true;
    dragMoved_ = false;
    dragAt_ = Seconds_At(event->position().toPoint().x());
    Seek_To(dragAt_);
}

void WaveformBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return QWidget::mouseMoveEvent(event);
    const double at = Seconds_At(event->position().toPoint().x());
    // Moves that map to the same time are ignored, which also keeps a drag held on the suggestion
    // while it stays near.
    if (at == dragAt_)
        return;
    dragAt_ = at;
    dragMoved_ = true;
    update();
}

void WaveformBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    // A release with no move does not seek again, because the press already did.
    if (dragMoved_)
        Seek_To(dragAt_);
}

void WaveformBar::keyPressEvent(QKeyEvent* event)
{
    if (length_ <= 0)
        return QWidget::keyPressEvent(event);
    const double at = Position();
    double to;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: to = at - Single_Step; break;
    case Qt::Key_Right:
    case Qt::Key_Up: to = at + Single_Step; break;
    case Qt::Key_PageDown: to = at - Page_Step; break;
    case Qt::Key_PageUp: to = at + Page_Step; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = length_; break;
    default: return QWidget::keyPressEvent(event);
    }
    // The clamp keeps the seek inside the song; at 3 s, Page Down gives -2 and so seeks to 0.
    Seek_To(std::clamp(to, 0.0, length_));
}
