#pragma once

#include <QString>

// TagLib reads a whole tag into memory and inflates compressed frames without
// a limit: a careless or hostile tag can hold it for minutes and take gigabytes.
// These bounds are checked first, reading no more than a tag of their size.
namespace TagBounds {
inline constexpr qint64 Tag_Bytes = 4 * 1024 * 1024;   // one tag, inflated frames counted inflated
inline constexpr qint64 Text_Bytes = 256 * 1024;       // the text of all its frames or items
inline constexpr int Entries = 2048;                   // frames or items of one tag
inline constexpr int Chunks = 1024;                    // the chunks of a WAV file walked
}  // namespace TagBounds

// True when every tag of the file (ID3v2 at its start or in a WAV chunk, APE
// at its end) keeps within the bounds, so that TagLib may read the file; false
// when one does not, or the file can't be read.
bool Tags_Within_Bounds(const QString& file);

// The reason a file whose tags are not read gives the operator.
QString Tags_Too_Large_Reason();
