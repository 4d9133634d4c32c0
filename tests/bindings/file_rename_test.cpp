#include "bindings/file_rename.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(FileRename, NeverReplacesAndReportsWhyItFailed)
{
    TestFolder folder;
    const QString song = folder.write("Song.mp3", "mine");
    const QString other = folder.write("Song~4.5.mp3", "theirs");

    EXPECT_NE(Rename_No_Replace(song, other), "");
    EXPECT_NE(Rename_No_Replace(folder.file("gone.mp3"), folder.file("new.mp3")), "");
    EXPECT_NE(Rename_No_Replace(song, folder.file("missing folder/Song.mp3")), "");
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
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(3);
        }
        _exit(Rename_No_Replace(song, folder.file("Song`12.3.mp3")).isEmpty() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(QFile::encodeName(folder.path()).constData(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 renamed, 3 could not drop root";
    EXPECT_EQ(folder.names(), QStringList{"Song.mp3"});
    EXPECT_EQ(Read_All(song), "mine");
}
