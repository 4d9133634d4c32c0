#pragma once

#include "catalogue/frm_music_db.h"
#include "catalogue_window_fixture.h"

#include <QList>

// Every bound drop-down with the value its record shows, the entry a notch
// down from it, and the entry two steps up from there: each step goes from
// the entry shown, never from the list's first.
struct SteppedBox {
    PickBox* frmMusicDB::*box;
    const char* field;
    QString shown, afterWheel, afterKeys;
};

inline const QList<SteppedBox>& Stepped_Boxes()
{
    static const QList<SteppedBox> boxes = {
        {&frmMusicDB::CboYear, "Year", "1975", "1976", "1974"},
        {&frmMusicDB::CboRaceType, "Race", "Latino", "Other", "Black"},
        {&frmMusicDB::CboMFGOType, "MFGO", "Female", "Group", "Male"},
        {&frmMusicDB::CboSongKey, "SongKey", "C", "C#", "Cb"},
        {&frmMusicDB::CboTempo, "Tempo", "S-F", "F-S", "F-F"},
        {&frmMusicDB::CboSongEnd, "SongEnd", "Cold", "Spcl", "Fade"},
        {&frmMusicDB::CboDayPart, "DayPart", "2", "3", "1"},
        {&frmMusicDB::CboArtistType, "ArtistType", "Jazz", "Metal", "Hip-Hop"},
    };
    return boxes;
}

// A record that shows each drop-down's value.
inline Record Record_Showing_Stepped_Boxes()
{
    Record record = Song("Alpha");
    for (const SteppedBox& s : Stepped_Boxes())
        record[s.field] = s.field == QString("Year") ? QVariant(1975) : QVariant(s.shown);
    return record;
}
