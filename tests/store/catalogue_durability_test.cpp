#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "store/db_engine.h"
#include "support/catalogue_fixture.h"
#include "support/test_folder.h"

// A record is on disk once Update returns: a child stores one and is killed at
// once, with the engine's connection still open and its journal not folded in.
TEST(CatalogueDurability, StoredRecordSurvivesKill)
{
    TestFolder folder;
    const QString file = Make_Catalogue(folder.file("musiclist.mdb"));
    Run_Sql(file, "INSERT INTO Main (Title) VALUES ('Before')");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            auto database = DBEngine::OpenDatabase(file);
            auto set = database->OpenRecordset("main");
            set->AddNew();
            set->SetField("Title", "Stored then killed");
            set->SetField("Duration", 215.2653);
            set->Update();
            set->MoveFirst();
            set->SetField("Artist", "Edited then killed");
            set->Update();
        } catch (...) {
            _exit(1);
        }
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child failed before its kill";

    auto database = DBEngine::OpenDatabase(file);
    auto set = database->OpenRecordset("main");
    EXPECT_EQ(set->RecordCount(), 2);
    EXPECT_EQ(set->Field("Artist").toString(), "Edited then killed");
    set->MoveLast();
    EXPECT_EQ(set->Field("Title").toString(), "Stored then killed");
    EXPECT_EQ(set->Field("Duration").toDouble(), 215.2653);
    EXPECT_EQ(Query_Sql(file, "PRAGMA integrity_check"), QStringList{"ok"});
}
