#pragma once

#include "player/song_decoder.h"

#include <atomic>
#include <functional>
#include <memory>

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
    struct Job;
    void Stop_Worker();
    // The worker's part: it touches the decoder only through its job.
    static void Decode(const std::shared_ptr<Job>& job, const QString& fileName);
    // The worker sleeps until its pipeline has ended or it is told to stop;
    // false when told to stop.
    static bool Wait_For(Job& job, const std::atomic<bool>& ended);
    // Called on any thread once a pipeline has ended.
    static void Wake_Worker(Job& job);
    static bool Stopping(Job& job);
    static void Post(Job& job, std::function<void(GstSongDecoder&)> signal);

    // The running job's, shared with its worker: a worker held in a read by a
    // share that stopped answering is left to end on its own.
    std::shared_ptr<Job> job_;
    // Signals of any other job than this one are dropped: they were posted
    // before their job was stopped. Only the owning thread touches it.
    quint64 jobNumber_ = 0;
};
