#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A relay in front of a test server's Unix socket that can cut a connection
// at a chosen moment: after the server finished a change, committed included,
// before its reply reaches the client; or before the client's next request
// reaches the server. Everything else passes unchanged; a client that
// connects again is served as before.
class LostReplyProxy {
public:
    // Relays to the server whose socket lies in `serverFolder`.
    explicit LostReplyProxy(const QString& serverFolder);
    ~LostReplyProxy();
    LostReplyProxy(const LostReplyProxy&) = delete;
    LostReplyProxy& operator=(const LostReplyProxy&) = delete;

    bool Listening() const { return listener_ >= 0; }
    // The connection string `connection` of the server, reached through the relay.
    QString Through(const QString& connection) const;

    // The next reply that completes this command ("INSERT", "UPDATE") is
    // lost: the connection is closed once the server is ready for the next
    // command (ReadyForQuery), the reply held back.
    void Lose_Reply_To(const QByteArray& command);
    // The `count`-th reply from now on, whatever it answers, is lost as
    // above: a test arms 1, 2, 3... in turn to lose each round trip of a
    // command, until the command ends before that reply (Cut() stays false).
    void Lose_Reply_Number(int count);
    // The next request holding `text` (a value it binds, say) is lost: the
    // connection is closed instead of passing it on.
    void Lose_Request_Holding(const QByteArray& text);
    // The next reply that completes this command is held back, the
    // connection kept, until Release(): a server gone silent after it did
    // the work. Stalled() tells once it is held.
    void Stall_Reply_To(const QByteArray& command);
    bool Stalled() const { return stalled_; }
    void Release();
    // Cuts every connection now, so that the next command on each starts
    // from a connection made anew; returns once they are cut.
    void Cut_All();
    // Whether a connection was cut since armed.
    bool Cut() const { return cut_; }

private:
    void Relay();

    QTemporaryDir folder_;
    QString serverSocket_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::mutex armed_mutex_;
    QByteArray armed_;
    int repliesToLose_ = 0;  // under armed_mutex_; counts down to the lost one
    QByteArray lostRequest_;  // under armed_mutex_
    QByteArray stallArmed_;   // under armed_mutex_
    std::atomic<bool> stalled_ = false;
    std::atomic<bool> cut_ = false;
    std::mutex cutAllMutex_;
    std::condition_variable cutAllDone_;
    bool cutAllPending_ = false;  // under cutAllMutex_
    std::thread thread_;
};
