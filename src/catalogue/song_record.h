#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// The texts of the catalogue window's boxes that make up one song record.
struct SongBoxes {
    QString title, artist, comments, year, genre, tempo, songEnd, mfgo, race;
    QString duration, introTime, ovlapTime, playTime, pathFileName, songKey;
};

struct FieldValue {
    QString name;
    QVariant value;
};

// A record needs a title and an artist; blanks count as text.
bool Fields_Not_OK(const SongBoxes& boxes);

// The default genre, when set, replaces whatever the genre box holds.
void Apply_Default_Genre(SongBoxes& boxes, const QString& defaultGenre);

// A non-song item (genre beginning with "*") takes race "None", performer
// "Other", the current year and tempo "M-M".
void Apply_Non_Song_Rule(SongBoxes& boxes, int currentYear);

// The fields a new record gets, in the order they are written, with the
// fallbacks for empty boxes. Times count a clock text "m:ss.s" as seconds.
QList<FieldValue> Add_Field_Values(const SongBoxes& boxes, int currentYear);
