#pragma once

#include <QByteArray>
#include <QString>

// Sound files with tags, made at test time: the sound by lame or sox, the tag
// written by TagLib as another program would have written it.
enum class TagKind {
    Id3v2Utf16,   // MP3, ID3v2.4 frames in UTF-16
    Id3v2Tdrl,    // the same, the date as the release's (TDRL), no recording date
    Id3v2Tdor,    // the same, the date as the original release's (TDOR)
    Id3v1Latin1,  // MP3, an ID3v1 tag only (Latin-1)
    Ape,          // MP3, an APE tag only
    Vorbis,       // Ogg Vorbis, Vorbis comments
    WavId3v2,     // WAV, an ID3v2 chunk
};

// Writes `path` with that kind of tag holding the artist and the date as
// given (an empty one is left out); false when it can't be made.
bool Make_Tagged_Song(const QString& path, TagKind kind, const QString& artist, const QString& date);

// The SHA-256 of a file's bytes; empty when it can't be read.
QByteArray File_Hash(const QString& path);
