// The engine on a server that stops answering: its processes stopped with
// SIGSTOP, as a stalled machine or a network that drops packets leaves them,
// and on a server that ends the connection under prepared statements.
#include "store/db_engine.h"
#include "store/server_wait.h"

#include "support/pg_server.h"
#include "support/stopped_processes.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

std::optional<DbError> Silence_Error_Of(const std::function<void()>& command)
{
    try {
        command();
    } catch (const DbError& error) {
        return error;
    }
    return std::nullopt;
}

void Expect_Unreachable(const std::optional<DbError>& error)
{
    ASSERT_TRUE(error.has_value()) << "the command succeeded";
    EXPECT_EQ(error->number, ServerUnreachable) << error->message.toStdString();
    EXPECT_TRUE(error->message.contains("cannot be reached")) << error->message.toStdString();
}

class ServerSilence : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error().toStdString();
        catalogue = server.New_Catalogue();
        server.Run_Sql(catalogue, "INSERT INTO Main (Title, Artist) VALUES ('Alpha', 'A'), ('Beta', 'B'), "
                                  "('Gamma', 'C')");
        database = DBEngine::OpenDatabase(catalogue);
        set = database->OpenRecordset("main");
    }
    QString Title() const { return set->Field("Title").toString(); }

    PgServer& server = PgServer::Shared();
    QString catalogue;
    std::unique_ptr<Database> database;
    std::unique_ptr<Recordset> set;
};

// A command of each kind: reading, writing, opening a record set.
struct SilencedCommand {
    const char* name;
    std::function<void(Database&, Recordset&)> run;
};

void PrintTo(const SilencedCommand& command, std::ostream* out)
{
    *out << command.name;
}

class StoppedBackend : public ServerSilence, public ::testing::WithParamInterface<SilencedCommand> {};

}  // namespace

TEST_P(StoppedBackend, TheCommandFailsAsUnreachableAndTheNextConnectsAgain)
{
    set->MoveFirst();
    ASSERT_EQ(Title(), "Alpha");
    const QList<int> backends = Brindle_Backends(server, catalogue);
    ASSERT_EQ(backends.size(), 1);
    StoppedProcesses stopped(backends);

    Expect_Unreachable(Silence_Error_Of([&] { GetParam().run(*database, *set); }));
    EXPECT_FALSE(stopped.Continued_By_Watchdog()) << "the command waited until the server went on";

    // The server itself still answers: the next command connects again
    // while the stalled process is still stopped.
    set->MoveFirst();
    set->MoveNext();
    EXPECT_EQ(Title(), "Beta");
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT Artist FROM Main ORDER BY ID"), QStringList({"A", "B", "C"}));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StoppedBackend,
    ::testing::Values(SilencedCommand{"Read", [](Database&, Recordset& records) { records.MoveNext(); }},
                      SilencedCommand{"Write",
                                      [](Database&, Recordset& records) {
                                          records.SetField("Artist", "Typed");
                                          records.Update();
                                      }},
                      SilencedCommand{"NewRecordSet",
                                      [](Database& database, Recordset&) { database.OpenRecordset("main"); }}),
    [](const ::testing::TestParamInfo<SilencedCommand>& info) { return std::string(info.param.name); });

// The whole server stopped: each reconnection, and an open, fails as well,
// until it goes on.
TEST(ServerStoppedWhole, CommandsReconnectionsAndOpensFailUntilItGoesOn)
{
    PgServer server;
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    const QString catalogue = server.New_Catalogue();
    server.Run_Sql(catalogue, "INSERT INTO Main (Title) VALUES ('Alpha'), ('Beta')");
    auto database = DBEngine::OpenDatabase(catalogue);
    auto set = database->OpenRecordset("main");
    set->MoveFirst();

    {
        StoppedProcesses stopped(Brindle_Backends(server, catalogue) << Server_Process(server));
        Expect_Unreachable(Silence_Error_Of([&] { set->MoveNext(); }));
        Expect_Unreachable(Silence_Error_Of([&] { set->MoveNext(); }));
        Expect_Unreachable(Silence_Error_Of([&] { DBEngine::OpenDatabase(catalogue); }));
        EXPECT_FALSE(stopped.Continued_By_Watchdog()) << "a command waited until the server went on";
    }
    set->MoveFirst();
    set->MoveNext();
    EXPECT_EQ(set->Field("Title").toString(), "Beta");
}

// A command that the program gave up on, once the server stayed silent past
// the bound, is ended on the server too, rather than left running (here an
// insert held by a trigger that sleeps for ten minutes).
TEST_F(ServerSilence, ACommandGivenUpOnEndsOnTheServerToo)
{
    server.Run_Sql(catalogue, "CREATE FUNCTION Stall() RETURNS trigger LANGUAGE plpgsql AS $$ "
                              "BEGIN PERFORM pg_sleep(600); RETURN NEW; END $$; "
                              "CREATE TRIGGER Stall BEFORE INSERT ON Main FOR EACH ROW EXECUTE FUNCTION Stall()");
    set->AddNew();
    set->SetField("Title", "Stalled");
    const auto error = Silence_Error_Of([&] { set->Update(); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, ReplyLost) << error->message.toStdString();

    const auto running = [&] {
        return server.Query_Sql(catalogue, "SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                           "current_database() AND query LIKE 'INSERT INTO Main%'  AND state = 'active'")
            .value(0);
    };
    // Ended a second after the program's bound; ten times that is allowed.
    QElapsedTimer waited;
    waited.start();
    while (running() != "0" && waited.elapsed() < 10 * (Server_Answer_Limit_Ms + 1000))
        QThread::msleep(50);
    EXPECT_EQ(running(), "0");
    server.Run_Sql(catalogue, "SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE datname = "
                              "current_database() AND query LIKE 'INSERT INTO Main%'");
    server.Run_Sql(catalogue, "DROP TRIGGER Stall ON Main");
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT count(*) FROM Main WHERE Title = 'Stalled'"), QStringList{"0"});
}

// A connection ended by the server (a restart, an administrator) is made
// again, and every statement prepared on the old one is prepared anew.
TEST_F(ServerSilence, PreparedCommandsRunAgainAfterTheServerEndedTheConnection)
{
    auto commands = [&] {
        set->MoveFirst();
        set->MoveNext();
        const QByteArray beta = set->Bookmark();
        set->MoveLast();
        set->MovePrevious();
        EXPECT_EQ(set->Bookmark(), beta);
        EXPECT_EQ(set->AbsolutePosition(), 1);
        set->SetBookmark(beta);
        set->SetField("Artist", set->Field("Artist").toString() + "+");
        set->Update();
        EXPECT_EQ(set->RecordCount(), 3);
        EXPECT_TRUE(set->Find_Title_Start("gam").has_value());
    };
    auto every = [&] {
        if (const auto error = Silence_Error_Of(commands)) {
            ADD_FAILURE() << error->message.toStdString();
        }
    };
    every();
    server.Run_Sql(catalogue, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                              "datname = current_database() AND application_name = 'Brindle'");
    // The first command may learn of the end itself.
    const auto learnt = Silence_Error_Of([&] { set->MoveFirst(); });
    if (learnt) {
        EXPECT_EQ(learnt->number, ServerUnreachable) << learnt->message.toStdString();
    }
    every();
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT Artist FROM Main WHERE Title = 'Beta'"), QStringList{"B++"});
}
