#pragma once

#include "song_shape/song_ending.h"
#include "song_shape/song_summary.h"
#include "song_shape/summary_cache.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <optional>

class SongDecoder;

// The loaded song's shape for the player strip: from the cache when the file
// was summarised before, else made in the background and then kept there;
// and, once the whole shape is known, how the song ends. The ending is found
// and the cache written on a thread of the loader's own: an hour's ending
// takes some 80 ms, a write flushes to disk and may trim a folder of
// thousands of entries. Destroying the loader waits for that thread, so the
// cache must outlive it.
class SongShapeLoader : public QObject {
    Q_OBJECT
public:
    SongShapeLoader(SongDecoder& decoder, SummaryCache& cache, QObject* parent = nullptr);

    // Starts on this file's shape; the previous file's is dropped at once.
    void Load(const QString& fileName);
    // How the loaded song ends; None until its whole shape is known.
    SongEnding Ending() const { return ending_; }
    const SongSummary& Summary() const { return summary_; }

signals:
    void Cleared();
    void Grown(const SongSummary& steps);
    void Done(const SongEnding& ending);
    void Failed(const QString& why);

private:
    void Decoded(const SongSummary& steps);
    void Decoding_Finished();
    // Finds the ending away from the window, and keeps the shape when `keep`.
    void Judge(bool keep);

    SongDecoder& decoder_;
    SummaryCache& cache_;
    QString fileName_;
    std::optional<FileIdentity> identity_;
    SongSummary summary_;
    SongEnding ending_;
    quint64 load_ = 0;  // an older load's ending is dropped
    QThreadPool judge_;
};
