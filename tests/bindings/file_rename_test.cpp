/*
 * Checks that Rename_No_Replace returns a non-empty message for each refused rename and an empty
 * string on success. A refused rename leaves every file and its contents as they were. A second
 * test makes the folder read-only and runs the rename under a non-root user, so the permission is
 * really enforced.
 */
#include "bindings/file_rename.h"

#include "support/as_nobody.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(FileRename, NeverReplacesAndReportsWhyItFailed)
{
    TestFolder folder;
    const QString song = folder.write("Song.mp3", "mine");
    const QString other = folder.write("Song~4.5.mp3", "theirs");

    // The target already exists, so the rename is refused and the target keeps "theirs".
    EXPECT_NE(Rename_No_Replace(song, other), "");
    EXPECT_NE(Rename_No_Replace(folder.file("gone.mp3"), folder.file("new.mp3")), "");
    EXPECT_NE(Rename_No_Replace(song, folder.file("missing folder/Song.mp3")), "");
    // A missing source fails even when it is given its own name, unlike an existing file renamed
    // to itself.
    EXPECT_NE(Rename_No_Replace(folder.file("gone.mp3"), folder.file("gone.mp3")), "");
    EXPECT_EQ(folder.names(), QStringList({"Song.mp3", "Song~4.5.mp3"}));
    EXPECT_EQ(Read_All(song), "mine");
    EXPECT_EQ(Read_All(other), "theirs");

    EXPECT_EQ(Rename_No_Replace(song, song), "");  // already has the name
    EXPECT_EQ(Rename_No_Replace(song, folder.file("Song`12.3.mp3")), "");
    EXPECT_EQ(folder.names(), QStringList({"Song`12.3.mp3", "Song~4.5.mp3"}));
    EXPECT_EQ(Read_All(folder.file("Song`12.3.mp3")), "mine");
}

// Root may write into any folder, so the read-only case runs in a child that
// gives up root first.
TEST(FileRename, ReadOnlyFolderRefusesAndKeepsTheFile)
{
    TestFolder folder;
    const QString song = folder.write("Song.mp3", "mine");
    // With 0555 nobody may create or remove entries in the folder, which a rename needs.
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);

    const int result = Run_As_Nobody(
        [&] { return Rename_No_Replace(song, folder.file("Song`12.3.mp3")).isEmpty() ? 1 : 0; });
    // Owner access comes back before the checks, whatever the child did.
    chmod(QFile::encodeName(folder.path()).constData(), 0700);
    // 0 means the rename was refused; the child returns 1 if it renamed.
    EXPECT_EQ(result, 0) << "1 renamed, 99 could not drop root";
    EXPECT_EQ(folder.names(), QStringList{"Song.mp3"});
    EXPECT_EQ(Read_All(song), "mine");
}
