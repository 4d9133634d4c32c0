#pragma once

// The pick lists' entries as written out in the catalogue's description,
// kept here as literals so that the code's own lists are checked against
// them rather than against themselves.
#include <QDate>
#include <QLocale>
#include <QStringList>

inline const QStringList Keys = {"Ab", "A", "A#", "Bb", "B", "B#", "Cb", "C", "C#", "Db", "D",
                                 "D#", "Eb", "E", "E#", "Fb", "F", "F#", "Gb", "G", "G#"};
inline const QStringList Performer_Types = {"Male", "Female", "Group", "Other"};
inline const QStringList Races = {"White", "Black", "Latino", "Other", "None"};
inline const QStringList Song_Ends = {"Fade", "Cold", "Spcl"};
inline const QStringList Genres = {
    "*SPOT*",     "*PSA*",       "*PROMO*",     "*JINGLE*", "*WEATHER*", "Blues",
    "Classic Rock", "Country",   "Dance",       "Disco",    "Funk",      "Grunge",
    "Hip-Hop",    "Jazz",        "Metal",       "New Age",  "Oldies",    "Other",
    "Pop",        "R&b",         "Rap",         "Reggae",   "Rock",      "Techno",
    "Industrial", "Alternative", "Ska",         "Death Metal", "Pranks", "Soundtrack",
    "Euro-Techno", "Ambient",    "Trip-Hop",    "Vocal",    "Jazz Funk", "Fusion",
    "Trance",     "Classical",   "Instrumental"};
inline const QStringList Day_Parts = {"0", "1", "2", "3", "4"};
inline const QStringList Tempos = {"M-M", "S-S", "F-F", "S-F", "F-S", "M-S", "M-F", "F-M", "S-M"};

// "1900" up to the year of `today`.
inline QStringList Years_Until(const QDate& today)
{
    QStringList years;
    for (int year = 1900; year <= today.year(); ++year)
        years << QString::number(year);
    return years;
}

// The chart places "1" to "40", the four moves, and the day in the system's short form.
inline QStringList Top40_Entries(const QDate& today)
{
    QStringList entries;
    for (int place = 1; place <= 40; ++place)
        entries << QString::number(place);
    return entries << "RECUR" << "UP" << "DOWN" << "NEW"
                   << QLocale::system().toString(today, QLocale::ShortFormat);
}
