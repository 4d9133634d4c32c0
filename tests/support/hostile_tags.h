#pragma once

#include <QByteArray>
#include <QString>

// Tags as careless or hostile tools leave them, written byte by byte around a
// short MP3. At full size each took TagLib 9 s to minutes and over a gigabyte.
enum class HostileTag {
    InflatingFrame,  // an ID3v2.4 text frame whose zlib data inflates to 256 MB
    HugeTextFrame,   // an ID3v2.4 text frame of 100 MB
    HugeApeItem,     // an APE text item of 100 MB
    ManyTxxx,        // a million ID3v2.4 TXXX frames
    HugeWavChunk,    // a WAV file whose ID3v2 chunk holds a 100 MB text frame
};

inline constexpr HostileTag All_Hostile_Tags[] = {HostileTag::InflatingFrame, HostileTag::HugeTextFrame,
                                                  HostileTag::HugeApeItem, HostileTag::ManyTxxx,
                                                  HostileTag::HugeWavChunk};

// A file name for the kind, such as "Inflating frame.mp3".
QString Hostile_Name(HostileTag kind);

// Writes `path` with that tag at `percent` of its full size, around `sound`
// (an MP3's bytes; a WAV's for HugeWavChunk). False when it can't be written.
bool Make_Hostile_Song(const QString& path, HostileTag kind, int percent, const QByteArray& sound);

// ID3v2.4 pieces for tags made by hand.
QByteArray Id3v24_Frame(const char* id, const QByteArray& payload, char formatFlags = 0);
QByteArray Id3v24_Tag(const QByteArray& frames);
// A text frame's payload (UTF-8) squeezed with zlib, after its length, as a
// compressed frame holds it.
QByteArray Compressed_Text_Payload(qint64 textBytes, char letter);
