#pragma once

#include "song_shape/song_summary.h"

#include <QString>

enum class EndingKind { None, Fade, Cold };

// How a song ends, and where its ending begins: the suggested end mark, in
// seconds from the start of the song (0 with None), and how early and late it
// may be.
struct SongEnding {
    EndingKind kind = EndingKind::None;
    double begins = 0;
    double earliest = 0;
    double latest = 0;
};

// Fade: the loudness falls steadily to silence; begins where that fall starts.
// Cold: the sound stops from near its full loudness; begins where it stops.
// None for anything else (a long reverb tail, applause, a spoken outro, a song
// too short to judge): a wrong suggestion is worse than none.
SongEnding Find_Ending(const SongSummary& summary);

// How unsure the fade's start is, when by more than a second: "the fade
// begins between 2:31 and 2:34"; empty otherwise.
QString Ending_Doubt(const SongEnding& ending);

// The catalogue's name for the ending ("Fade", "Cold"); empty for None.
QString Song_End_Text(EndingKind kind);
