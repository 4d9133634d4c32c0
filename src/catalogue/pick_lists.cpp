#include "catalogue/pick_lists.h"

#include <QLocale>

QStringList Year_List(int currentYear)
{
    QStringList years;
    for (int year = 1900; year <= currentYear; ++year)
        years << QString::number(year);
    return years;
}

QStringList Key_List()
{
    return {"Ab", "A", "A#", "Bb", "B", "B#", "Cb", "C", "C#", "Db", "D",
            "D#", "Eb", "E", "E#", "Fb", "F", "F#", "Gb", "G", "G#"};
}

QStringList Performer_Type_List()
{
    return {"Male", "Female", "Group", "Other"};
}

QStringList Race_List()
{
    return {"White", "Black", "Latino", "Other", "None"};
}

QStringList Top40_List(const QDate& today)
{
    QStringList entries;
    for (int place = 1; place <= 40; ++place)
        entries << QString::number(place);
    entries << "RECUR" << "UP" << "DOWN" << "NEW";
    entries << QLocale::system().toString(today, QLocale::ShortFormat);
    return entries;
}

QStringList Song_End_List()
{
    return {"Fade", "Cold", "Spcl"};
}

QStringList Genre_List()
{
    return {"*SPOT*",      "*PSA*",       "*PROMO*",  "*JINGLE*",   "*WEATHER*",
            "Blues",       "Classic Rock", "Country", "Dance",      "Disco",
            "Funk",        "Grunge",      "Hip-Hop",  "Jazz",       "Metal",
            "New Age",     "Oldies",      "Other",    "Pop",        "R&b",
            "Rap",         "Reggae",      "Rock",     "Techno",     "Industrial",
            "Alternative", "Ska",         "Death Metal", "Pranks",  "Soundtrack",
            "Euro-Techno", "Ambient",     "Trip-Hop", "Vocal",      "Jazz Funk",
            "Fusion",      "Trance",      "Classical", "Instrumental"};
}

QStringList Day_Part_List()
{
    return {"0", "1", "2", "3", "4"};
}

QStringList Tempo_List()
{
    return {"M-M", "S-S", "F-F", "S-F", "F-S", "M-S", "M-F", "F-M", "S-M"};
}

int Year_Of(const QDate& day)
{
    return day.toString("yyyy").toInt();
}

bool Is_Non_Song_Genre(const QString& genre)
{
    return genre.startsWith('*');
}
