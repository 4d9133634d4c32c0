#pragma once

#include <QString>

namespace TagLib {
class File;
}

// The artist and year that a song's own tag gives, fit for its record: empty
// where the tag has none, or nothing sound.
struct SongTags {
    QString artist;
    QString year;  // four digits
};

// The artist box holds at most this many characters.
inline constexpr int Artist_Letters = 128;

// Whatever kind of tag the file has (ID3v2, ID3v1, Vorbis comments, APE).
SongTags Song_Tags(TagLib::File& file, int currentYear);
// Opens the file for reading only; empty tags when it can't be read.
SongTags Read_Song_Tags(const QString& file, int currentYear);

// A tag's artist without control signs or blanks around it, cut to what the
// box holds.
QString Tag_Artist(const QString& text);
