/*
 * Turns the texts of one song's boxes into the fields of a new record. Fields_Not_OK checks that a
 * title and an artist are present. The default genre and the non-song rule overwrite boxes in
 * place. Add_Field_Values reads the boxes as they stand, so what the two rules change reaches the
 * record only if they run before it.
 */
#include "catalogue/song_record.h"

#include "catalogue/pick_lists.h"
#include "common/numeric_text.h"

namespace {
QString Or(const QString& text, const QString& fallback)
{
    // Only an empty text takes the fallback; a box holding spaces keeps them.
    return text.isEmpty() ? fallback : text;
}
}  // namespace

bool Fields_Not_OK(const SongBoxes& boxes)
{
    return boxes.title.isEmpty() || boxes.artist.isEmpty();
}

void Apply_Default_Genre(SongBoxes& boxes, const QString& defaultGenre)
{
    if (!defaultGenre.isEmpty())
        boxes.genre = defaultGenre;
}

void Apply_Non_Song_Rule(SongBoxes& boxes, int currentYear)
{
    if (!Is_Non_Song_Genre(boxes.genre))
        return;
    boxes.race = "None";
    boxes.mfgo = "Other";
    boxes.year = QString::number(currentYear);
    boxes.tempo = "M-M";
}

QList<FieldValue> Add_Field_Values(const SongBoxes& boxes, int currentYear)
{
    // An empty year box gives the current year as a number, while a filled one passes its text
    // unchecked, so "1985" goes in as a string.
    const QVariant year = boxes.year.isEmpty() ? QVariant(currentYear) : QVariant(boxes.year);
    return {
        {"Title", boxes.title},
        {"Artist", boxes.artist},
        {"Year", year},
        {"Comments", boxes.comments},
        {"ArtistType", boxes.genre},
        {"Tempo", Or(boxes.tempo, "M-M")},
        {"SongEnd", Or(boxes.songEnd, "Fade")},
        {"MFGO", Or(boxes.mfgo, "Group")},
        {"Race", Or(boxes.race, "White")},
        {"Duration", Time_Value(boxes.duration)},
        {"Introtime", Time_Value(boxes.introTime)},
        {"OVlaptime", Time_Value(boxes.ovlapTime)},
        {"Playtime", Time_Value(boxes.playTime)},
        {"PathFilename", boxes.pathFileName},
        {"SongKey", boxes.songKey},
    };
}
