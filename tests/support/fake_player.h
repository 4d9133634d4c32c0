#pragma once

#include "player/media_player.h"

// A scripted player for tick-by-tick tests: the test sets what each read
// returns and records what the program asked for.
class FakePlayer : public MediaPlayer {
public:
    QString fileName;
    double position = 0;
    double duration = 0;
    int playState = Stopped;
    int openState = Closed;
    int readyState = Uninitialized;
    QStringList opened;  // every name given to Open, in order

    void Open(const QString& name) override
    {
        opened.append(name);
        fileName = name;
    }
    QString FileName() const override { return fileName; }
    double CurrentPosition() const override { return position; }
    double Duration() const override { return duration; }
    int PlayState() const override { return playState; }
    int OpenState() const override { return openState; }
    int ReadyState() const override { return readyState; }
    QString ErrorText() const override { return {}; }
    void Play() override { playState = Playing; }
    void Pause() override { playState = Paused; }
    void Stop() override { playState = Stopped; }
    void Seek(double seconds) override { position = seconds; }

    // A file becomes ready: the state a real player reports once it opened one.
    void becomeReady(double seconds)
    {
        duration = seconds;
        openState = Open_;
        readyState = Complete;
        emit ReadyStateChange(readyState);
    }
};
