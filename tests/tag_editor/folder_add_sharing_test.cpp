#include "tag_editor/folder_add.h"

#include "store/db_connection.h"
#include "store/db_engine.h"
#include "support/audio_fixtures.h"
#include "support/lost_reply_proxy.h"
#include "support/pg_server.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <thread>

// Folder adds of one folder at the same moment, on one workstation or
// several, and a server whose reply to a batch's COMMIT is lost.

namespace {

class FolderAddSharing : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        music = folder.file("music");
        QDir().mkpath(music);
    }

    void Make_Songs(int count)
    {
        for (int i = 0; i < count; ++i) {
            QFile file(music + QString("/Song %1.wav").arg(i, 4, 10, QChar('0')));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(Make_Wav(0.05));
        }
    }
    QString Song_Path(int i) const { return music + QString("/Song %1.wav").arg(i, 4, 10, QChar('0')); }

    long long Records() const { return catalogue.Query_Sql("SELECT count(*) FROM Main").value(0).toLongLong(); }
    long long Distinct_Paths() const
    {
        return catalogue.Query_Sql("SELECT count(DISTINCT PathFilename) FROM Main").value(0).toLongLong();
    }

    TestFolder folder;
    TestCatalogue catalogue{GetParam(), folder.path()};
    QString music;
};

// What only a server shows: a transaction of another workstation's, a reply lost.
class FolderAddOnServer : public FolderAddSharing {};

void Run_To_End(FolderAdd& add)
{
    while (add.Next_Batch()) {
    }
}

}  // namespace

// Both read the catalogue's names before either stored a batch.
TEST_P(FolderAddSharing, TwoAddsOfOneFolderStoreEachSongOnce)
{
    const int songs = FolderAdd::Batch_Size * 2 + 50;
    Make_Songs(songs);
    FolderAdd first(music, false, catalogue.Name(), 2003);
    FolderAdd second(music, false, catalogue.Name(), 2003);
    first.Start();
    second.Start();
    for (bool going = true; going;) {
        const bool firstGoes = first.Next_Batch();
        const bool secondGoes = second.Next_Batch();
        going = firstGoes || secondGoes;
    }
    EXPECT_EQ(first.Stopped(), "");
    EXPECT_EQ(second.Stopped(), "");
    EXPECT_EQ(Records(), songs);
    EXPECT_EQ(Distinct_Paths(), songs);
    EXPECT_EQ(first.Added() + second.Added(), songs);
    EXPECT_EQ(first.Already() + second.Already(), songs);
    EXPECT_TRUE(second.Summary().contains(QString("%1 already in the catalogue").arg(second.Already())))
        << second.Summary().toStdString();
}

// Another workstation's batch holds the first song, not yet committed, when
// this add's batch begins: the batch waits for it and then leaves that song out.
// (A file's writers wait for each other.)
TEST_P(FolderAddOnServer, ABatchWaitsForAnotherWorkstationsBatchAndLeavesItsSongsOut)
{
    Make_Songs(3);
    FolderAdd add(music, false, catalogue.Name(), 2003);
    add.Start();

    // The other workstation's batch, as its program holds it.
    const std::unique_ptr<Database> other = DBEngine::OpenDatabase(catalogue.Name());
    other->Connection().Begin_Adding({Song_Path(0)});
    other->Connection()
        .Prepare("INSERT INTO Main (Title, PathFilename) VALUES ('Song 0000', ?1)")
        .Bind(1, Song_Path(0))
        .Run();
    PGconn* watcher = PQconnectdb(catalogue.Name().toUtf8().constData());
    ASSERT_EQ(PQstatus(watcher), CONNECTION_OK);
    const auto waiting = [&] {
        PGresult* result = PQexec(watcher, "SELECT count(*) FROM pg_locks JOIN pg_stat_activity USING (pid) "
                                           "WHERE NOT granted AND datname = current_database()");
        EXPECT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << PQerrorMessage(watcher);
        const bool some = PQntuples(result) == 1 && QByteArray(PQgetvalue(result, 0, 0)) != "0";
        PQclear(result);
        return some;
    };
    std::atomic<bool> done = false;
    std::thread batch([&] {
        add.Next_Batch();
        done = true;
    });
    // Until the batch waits on the other's hold, or ended without waiting.
    while (!done && !waiting())
        std::this_thread::yield();
    other->Connection().Commit();
    batch.join();
    PQfinish(watcher);

    EXPECT_EQ(add.Stopped(), "");
    EXPECT_EQ(Records(), 3);
    EXPECT_EQ(Distinct_Paths(), 3);
    EXPECT_EQ(add.Added(), 2);
    EXPECT_EQ(add.Already(), 1);
}

// The batch was stored, but the reply to its COMMIT never came: the add says
// so, and a later add of the folder stores only the rest.
TEST_P(FolderAddOnServer, ALostCommitSaysTheBatchMayHaveBeenAdded)
{
    LostReplyProxy proxy(PgServer::Shared().Folder());
    ASSERT_TRUE(proxy.Listening());
    const int songs = FolderAdd::Batch_Size + 20;
    Make_Songs(songs);
    FolderAdd add(music, false, proxy.Through(catalogue.Name()), 2003);
    add.Start();
    proxy.Lose_Reply_To("COMMIT");
    Run_To_End(add);
    ASSERT_TRUE(proxy.Cut());
    EXPECT_EQ(add.Added(), 0);
    EXPECT_EQ(add.May_Be_Added(), FolderAdd::Batch_Size);
    EXPECT_TRUE(add.Stopped().contains("may have been stored")) << add.Stopped().toStdString();
    EXPECT_TRUE(add.Summary().contains(QString("0 added, %1 may have been added").arg(FolderAdd::Batch_Size)))
        << add.Summary().toStdString();
    EXPECT_EQ(Records(), FolderAdd::Batch_Size);

    FolderAdd again(music, false, catalogue.Name(), 2003);
    again.Start();
    Run_To_End(again);
    EXPECT_EQ(again.Added(), songs - FolderAdd::Batch_Size);
    EXPECT_EQ(again.Already(), FolderAdd::Batch_Size);
    EXPECT_EQ(Records(), songs);
}

INSTANTIATE_TEST_SUITE_P(, FolderAddSharing, Both_Engines, Engine_Name);
INSTANTIATE_TEST_SUITE_P(, FolderAddOnServer, ::testing::Values(Engine::Server), Engine_Name);

// A song so deep in folders that its path passes what a server's index row
// holds (2,704 bytes; random names, so that it does not compress), and a song
// whose record the catalogue refuses (an administrator's rule): the first is
// stored as a file stores it, the second named, and the rest of the batch goes in.
TEST_P(FolderAddSharing, OnlyASongTheCatalogueRefusesIsLeftOutOfItsBatch)
{
    Make_Songs(3);
    QString deep = music;
    QRandomGenerator random(29);
    while (deep.size() < 3000) {
        QString name;
        for (int i = 0; i < 200; ++i)
            name += QChar("0123456789abcdef"[random.bounded(16)]);
        deep += '/' + name;
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    for (const QString& path : {deep + "/Deep Song.wav", music + "/Refused Song.wav"}) {
        QFile song(path);
        ASSERT_TRUE(song.open(QIODevice::WriteOnly));
        song.write(Make_Wav(0.05));
    }
    catalogue.Run_Sql(GetParam() == Engine::File
                          ? "CREATE TRIGGER NoRefused BEFORE INSERT ON Main WHEN new.Title LIKE 'Refused%' "
                            "BEGIN SELECT RAISE(ABORT, 'no such songs here'); END"
                          : "ALTER TABLE Main ADD CONSTRAINT no_such_songs_here CHECK (Title NOT LIKE 'Refused%')");

    FolderAdd add(music, true, catalogue.Name(), 2003);
    add.Start();
    Run_To_End(add);
    EXPECT_EQ(add.Stopped(), "");
    EXPECT_EQ(add.Added(), 4) << add.Summary().toStdString();
    EXPECT_EQ(add.Already(), 0);
    EXPECT_EQ(Records(), 4);
    EXPECT_EQ(catalogue.Query_Sql("SELECT count(*) FROM Main WHERE PathFilename = '" + deep + "/Deep Song.wav'"),
              QStringList{"1"});
    EXPECT_TRUE(add.Summary().contains("Refused Song.wav: the catalogue refused its record"))
        << add.Summary().toStdString();
    EXPECT_TRUE(add.Summary().contains("no_such_songs_here") || add.Summary().contains("no such songs here"))
        << add.Summary().toStdString();
}
