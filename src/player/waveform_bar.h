#pragma once

#include "song_shape/song_summary.h"

#include <QWidget>

#include <optional>
#include <vector>

// The seek bar of the player strip, drawn as the whole song's waveform with
// the part already played in another shade, the playhead, the song's marks
// and a suggested end. Click, drag or keys ask for a seek; the bar's playhead
// follows only what the player then reports, except while it is dragged.
class WaveformBar : public QWidget {
    Q_OBJECT
public:
    explicit WaveformBar(QWidget* parent = nullptr);

    void Set_Length(double seconds);  // the song's length; 0 when unknown
    void Set_Position(double seconds);  // the playhead
    // No waveform: a new file, or `why` there is none, in a few words.
    void Clear_Shape(const QString& why = {});
    // The waveform fills in from the left as decoded steps come in.
    void Add_Shape(const SongSummary& steps);
    // Seconds from the start of the song for both marks.
    void Set_Marks(std::optional<double> introAt, std::optional<double> endAt);
    // A suggested end; `doubt`, when given, says how sure it is.
    void Set_Suggestion(std::optional<double> at, const QString& doubt = {});

    double Length() const { return length_; }
    // The playhead as drawn: where it is dragged to while it is dragged.
    double Position() const { return dragging_ ? dragAt_ : position_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Seek_Requested(double seconds);
    // Ctrl+click on the suggested end: take it as the end mark.
    void Suggestion_Taken();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The loudest and the typical peak of the steps under one pixel column.
    struct Column {
        float loudest = 0;
        float typical = 0;
    };

    QRect Track() const;
    int X_Of(double seconds) const;
    double Seconds_At(int x) const;  // snaps to the suggestion near it
    bool Near(const std::optional<double>& mark, int x) const;
    QString Suggestion_Tip() const;
    void Fill_Columns();
    void Forget_Columns();
    void Seek_To(double seconds);
    void Paint_Shape(QPainter& painter, const QRect& track, int playheadX);
    void Paint_Groove(QPainter& painter, const QRect& track, int playheadX);
    void Paint_Why(QPainter& painter, const QRect& track);
    void Paint_Marks(QPainter& painter, const QRect& track);

    double length_ = 0;
    double position_ = 0;
    bool dragging_ = false;
    bool dragMoved_ = false;
    double dragAt_ = 0;
    SongSummary shape_;
    QString why_;
    std::optional<double> intro_;
    std::optional<double> end_;
    std::optional<double> suggestion_;
    QString doubt_;
    // Per pixel column of the track; the first `complete_` are final, the
    // rest are filled in as steps arrive.
    std::vector<Column> columns_;
    std::size_t complete_ = 0;
    std::size_t shown_ = 0;  // columns with any steps under them
};
