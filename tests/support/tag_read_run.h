#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// One run of tag_read_probe: what reading a song's length and tags took.
struct TagReadRun {
    bool ran = false;
    double seconds = 0;
    long long peakKb = 0;  // how far the probe's peak memory grew during the read
    QString failure;       // why the song is not added; empty when it is
    QString artist;
};

inline TagReadRun Run_Tag_Read(const QString& probe, const QString& file, bool unguarded = false)
{
    QProcess process;
    process.start(probe, unguarded ? QStringList{"--unguarded", file} : QStringList{file});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    const QStringList figures = lines.value(0).split(u' ');
    if (lines.size() < 3 || figures.size() != 2)
        return {};
    return {true, figures[0].toDouble(), figures[1].toLongLong(), lines[1], lines[2]};
}
