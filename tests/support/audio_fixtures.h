#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Test audio made at test time: a sine tone as 16-bit mono PCM WAV.
QByteArray Make_Wav(double seconds, int sampleRate = 8000);

// Encodes a WAV file to MP3 with lame; returns false when lame is missing or fails.
bool Encode_Mp3(const QString& wavPath, const QString& mp3Path);

// Encodes a WAV file to MPEG layer II at 44.1 kHz with sox; false when sox fails.
bool Encode_Mp2(const QString& wavPath, const QString& mp2Path);

// Runs sox with these arguments (e.g. {"-n", path, "synth", "3", "sine", "1000"});
// false when it fails.
bool Run_Sox(const QStringList& arguments);
