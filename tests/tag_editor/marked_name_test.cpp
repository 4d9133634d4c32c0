/*
 * Tests the round trip between a full file name and its parts: folder, title, an intro mark after
 * a backtick, an end mark after a tilde, and the extension. Compose_Marked_Name joins the parts.
 * Parse_Marked_Name fills a MarkedName in place, and Catalogue_Title returns only the title, or
 * nothing. The cases fix the number form in which marks read back, which characters count as
 * folder separators, and which fields a parse leaves as they were.
 */
#include "tag_editor/marked_name.h"

#include <gtest/gtest.h>

namespace {

// Wraps the in-place Parse_Marked_Name so a test can compare a value; start lets a test preset
// fields and see which ones the parse overwrites.
MarkedName Parsed(const QString& fullName, MarkedName start = {})
{
    Parse_Marked_Name(fullName, start);
    return start;
}

}  // namespace

TEST(MarkedName, ComposesEachCombinationOfMarks)
{
    // A mark gets its sign only when its string is non-empty: a blank " " still gets a backtick,
    // while an empty end leaves out the tilde.
    const struct { const char* intro; const char* end; const char* full; } cases[] = {
        {"12.3", "4.5", R"(C:\Songs\Morning Tide`12.3~4.5.mp3)"},
        {"8.0", "", R"(C:\Songs\Morning Tide`8.0.mp3)"},
        {"", "4.5", R"(C:\Songs\Morning Tide~4.5.mp3)"},
        {"", "", R"(C:\Songs\Morning Tide.mp3)"},
        {" ", "", R"(C:\Songs\Morning Tide` .mp3)"},  // blanks are not empty
    };
    for (const auto& c : cases) {
        // The folder already ends with its separator, so the composed name is folder, title, marks
        // and extension joined in that order.
        const MarkedName name{R"(C:\Songs\)", "Morning Tide", c.intro, c.end, ".mp3"};
        EXPECT_EQ(Compose_Marked_Name(name), c.full);
    }
}

TEST(MarkedName, ParsesNamesAndCatalogueTitles)
{
    // Marks come back in number form: "8.0" reads as "8", "10.0" as "10", a bare backtick as "0"
    // and "123.4" as "123". A tilde inside the folder is no mark, and text after a mark, as in
    // "`x", gives an intro of "0".
    const struct { const char* full; const char* folder; const char* title; const char* intro;
                   const char* end; const char* ext; } cases[] = {
        {R"(C:\Songs\Morning Tide`12.3~4.5.mp3)", R"(C:\Songs\)", "Morning Tide", "12.3", "4.5", ".mp3"},
        {R"(C:\Songs\Morning Tide`8.0.mp3)", R"(C:\Songs\)", "Morning Tide", "8", "", ".mp3"},
        {R"(C:\Songs\Morning Tide~4.5.wav)", R"(C:\Songs\)", "Morning Tide", "", "4.5", ".wav"},
        {R"(C:\Songs\Morning Tide.mp3)", R"(C:\Songs\)", "Morning Tide", "", "", ".mp3"},
        {R"(C:\Songs\Morning Tide~10.0.mp3)", R"(C:\Songs\)", "Morning Tide", "", "10", ".mp3"},
        {R"(C:\Songs\Morning Tide~123.4.mp3)", R"(C:\Songs\)", "Morning Tide", "", "123", ".mp3"},
        {R"(C:\Songs\Morning Tide`.mp3)", R"(C:\Songs\)", "Morning Tide", "0", "", ".mp3"},
        {R"(C:\Songs\Morning Tide~4.5`x.mp3)", R"(C:\Songs\)", "Morning Tide", "0", "4.5", ".mp3"},
        {R"(C:\Rock~Pop\Morning Tide`12.3.mp3)", R"(C:\Rock~Pop\)", "Morning Tide", "12.3", "", ".mp3"},
        {R"(C:\Morning Tide.wav)", R"(C:\)", "Morning Tide", "", "", ".wav"},
        // Our own separator reads the same way.
        {"/home/dj/Songs/Morning Tide`12.3~4.5.mp3", "/home/dj/Songs/", "Morning Tide", "12.3", "4.5", ".mp3"},
        {"/music/Ünïcødé 日本 🎵`7.5.mp3", "/music/", "Ünïcødé 日本 🎵", "7.5", "", ".mp3"},
        // Extensions of another length are taken whole, never cut.
        {"/music/Long Song`12.3~4.5.mpeg", "/music/", "Long Song", "12.3", "4.5", ".mpeg"},
        {"/music/Short.mp", "/music/", "Short", "", "", ".mp"},
        {"/music/Take.wave", "/music/", "Take", "", "", ".wave"},
    };
    for (const auto& c : cases) {
        const QString full = QString::fromUtf8(c.full);
        const MarkedName expected{QString::fromUtf8(c.folder), QString::fromUtf8(c.title), c.intro, c.end, c.ext};
        EXPECT_EQ(Parsed(full), expected) << c.full;
        // Catalogue_Title must give the same title the parse gives, in every case.
        EXPECT_EQ(Catalogue_Title(full), QString::fromUtf8(c.title)) << c.full;
    }
}

TEST(MarkedName, NameWithoutSeparatorKeepsFolderAndTitle)
{
    // Every field is preset, so the test can tell which fields the parse replaces.
    const MarkedName before{"/old/", "Old Title", "1", "2", ".mp3"};
    // With no folder separator, the marks and extension are replaced but folder and title keep
    // their earlier values, and Catalogue_Title returns the whole stem, signs included.
    const MarkedName after = Parsed("Song`5~3.wav", before);
    EXPECT_EQ(after, (MarkedName{"/old/", "Old Title", "5", "3", ".wav"}));
    EXPECT_EQ(Catalogue_Title("Song`5~3.wav"), "Song`5~3");

    // An empty name clears the marks and extension but still keeps folder and title;
    // Catalogue_Title gives nothing for it and for "abc".
    const MarkedName empty = Parsed("", before);
    EXPECT_EQ(empty, (MarkedName{"/old/", "Old Title", "", "", ""}));
    EXPECT_EQ(Catalogue_Title(""), std::nullopt);
    EXPECT_EQ(Catalogue_Title("abc"), std::nullopt);
}

TEST(MarkedName, NameWithoutMarksClearsEarlierMarks)
{
    // marked holds intro "1" and end "2"; parsing a name without marks over it must empty both, so
    // marks never carry over to the next file.
    const MarkedName marked = Parsed("/s/A`1~2.mp3");
    EXPECT_EQ(Parsed("/s/B.mp3", marked), (MarkedName{"/s/", "B", "", "", ".mp3"}));
}

TEST(MarkedName, ComposedNamesReadBack)
{
    const char* titles[] = {"Morning Tide", "Mr. Blue Sky", "日本の歌 🎶", "a", ""};
    const char* marks[] = {"", "0", "8", "12.3", "59.9", "0.5"};
    const char* extensions[] = {".mp3", ".wav", ".mp2", ".mpeg"};
    for (const char* title : titles)
        for (const char* intro : marks)
            for (const char* end : marks)
                for (const char* ext : extensions) {
                    // The folder holds both signs, so only the part after the last separator may
                    // be read for marks.
                    const MarkedName name{"/srv/Rock~Pop`/", QString::fromUtf8(title), intro, end, ext};
                    const QString full = Compose_Marked_Name(name);
                    // Each composed name must parse back to exactly its parts: 5 titles × 6 × 6
                    // marks × 4 extensions gives 720 round trips.
                    EXPECT_EQ(Parsed(full), name) << qPrintable(full);
                    EXPECT_EQ(Catalogue_Title(full), name.title) << qPrintable(full);
                }
    // A mark not in number form comes back in it.
    EXPECT_EQ(Parsed("/s/T`8.0~12.25.mp3").intro, "8");
    EXPECT_EQ(Parsed("/s/T`8.0~12.25.mp3").end, "12.2");
}
