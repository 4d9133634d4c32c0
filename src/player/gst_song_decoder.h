#pragma once

#include "player/song_decoder.h"

#include <atomic>
#include <thread>

// Decodes with a GStreamer pipeline of its own on a worker thread; the signals
// arrive on the thread that owns the decoder.
class GstSongDecoder : public SongDecoder {
    Q_OBJECT
public:
    explicit GstSongDecoder(QObject* parent = nullptr);
    ~GstSongDecoder() override;

    void Start(const QString& fileName) override;
    void Cancel() override;

private:
    void Stop_Worker();
    // The worker's part.
    void Decode(const QString& fileName, quint64 job);
    void Post_Grown(quint64 job, SongSummary steps, double expectedSeconds);
    void Post_Finished(quint64 job);
    void Post_Failed(quint64 job, const QString& reason);

    std::thread worker_;
    std::atomic<bool> stop_{false};
    // Signals of any other job than this one are dropped: they were posted
    // before their job was stopped. Only the owning thread touches it.
    quint64 job_ = 0;
};
