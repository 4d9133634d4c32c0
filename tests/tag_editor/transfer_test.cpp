/*
 * Checks Transfer_Values, which turns the INTRO and END texts, the song's length and its path into
 * the texts of a new catalogue record. Play time is length minus END, an empty mark becomes "0",
 * and with no length the duration is empty and no title is given.
 */
#include "tag_editor/transfer.h"

#include <gtest/gtest.h>

TEST(Transfer, ValuesForTheNewRecord)
{
    // Row one worked through: 215.2653 − 8.3 = 206.9653 play time, and the title is the file name
    // without its marks or extension.
    const struct { const char* intro; const char* end; std::optional<double> length; const char* file;
                   const char* introTime; const char* ovlap; const char* duration; const char* play;
                   std::optional<QString> title; } cases[] = {
        {"12.3", "8.3", 215.2653, "/s/Morning Tide`12.3~8.3.mp3", "12.3", "8.3", "215.2653", "206.9653",
         "Morning Tide"},
        {"", "", 180, "/s/Song.wav", "0", "0", "180", "180", "Song"},
        // Clock texts of a minute or more count as seconds.
        {"1:05.3", "1:00.0", 200, "/s/Long.mp3", "65.3", "60", "200", "140", "Long"},
        // Nothing loaded: no length, no title.
        {"", "4.5", std::nullopt, "", "0", "4.5", "", "-4.5", std::nullopt},
    };
    for (const auto& c : cases) {
        const TransferValues v = Transfer_Values(c.intro, c.end, c.length, c.file);
        EXPECT_EQ(v.introTime, c.introTime) << c.file;
        EXPECT_EQ(v.ovlapTime, c.ovlap) << c.file;
        EXPECT_EQ(v.duration, c.duration) << c.file;
        EXPECT_EQ(v.playTime, c.play) << c.file;
        EXPECT_EQ(v.pathFileName, c.file);
        EXPECT_EQ(v.title, c.title) << c.file;
    }
}
