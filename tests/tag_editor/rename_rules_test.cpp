/*
 * Tests the rules for renaming a file by its marks. Mark_For_Name and End_Mark_For_Name turn marks
 * into the form written into a name, and Is_Layout_Name tells whether reading a name back loses
 * nothing. Rename_Refusal and Rename_Failure_Text produce the text the operator sees. Each case
 * pairs an input with the exact text expected, or with a fragment that text must contain.
 */
#include "tag_editor/rename_rules.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(RenameRules, MarksOfAMinuteOrMoreGoIntoNamesAsSeconds)
{
    // A mark with minutes becomes seconds: "1:05.3" is 60 + 5.3 = 65.3 and "60:00.0" is 3600;
    // marks with no colon, including empty text and text that is no time, pass unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"1:05.3", "65.3"}, {"60:00.0", "3600"}, {"1:00.0", "60"}, {"12.3", "12.3"},
        {"", ""},           {"abc", "abc"},      {"8.0", "8.0"},
    };
    for (const auto& [mark, written] : cases)
        EXPECT_EQ(Mark_For_Name(mark), written) << mark;
}

TEST(RenameRules, EndMarksTooLongToReadBackGoInAsWholeSeconds)
{
    // End marks longer than four characters are rounded to whole seconds: "105.3" gives 105,
    // "99.96" gives 100 and "1:45.3" (105.3) gives 105. "9999.5" would round to 10000, five
    // characters, so it stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"105.3", "105"},   {"99.96", "100"},   {"1:45.3", "105"}, {"1:40.1", "100"},
        {"12.25", "12"},    {"9999.4", "9999"}, {"59.9", "59.9"},  {"4.5", "4.5"},
        {"1:05.3", "65.3"}, {"", ""},           {"abc", "abc"},
        // No whole number of four characters holds these: they stay, and are refused.
        {"9999.5", "9999.5"}, {"166:40.0", "10000"},
    };
    for (const auto& [mark, written] : cases)
        EXPECT_EQ(End_Mark_For_Name(mark), written) << mark;
}

TEST(RenameRules, LayoutNamesAreThoseThatLoseNothingWhenReadBack)
{
    // Names fall outside the layout when the title holds a sign, the end mark has more than four
    // characters, text follows a mark, the intro sign appears twice, or a sign sits in the
    // extension.
    const std::pair<const char*, bool> cases[] = {
        {"/s/Morning Tide.mp3", true},
        {"/s/Morning Tide`12.3~4.5.mp3", true},
        {"/s/Morning Tide`8.0.mp3", true},
        {"/s/Morning Tide`.mp3", true},
        {"/Rock~Pop/Morning Tide.mp3", true},
        {"/s/Long`1~2.mpeg", true},
        {"/s/Rock~Pop Anthem.mp3", false},
        {"/s/Morning Tide~123.4.mp3", false},
        {"/s/Morning Tide~4.5`x.mp3", false},
        {"/s/Tide`1`2.mp3", false},
        {"/s/Tide`intro.mp3", false},
        // Backup names: a sign inside the extension is no mark.
        {"/s/Song.mp3~", false},
        {"/s/Take.mp~", false},
        {"/s/Take.w`av", false},
    };
    for (const auto& [name, layout] : cases)
        EXPECT_EQ(Is_Layout_Name(name), layout) << name;
}

TEST(RenameRules, RefusesRenamesThatWouldLoseOrCorruptParts)
{
    const QString song = "/s/Morning Tide.mp3";
    const MarkedName good{"/s/", "Morning Tide", "12.3", "4.5", ".mp3"};
    // An empty refusal means the rename may go ahead.
    EXPECT_EQ(Rename_Refusal(song, good, false), "");

    // Copies good and changes one field, so each refused case differs from the allowed name in one
    // place only.
    auto with = [&](auto change) { MarkedName m = good; change(m); return m; };
    // The typed flag matters: a title cut from a name outside the layout is refused without it,
    // while a typed title for the same name is allowed below.
    const struct { QString current; MarkedName written; bool typed; } refused[] = {
        {"exp.wav", good, false},                                   // player holds the placeholder
        {"/other/Morning Tide.mp3", good, false},                   // not the loaded song's folder
        {"/s/Rock~Pop Anthem.mp3", with([](MarkedName& m) { m.title = "Rock"; }), false},
        {song, with([](MarkedName& m) { m.title = "Rock~Pop"; }), true},
        {song, with([](MarkedName& m) { m.title = "AC/DC"; }), true},
        {song, with([](MarkedName& m) { m.title = "Two\nLines"; }), true},
        {song, with([](MarkedName& m) { m.end = "123.4"; }), false},  // would read back as 123
        {song, with([](MarkedName& m) { m.intro = "1:05.3"; }), false},
        {song, with([](MarkedName& m) { m.end = "10000"; }), false},  // no four characters hold it
        {"/s/Song.mp3~", with([](MarkedName& m) { m.title = "Song.mp3"; m.extension = ".mp3~"; }), false},
    };
    for (const auto& c : refused) {
        const QString why = Rename_Refusal(c.current, c.written, c.typed);
        EXPECT_NE(why, "") << qPrintable(c.current) << qPrintable(c.written.title);
        // Each refusal tells the operator what to do about it.
        EXPECT_TRUE(why.contains("press", Qt::CaseInsensitive) || why.contains("Double-click"))
            << qPrintable(why);
    }
    EXPECT_TRUE(Rename_Refusal(song, with([](MarkedName& m) { m.end = "10000"; }), false)
                    .contains("10,000 seconds"));
    // "105" fits in four characters and is allowed, while "123.4" and "10000" are refused.
    EXPECT_EQ(Rename_Refusal(song, with([](MarkedName& m) { m.end = "105"; }), false), "");

    // A name outside the layout may be renamed once the operator typed the title.
    EXPECT_EQ(Rename_Refusal("/s/Rock~Pop Anthem.mp3",
                             with([](MarkedName& m) { m.title = "Rock and Pop Anthem"; }), true), "");
}

// One refusal names every sign the title must lose, each once, so that a
// single try after taking them out goes through; several go one a line.
TEST(RenameRules, ATitleRefusalNamesEverySignAtOnce)
{
    // The exact texts: one sign gets a single sentence, and several get a list, one per line.
    const QString then = " then press INTRO or END to try again with the same marks.";
    const QString several = "The title may not hold these, which a file name cannot keep:\n";
    const std::pair<QString, QString> cases[] = {
        {"Rock~Pop", "The title may not hold \"~\": in a file name it marks the end. Take it out of the title," + then},
        {"AC/DC", "The title may not hold \"/\": in a file name it separates folders. Take it out of the title," + then},
        {"Two\nLines", "The title may not hold a line break. Put the title on one line," + then},
        {"Rock`n~Roll", several + "\"`\": it marks the intro\n\"~\": it marks the end\nTake them out of the title," + then},
        {"A~B~C`D`", several + "\"~\": it marks the end\n\"`\": it marks the intro\nTake them out of the title," + then},
        {"AC/DC\\Live\tTwo~",
         several + "\"/\": it separates folders\n\"\\\": it separates folders\n\"~\": it marks the end\n"
                   "a line break\nTake them out of the title," + then},
    };
    const MarkedName good{"/s/", "", "12.3", "4.5", ".mp3"};
    for (const auto& [title, why] : cases) {
        MarkedName written = good;
        written.title = title;
        EXPECT_EQ(Rename_Refusal("/s/Song.mp3", written, true).toStdString(), why.toStdString());
    }
}

TEST(RenameRules, FileSystemRefusalsSayWhatIsWrongAndWhatToDo)
{
    // Each errno value maps to its own advice; EACCES and EROFS share one text, and EIO gets the
    // plain retry.
    const std::pair<int, const char*> cases[] = {
        {EEXIST, "Another file is already named \"Song~4.5.mp3\". Move or rename that file"},
        {ENAMETOOLONG, "too long for this folder. Shorten the title"},
        {ENOENT, "not there any more. Put it back as it was, then press INTRO or END"},
        {EACCES, "cannot be written"},
        {EROFS, "cannot be written"},
        {EIO, "Press INTRO or END to try again with the same marks."},
    };
    for (const auto& [error, part] : cases)
        EXPECT_TRUE(Rename_Failure_Text(error, "/s/Song~4.5.mp3").contains(part))
            << qPrintable(Rename_Failure_Text(error, "/s/Song~4.5.mp3"));
}
