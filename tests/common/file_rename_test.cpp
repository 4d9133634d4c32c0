/*
 * Tests that Rename_No_Replace and its link-based fallback Rename_By_Link both refuse to overwrite
 * an existing name. Both report the cause as an errno value and leave both files' contents as they
 * were. A parameterised suite holds both functions to the same promises. Further tests cover
 * renaming a name onto itself, and renaming in a folder that cannot be written, checked in a child
 * that drops root.
 */
#include "common/file_rename.h"

#include "support/as_nobody.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

// The no-replace rename and its fallback for file systems without the flag
// (forced here: this machine's file systems have it) keep the same promises.
class FileRenameBoth : public ::testing::TestWithParam<bool> {
protected:
    // GetParam is static in TestWithParam, so this helper can be static too: true picks
    // Rename_By_Link and false picks Rename_No_Replace.
    static int rename(const QString& from, const QString& to)
    {
        return GetParam() ? Rename_By_Link(from, to) : Rename_No_Replace(from, to);
    }
};

TEST_P(FileRenameBoth, NeverReplacesAndTellsWhy)
{
    TestFolder folder;
    const QString song = folder.write("Song.mp3", "mine");
    const QString other = folder.write("Song~4.5.mp3", "theirs");

    EXPECT_EQ(rename(song, other), EEXIST);
    // A missing source and a missing target folder both give ENOENT, so the caller can tell them
    // apart from a name clash.
    EXPECT_EQ(rename(folder.file("gone.mp3"), folder.file("new.mp3")), ENOENT);
    EXPECT_EQ(rename(song, folder.file("missing folder/Song.mp3")), ENOENT);
    EXPECT_EQ(folder.names(), QStringList({"Song.mp3", "Song~4.5.mp3"}));
    EXPECT_EQ(Read_All(song), "mine");
    EXPECT_EQ(Read_All(other), "theirs");

    EXPECT_EQ(rename(song, folder.file("Song`12.3.mp3")), 0);
    EXPECT_EQ(folder.names(), QStringList({"Song`12.3.mp3", "Song~4.5.mp3"}));
    EXPECT_EQ(Read_All(folder.file("Song`12.3.mp3")), "mine");
}

INSTANTIATE_TEST_SUITE_P(Rename, FileRenameBoth, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ByLink" : "NoReplace"; });

TEST(FileRename, ANameOntoItselfSucceedsOnlyWhenTheFileIsThere)
{
    TestFolder folder;
    const QString song = folder.write("Song.mp3", "mine");
    EXPECT_EQ(Rename_No_Replace(song, song), 0);
    EXPECT_EQ(Rename_No_Replace(folder.file("gone.mp3"), folder.file("gone.mp3")), ENOENT);
    EXPECT_EQ(folder.names(), QStringList{"Song.mp3"});
}

// Root may write into any folder, so the read-only case runs in a child that
// gives up root first.
TEST(FileRename, ReadOnlyFolderRefusesAndKeepsTheFile)
{
    TestFolder folder;
    const QString song = folder.write("Song.mp3", "mine");
    // With 0555 the folder can be listed and entered but not written, so a rename inside it must
    // fail with EACCES.
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);

    const int result = Run_As_Nobody(
        [&] { return Rename_No_Replace(song, folder.file("Song`12.3.mp3")) == EACCES ? 0 : 1; });
    // Write access is given back before the checks, so the folder can still be removed afterwards.
    chmod(QFile::encodeName(folder.path()).constData(), 0700);
    EXPECT_EQ(result, 0) << "1: not refused as a folder that cannot be written, 99: could not drop root";
    EXPECT_EQ(folder.names(), QStringList{"Song.mp3"});
    EXPECT_EQ(Read_All(song), "mine");
}
