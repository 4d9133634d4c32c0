/*
 * Makes test audio. Make_Wav writes a WAV header and sine samples into memory. The other functions
 * run lame or sox as child processes and wait up to one minute (two for Run_Sox), succeeding only
 * on a normal exit with code 0.
 */
#include "support/audio_fixtures.h"

#include <QDataStream>
#include <QProcess>
#include <QtMath>

QByteArray Make_Wav(double seconds, int sampleRate)
{
    // For example, 1.5 seconds at 8000 Hz gives 12000 samples and 24000 data bytes, at two bytes
    // per sample.
    const quint32 samples = quint32(seconds * sampleRate);
    const quint32 dataBytes = samples * 2;
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 header bytes still to come
    // plus the samples.
    s << quint32(36 + dataBytes);
    s.writeRawData("WAVEfmt ", 8);
    // The fields are: fmt size 16, PCM format 1, one channel, the sample rate, a byte rate of
    // rate×2, block align 2 and 16 bits.
    s << quint32(16) << quint16(1) << quint16(1) << quint32(sampleRate)
      << quint32(sampleRate * 2) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << dataBytes;
    for (quint32 i = 0; i < samples; ++i)
        s << qint16(8000 * qSin(2 * M_PI * 440.0 * i / sampleRate));
    return out;
}

bool Encode_Mp3(const QString& wavPath, const QString& mp3Path)
{
    QProcess lame;
    lame.start("lame", {"--quiet", "-b", "64", wavPath, mp3Path});
    return lame.waitForFinished(60000) && lame.exitStatus() == QProcess::NormalExit
           && lame.exitCode() == 0;
}

bool Encode_Mp2(const QString& wavPath, const QString& mp2Path)
{
    // The layer II encoder takes no rate below 16 kHz.
    QProcess sox;
    sox.start("sox", {wavPath, "-r", "44100", "-t", "mp2", mp2Path});
    return sox.waitForFinished(60000) && sox.exitStatus() == QProcess::NormalExit
           && sox.exitCode() == 0;
}

bool Run_Sox(const QStringList& arguments)
{
    QProcess sox;
    sox.start("sox", arguments);
    return sox.waitForFinished(120000) && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
}
