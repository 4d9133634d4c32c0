#include "tag_editor/song_tags.h"

#include "catalogue/pick_lists.h"
#include "player/tag_bounds.h"

#include <QFile>
#include <taglib/fileref.h>
#include <taglib/tfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>

namespace {

// TagLib keeps UTF-16 units in its wide strings: a character beyond them
// comes whole only through UTF-8.
QString From_Tag(const TagLib::String& text)
{
    return QString::fromUtf8(text.toCString(true));
}

}  // namespace

QString Tag_Artist(const QString& text)
{
    QString artist;
    for (const QChar c : text)
        artist += c.category() == QChar::Other_Control ? QChar(u' ') : c;
    artist = artist.trimmed();
    if (artist.size() > Artist_Letters) {
        artist.truncate(Artist_Letters);
        if (artist.back().isHighSurrogate())
            artist.chop(1);
        artist = artist.trimmed();
    }
    return artist;
}

SongTags Song_Tags(TagLib::File& file, int currentYear)
{
    SongTags tags;
    const TagLib::Tag* tag = file.tag();
    if (!tag)
        return tags;
    tags.artist = Tag_Artist(From_Tag(tag->artist()));
    // The date as the tag writes it: only the text tells a year from a date
    // such as "c. 1975"; the tag's number serves where it has no such text.
    // Without a recording date, the original release's year is the song's,
    // and a reissue's release date is better than none.
    const TagLib::PropertyMap properties = file.properties();
    QString dateText = tag->year() ? QString::number(tag->year()) : QString();
    for (const char* key : {"DATE", "ORIGINALDATE", "RELEASEDATE"}) {
        const auto date = properties.find(key);
        if (date != properties.end() && !date->second.isEmpty()) {
            dateText = From_Tag(date->second.front());
            break;
        }
    }
    if (const std::optional<int> year = Plausible_Year(dateText, currentYear))
        tags.year = QString::number(*year);
    return tags;
}

SongTags Read_Song_Tags(const QString& file, int currentYear)
{
    if (!Tags_Within_Bounds(file))
        return {};
    try {
        TagLib::FileStream stream(QFile::encodeName(file).constData(), true);
        if (!stream.isOpen())
            return {};
        TagLib::FileRef ref(&stream, false);
        if (ref.isNull())
            return {};
        return Song_Tags(*ref.file(), currentYear);
    } catch (const std::bad_alloc&) {
        return {};
    }
}
