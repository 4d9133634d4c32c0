#include "tag_editor/folder_walk.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace {

// Told to stop as it enters its second folder, a walk goes no further: a
// cancelled add leaves no thread reading a large share to its end.
TEST(FolderWalk, StopsBetweenFoldersOnceTold)
{
    TestFolder home;
    for (const char* name : {"A", "B", "C"})
        ASSERT_TRUE(QDir(home.path()).mkdir(name));
    for (const char* name : {"Top.wav", "A/One.wav", "B/Two.wav", "C/Three.wav"})
        home.write(name, "x");
    FolderWalkControl control;
    QStringList entered;
    control.entering = [&](const QString& folder) {
        entered << folder;
        if (entered.size() == 2)
            control.stop = true;
    };
    const FolderWalk walk = Walk_Folder(home.path(), true, control);
    EXPECT_EQ(entered, QStringList({home.path(), home.file("A")}));
    EXPECT_EQ(walk.files, QStringList{home.file("Top.wav")});
    EXPECT_EQ(control.found, 1);
}

// A name that only begins like the chosen folder's ("Music2", "Music.wav"
// beside "Music") lies outside it: a link there is left out and named.
TEST(FolderWalk, ALinkToASiblingNamedLikeTheFolderLeadsOut)
{
    for (const char* target : {"../Music2", "../Music2/Other.wav", "../Music.wav", "../Music 2/Other.wav"}) {
        SCOPED_TRACE(target);
        TestFolder home;
        for (const char* name : {"Music", "Music2", "Music 2"})
            ASSERT_TRUE(QDir(home.path()).mkdir(name));
        for (const char* name : {"Music/Top.wav", "Music2/Other.wav", "Music 2/Other.wav", "Music.wav"})
            home.write(name, "x");
        ASSERT_TRUE(QFile::link(target, home.file("Music/Sibling.wav")));
        FolderWalkControl control;
        const FolderWalk walk = Walk_Folder(home.file("Music"), true, control);
        EXPECT_EQ(walk.files, QStringList{home.file("Music/Top.wav")});
        ASSERT_EQ(walk.linksOut.size(), 1);
        EXPECT_EQ(walk.linksOut[0].link, home.file("Music/Sibling.wav"));
        EXPECT_EQ(walk.linksOut[0].target, QFileInfo(home.file("Music/" + QString(target))).canonicalFilePath());
    }
}

}  // namespace
