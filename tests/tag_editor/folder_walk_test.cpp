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

}  // namespace
