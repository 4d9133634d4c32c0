#pragma once

#include "player/song_decoder.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Decodes with a GStreamer pipeline of its own; the summary is made on the
// pipeline's own thread as the sound is decoded, and a worker thread waits for
// its end. The signals arrive on the thread that owns the decoder.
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
    // The worker sleeps until its pipeline has ended or it is told to stop;
    // false when told to stop.
    bool Wait_For(const std::atomic<bool>& ended);
    // Called on any thread once a pipeline has ended.
    void Wake_Worker();
    bool Stopping();
    void Post_Grown(quint64 job, SongSummary steps, double expectedSeconds);
    void Post_Finished(quint64 job);
    void Post_Failed(quint64 job, const QString& reason);

    std::thread worker_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool stop_ = false;  // guarded by wakeLock_
    // Signals of any other job than this one are dropped: they were posted
    // before their job was stopped. Only the owning thread touches it.
    quint64 job_ = 0;
};
