#pragma once

#include "song_shape/song_summary.h"

#include <QObject>
#include <QString>

// Makes a song's summary from its file in the background, a piece at a time,
// so that its shape can be drawn while the rest is still being read.
class SongDecoder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts summarising the file; any summary in progress is stopped first and sends nothing more.
    virtual void Start(const QString& fileName) = 0;
    // Stops; nothing more is sent.
    virtual void Cancel() = 0;

signals:
    // Steps decoded since the last signal, in order. expectedSeconds: the song's length when known, else 0.
    void Grown(const SongSummary& newSteps, double expectedSeconds);
    // Every step has been sent.
    void Finished();
    // Why there is no (whole) summary, in a few words for the player's strip.
    void Failed(const QString& reason);
};
