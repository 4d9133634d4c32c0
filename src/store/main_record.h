#pragma once

#include <QByteArray>

#include <array>

// A record of table Main as it is copied between catalogues: the fields in
// the order both schemas list them, without the ID (the target gives its own).
inline constexpr std::array<const char*, 16> Field_Names = {
    "Title", "Artist",   "Comments",  "Year",      "ArtistType", "Tempo",        "SongEnd", "MFGO",
    "Race",  "Duration", "IntroTime", "Ovlaptime", "PlayTime",   "PathFilename", "SongKey", "DayPart"};

// The names joined for SQL: "Title, Artist, ...".
QByteArray Field_List();

// Duration, IntroTime, Ovlaptime and PlayTime are numbers on both engines;
// every other field is text on the server.
constexpr bool Is_Number_Field(int field) { return field >= 9 && field <= 12; }

// A value as both engines hold it: a number field's is a double, any other
// field's a text (a file's numeric Year as the text the server keeps).
struct Field {
    enum Kind { Null, Text, Number } kind = Null;
    QByteArray text;
    double number = 0;
};
using Record = std::array<Field, Field_Names.size()>;

// The shortest text that reads back as the same double.
QByteArray Shortest_Number_Text(double value);
