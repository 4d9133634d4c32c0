#include <gtest/gtest.h>

#include <memory>

#include "error_number.h"
#include "store/db_engine.h"
#include "support/lost_reply_proxy.h"
#include "support/pg_server.h"
#include "support/test_catalogue.h"
#include "support/test_folder.h"

// A server whose reply to a change never comes: the change may or may not
// have been stored, and sending it again must neither store it twice nor take
// our own write for another workstation's.

namespace {

enum class LostReplyWay {
    AfterCommit,    // the server stored the change, then the connection broke
    BeforeArrival,  // the connection was gone before the change arrived
};

class LostReply : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.Ready()) << catalogue.Error().toStdString();
        ASSERT_TRUE(proxy.Listening());
        catalogue.Run_Sql("INSERT INTO Main (Title, Artist, Comments) VALUES ('Song', 'Ann', 'first')");
        database = DBEngine::OpenDatabase(proxy.Through(catalogue.Name()));
        records = database->OpenRecordset("Main");
    }

    // `value` is one that only the change sends.
    void Lose_Next_Reply(LostReplyWay way, const QByteArray& command, const QByteArray& value)
    {
        if (way == LostReplyWay::AfterCommit)
            proxy.Lose_Reply_To(command);
        else
            proxy.Lose_Request_Holding(value);
    }

    QStringList Stored(const QString& sql) const { return catalogue.Query_Sql(sql); }

    TestFolder folder;
    TestCatalogue catalogue{Engine::Server, folder.path()};
    LostReplyProxy proxy{PgServer::Shared().Folder()};
    std::unique_ptr<Database> database;
    std::unique_ptr<Recordset> records;
};

}  // namespace

TEST_F(LostReply, AnAddSentAgainAfterALostReplyIsStoredOnce)
{
    const struct {
        const char* name;
        LostReplyWay way;
        int storedAtFirst;
        const char* artistAgain;
        QStringList artistsAfter;
    } cases[] = {
        {"stored, then the reply lost", LostReplyWay::AfterCommit, 1, "Bo", {"Bo"}},
        {"lost before it arrived", LostReplyWay::BeforeArrival, 0, "Bo", {"Bo"}},
        // A box corrected before Add again: still one record, as corrected.
        {"stored, and changed before Add again", LostReplyWay::AfterCommit, 1, "Bea", {"Bea"}},
        {"lost before it arrived, and changed", LostReplyWay::BeforeArrival, 0, "Bea", {"Bea"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue.Run_Sql("DELETE FROM Main WHERE Title = 'Newly Added'");
        Lose_Next_Reply(c.way, "INSERT", "Newly Added");
        records->AddNew();
        records->SetField("Title", "Newly Added");
        records->SetField("Artist", "Bo");
        records->SetField("Duration", "215.2653");
        EXPECT_EQ(Error_Of([&] { records->Update(); }), ReplyLost);
        EXPECT_TRUE(proxy.Cut());
        EXPECT_EQ(Stored("SELECT count(*) FROM Main WHERE Title = 'Newly Added'"), QStringList{QString::number(c.storedAtFirst)});
        // As the window's Add does: the failed record is dropped and begun again.
        records->CancelUpdate();
        records->AddNew();
        records->SetField("Title", "Newly Added");
        records->SetField("Artist", c.artistAgain);
        records->SetField("Duration", "215.2653");
        ASSERT_EQ(Error_Of([&] { records->Update(); }), 0);
        EXPECT_EQ(Stored("SELECT Artist FROM Main WHERE Title = 'Newly Added' ORDER BY Artist"), c.artistsAfter);
        EXPECT_EQ(Stored("SELECT ID FROM Main WHERE Title = 'Newly Added' AND Artist = '" + QString(c.artistAgain) + "'"),
                  QStringList{QString::fromLatin1(records->LastModified())});
    }
    EXPECT_EQ(Stored("SELECT count(*) FROM Main WHERE Title = 'Song'"), QStringList{"1"});
}

// A record typed by hand has no path: after a lost reply, another title
// added by hand is another song, stored beside the first, never over it.
TEST_F(LostReply, AnotherRecordAddedByHandAfterALostReplyKeepsTheFirst)
{
    Lose_Next_Reply(LostReplyWay::AfterCommit, "INSERT", "First By Hand");
    records->AddNew();
    records->SetField("Title", "First By Hand");
    records->SetField("Artist", "Bo");
    EXPECT_EQ(Error_Of([&] { records->Update(); }), ReplyLost);
    EXPECT_TRUE(proxy.Cut());
    records->CancelUpdate();
    records->AddNew();
    records->SetField("Title", "Second By Hand");
    records->SetField("Artist", "Bea");
    ASSERT_EQ(Error_Of([&] { records->Update(); }), 0);
    EXPECT_EQ(Stored("SELECT Title || '|' || Artist FROM Main WHERE Title LIKE '%By Hand' ORDER BY Title"),
              QStringList({"First By Hand|Bo", "Second By Hand|Bea"}));
}

// The Add pressed again loses a reply of its own, each of its round trips in
// turn: a third Add still stores the song once, as last corrected.
TEST_F(LostReply, AnAddAgainThatFailsTooStillStoresTheSongOnce)
{
    const auto add = [&](const char* artist) {
        records->CancelUpdate();
        records->AddNew();
        records->SetField("Title", "Newly Added");
        records->SetField("Artist", artist);
        return Error_Of([&] { records->Update(); });
    };
    int reply = 1;
    for (;; ++reply) {
        SCOPED_TRACE("reply " + std::to_string(reply));
        catalogue.Run_Sql("DELETE FROM Main WHERE Title = 'Newly Added'");
        proxy.Lose_Reply_To("INSERT");
        EXPECT_EQ(add("Bo"), ReplyLost);
        proxy.Lose_Reply_Number(reply);
        const int again = add("Bea");
        if (!proxy.Cut()) {
            EXPECT_EQ(again, 0);
            break;
        }
        // Stored, and only what followed was lost; else the third Add is
        // the same song again.
        if (again == 0) {
            EXPECT_EQ(Stored("SELECT Artist FROM Main WHERE Title = 'Newly Added'"), QStringList{"Bea"});
            continue;
        }
        EXPECT_EQ(add("Cy"), 0);
        EXPECT_EQ(Stored("SELECT Artist FROM Main WHERE Title = 'Newly Added'"), QStringList{"Cy"});
    }
    EXPECT_GT(reply, 3) << "the Add again took fewer round trips than it sends";
}

TEST_F(LostReply, AnUpdateSentAgainAfterALostReplyIsNeitherRefusedNorLost)
{
    const struct {
        const char* name;
        LostReplyWay way;
        const char* artistAtFirst;
        const char* artistAgain;
        const char* othersChange;  // made after the lost reply
        int errorAgain;
        const char* artistAfter;
    } cases[] = {
        {"stored, then the reply lost", LostReplyWay::AfterCommit, "Adalind", "Adalind", nullptr, 0, "Adalind"},
        {"lost before it arrived", LostReplyWay::BeforeArrival, "Ann", "Adalind", nullptr, 0, "Adalind"},
        {"stored, and edited again", LostReplyWay::AfterCommit, "Adalind", "Ava", nullptr, 0, "Ava"},
        // Our write was stored, but another workstation changed the record
        // since: that change is still not stored over unseen.
        {"stored, then changed by another", LostReplyWay::AfterCommit, "Adalind", "Adalind",
         "UPDATE Main SET Comments = 'theirs' WHERE Title = 'Song'", RecordChanged, "Adalind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue.Run_Sql("UPDATE Main SET Artist = 'Ann', Comments = 'first' WHERE Title = 'Song'");
        records->MoveFirst();
        records->SetField("Artist", "Adalind");
        Lose_Next_Reply(c.way, "UPDATE", "Adalind");
        EXPECT_EQ(Error_Of([&] { records->Update(); }), ReplyLost);
        EXPECT_TRUE(proxy.Cut());
        EXPECT_EQ(Stored("SELECT Artist FROM Main WHERE Title = 'Song'"), QStringList{c.artistAtFirst});
        if (c.othersChange)
            catalogue.Run_Sql(c.othersChange);
        records->SetField("Artist", c.artistAgain);
        EXPECT_EQ(Error_Of([&] { records->Update(); }), c.errorAgain);
        EXPECT_EQ(Stored("SELECT Artist FROM Main WHERE Title = 'Song'"), QStringList{c.artistAfter});
        EXPECT_EQ(Stored("SELECT count(*) FROM Main"), QStringList{"1"});
    }
}
