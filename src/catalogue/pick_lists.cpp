/*
 * Builds the fixed lists the catalogue's drop-down boxes offer, and reads a plausible year from a
 * date-like text. Only the year list and the Top 40 list's last entry depend on the date passed
 * in. Year_To_Open_At uses Plausible_Year to choose where a year list opens.
 */
#include "catalogue/pick_lists.h"

#include <QRegularExpression>

#include <QLocale>

// Every year from 1900 through currentYear, oldest first. A currentYear before 1900 gives an empty
// list.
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
    // The last entry is the given date in the system locale's short form, so its text differs
    // between machines.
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

namespace {

// Edison's phonograph; a release may be dated a little ahead.
constexpr int First_Recording_Year = 1877;

}  // namespace

std::optional<int> Plausible_Year(const QString& text, int currentYear)
{
    // Accepts a bare year or a year-month-day date, with an optional time after T or a space:
    // "2021-05-03 14:00" gives 2021, and "21-05" gives none.
    static const QRegularExpression date(QStringLiteral("^([0-9]{4})(-[0-9]{2}(-[0-9]{2}([T ].*)?)?)?$"));
    const QRegularExpressionMatch match = date.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int year = match.captured(1).toInt();
    // With currentYear 2024, years 1877 to 2025 pass; 1876 and 2026 give none.
    if (year < First_Recording_Year || year > currentYear + 1)
        return std::nullopt;
    return year;
}

QString Year_To_Open_At(const QString& text, int currentYear)
{
    // Text with no plausible year opens the list at the current year.
    return QString::number(Plausible_Year(text, currentYear).value_or(currentYear));
}

bool Is_Non_Song_Genre(const QString& genre)
{
    return genre.startsWith('*');
}
