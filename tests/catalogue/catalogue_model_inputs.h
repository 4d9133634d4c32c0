#pragma once

// The texts the random command sequences type, and the tag editor's states
// they transfer from.

#include <QString>
#include <QStringList>

#include <vector>

namespace catalogue_model {

// ---- Texts the operator types

inline QString Emoji()
{
    return QString::fromUtf8("🎵");
}

inline const QStringList& Titles()
{
    static const QStringList titles = {
        "", " ", "   ", "Alpha", "alpha", "ALPHA", "Beta", "beta song", "Zulu", "zebra", "Ab", "aB",
        "_under", "[bracket", QString::fromUtf8("é accent"), QString::fromUtf8("É Accent"),
        QString::fromUtf8("Straße"), QString::fromUtf8("Ελληνικά"), QString::fromUtf8("日本語のうた"),
        QString::fromUtf8("Мария"), Emoji() + " Tune", "Tune " + Emoji(), QString(130, 'L'),
        QString(127, 'E') + Emoji(), "Mixed CASE", "mixed case"};
    return titles;
}

inline const QStringList& Artists()
{
    static const QStringList artists = {"", " ", "The Gulls", QString::fromUtf8("Мария & José"),
                                        QString::fromUtf8("😀"), QString(140, 'a'), "Zed"};
    return artists;
}

// Texts for the other boxes a sequence may type into.
inline QStringList Choices(int field)
{
    switch (field) {
    case Comments: return {"", "NEW", "RECUR", QString(40, 'c'), QString::fromUtf8("日本"), QString::fromUtf8("😀😀")};
    case Year: return {"", "1975", "2003", "c. 1975", QString::fromUtf8("Ελ")};
    case ArtistType: return {"", "Jazz", "Rock", "*SPOT*", "*PSA*", "R&b"};
    case Tempo: return {"", "M-M", "S-F"};
    case SongEnd: return {"", "Fade", "Cold"};
    case MFGO: return {"", "Male", "Group"};
    case Race: return {"", "White", "None", "Latino"};
    case Duration: case IntroTime: case Ovlaptime: case PlayTime:
        return {"", "0", "12.5", "215.2653", "1:05.3", "abc", "8.3"};
    case SongKey: return {"", "F#", "Bb"};
    case DayPart: return {"", "0", "3"};
    default: return {};
    }
}

// Texts typed into the find box, besides pieces of the titles present.
inline const QStringList& Find_Texts()
{
    static const QStringList texts = {"a", "AL", "alpha", "e", "Tune", "CASE", "zz", "_", "%", "'",
                                      "\\", "[", QString::fromUtf8("é"), QString::fromUtf8("日本"),
                                      Emoji(), "L"};
    return texts;
}

// What the tag editor holds when "Transfer Info" is pressed, and the title
// the catalogue gets from the file name.
struct Transfer_Case {
    QString file;
    QString title;
    double length;
    QString intro, end;                                     // the tag editor's marks
    QString duration, introTime, ovlapTime, playTime;       // what the boxes get
};

inline const std::vector<Transfer_Case>& Transfer_Cases()
{
    static const std::vector<Transfer_Case> cases = {
        {"/songs/Morning Tide`12.3~8.3.mp3", "Morning Tide", 215.2653, "12.3", "8.3",
         "215.2653", "12.3", "8.3", "206.9653"},
        {QString::fromUtf8("/songs/Ελληνικά ") + Emoji() + ".mp3", QString::fromUtf8("Ελληνικά ") + Emoji(),
         180, "", "", "180", "0", "0", "180"},
        {"/songs/zulu.wav", "zulu", 12.5, "1.5", "", "12.5", "1.5", "0", "12.5"},
        {"/songs/" + QString(140, 'L') + ".mp3", QString(128, 'L'), 60, "", "2", "60", "0", "2", "58"},
    };
    return cases;
}

}  // namespace catalogue_model
