#pragma once

#include <QObject>
#include <QString>

// What the program asks of a media player. Every read is valid at any time,
// with or without a file open. The transport calls (Play, Pause, Stop, Seek)
// belong to the player strip's own buttons: the program's logic never makes them.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    enum PlayStates { Stopped = 0, Paused = 1, Playing = 2 };
    enum OpenStates { Closed = 0, Opening = 5, Open_ = 6 };
    enum ReadyStates { Uninitialized = 0, Loading = 1, Complete = 4 };

    using QObject::QObject;

    // The named file replaces the open one; the previous file is let go
    // before this returns, whether or not the new one can be played.
    virtual void Open(const QString& fileName) = 0;
    virtual QString FileName() const = 0;        // the name last given to Open
    virtual double CurrentPosition() const = 0;  // seconds
    virtual double Duration() const = 0;         // seconds, 0 when unknown
    virtual int PlayState() const = 0;
    virtual int OpenState() const = 0;
    virtual int ReadyState() const = 0;
    // Why the last Open could not be played; empty when it could.
    virtual QString ErrorText() const = 0;

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Seek(double seconds) = 0;

signals:
    void ReadyStateChange(int readyState);
    // Position or state changed; lets the strip's seek bar follow.
    void Changed();
};
