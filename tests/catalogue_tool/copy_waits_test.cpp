#include "catalogue_tool_run.h"
#include "support/catalogue_fixture.h"
#include "support/lost_reply_proxy.h"
#include "support/pg_server.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A server that stops answering, at each step of a copy, and what the copy
// leaves when it is given up or killed.

namespace {

// A server's socket that takes connections and never says a word.
class DeafServer {
public:
    DeafServer()
    {
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(folder_.path() + "/.s.PGSQL.5432").constData(),
                 sizeof address.sun_path);
        listening_ = listener_ >= 0 &&
                     bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     listen(listener_, 16) == 0;
    }
    ~DeafServer()
    {
        if (listener_ >= 0)
            close(listener_);
    }
    bool Listening() const { return listening_; }
    QString Catalogue() const { return "host=" + folder_.path() + " dbname=catalogue user=brindle"; }

private:
    TestFolder folder_;
    int listener_ = -1;
    bool listening_ = false;
};

bool Stalls_Within(const LostReplyProxy& proxy, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!proxy.Stalled() && !deadline.hasExpired())
        QThread::msleep(5);
    return proxy.Stalled();
}

class CopyWaits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PgServer::Shared(); }
    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error().toStdString();
        ASSERT_TRUE(proxy.Listening());
    }

    QString Two_Songs() const
    {
        const QString file = Make_Catalogue(folder.file(QStringLiteral("two.mdb")));
        sqlite3_exec_sql(file, "INSERT INTO Main (Title) VALUES ('One'), ('Two')");
        return file;
    }
    static void sqlite3_exec_sql(const QString& file, const QString& sql)
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {file, sql});
        ASSERT_TRUE(sqlite.waitForFinished(30'000));
        ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    }

    PgServer& server = PgServer::Shared();
    TestFolder folder;
    LostReplyProxy proxy{server.Folder()};
};

}  // namespace

// Whatever step the server stops answering at, the tool gives up within its
// wait and says what may be stored: nothing before the COMMIT was sent,
// perhaps everything after.
TEST_F(CopyWaits, AServerThatStopsAnsweringIsGivenUpOnAndWhatMayBeStoredIsSaid)
{
    DeafServer deaf;
    ASSERT_TRUE(deaf.Listening());
    const QString source = Two_Songs();
    const QString newFile = folder.file(QStringLiteral("new.mdb"));
    const struct {
        const char* what;
        QString from;
        bool intoServer;
        QByteArray stalled;  // the reply held back
        int code;
        const char* says;
        const char* stored;  // records in the target afterwards
    } cases[] = {
        {"a server that takes the connection and never answers", deaf.Catalogue(), false, "", 1,
         "did not answer within 2 seconds", ""},
        {"the reply to the end of the records' stream", source, true, "COPY", 1, "Nothing was copied", "0"},
        {"the reply to the COMMIT", source, true, "COMMIT", 4, "may or may not be stored", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = c.intoServer ? server.New_Catalogue() : newFile;
        if (!c.stalled.isEmpty())
            proxy.Stall_Reply_To(c.stalled);
        const Tool_Run run =
            Catalogue_Tool({"copy", "--wait=2", c.from, c.intoServer ? proxy.Through(target) : target});
        proxy.Release();
        EXPECT_EQ(run.code, c.code) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(c.says)) << run.output.toStdString();
        if (c.intoServer)
            EXPECT_EQ(server.Query_Sql(target, "SELECT count(*) FROM main"), QStringList{c.stored});
        else
            EXPECT_FALSE(QFile::exists(target));
    }
}

// Workstations that add records right after the copy's COMMIT: the check
// reads back the records the copy wrote, and finds them right.
TEST_F(CopyWaits, AnAddIsCheckedByTheRecordsItWroteNotThoseAddedAfter)
{
    const QString source = Two_Songs();
    const QString target = server.New_Catalogue();
    server.Run_Sql(target, "INSERT INTO main (title) VALUES ('Already here')");
    proxy.Stall_Reply_To("COMMIT");
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(CATALOGUE_TOOL), {"copy", "--add", source, proxy.Through(target)});
    ASSERT_TRUE(Stalls_Within(proxy, 30'000));
    server.Run_Sql(target, "INSERT INTO main (title) VALUES ('Added meanwhile')");
    proxy.Release();
    ASSERT_TRUE(tool.waitForFinished(60'000));
    const QString output = QString::fromUtf8(tool.readAll());
    EXPECT_EQ(tool.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Counts 2 = 2")) << output.toStdString();
    EXPECT_EQ(server.Query_Sql(target, "SELECT title FROM main ORDER BY id"),
              (QStringList{"Already here", "One", "Two", "Added meanwhile"}));
}

// A copy into a new file killed while the records come: no file of the
// target's name, so nothing looks like a whole catalogue.
TEST_F(CopyWaits, ACopyIntoANewFileKilledHalfWayLeavesNoFileOfThatName)
{
    const QString source = server.New_Catalogue();
    server.Run_Sql(source, "INSERT INTO main (title) VALUES ('One'), ('Two'), ('Three')");
    const QString target = folder.file(QStringLiteral("new.mdb"));
    proxy.Stall_Reply_To("SELECT 3");  // the records read from the source
    QProcess tool;
    tool.start(QStringLiteral(CATALOGUE_TOOL), {"copy", proxy.Through(source), target});
    ASSERT_TRUE(Stalls_Within(proxy, 30'000));
    tool.kill();
    ASSERT_TRUE(tool.waitForFinished(30'000));
    proxy.Release();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFile::exists(target + suffix)) << suffix;
}

// A list of servers whose first never answers, at its name's lookup or at
// the connection: each is given the whole wait in turn, and the next one
// serves the copy.
TEST_F(CopyWaits, AServerListGoesOnPastAServerThatNeverAnswers)
{
    DeafServer deaf;
    ASSERT_TRUE(deaf.Listening());
    const QString source = server.New_Catalogue();
    server.Run_Sql(source, "INSERT INTO main (title) VALUES ('Listed')");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", STALLED_LOOKUP);
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    const struct {
        const char* what;
        QString first;
    } cases[] = {
        {"a name whose lookup never answers", "catalogue.stalled.test"},
        {"a server that never answers", deaf.Catalogue().section(' ', 0, 0).mid(5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString listed = source + " host=" + c.first + ',' + server.Folder();
        const QString target = folder.file(QStringLiteral("listed.mdb"));
        QFile::remove(target);
        const Tool_Run run = Catalogue_Tool({"copy", "--wait=2", listed, target}, environment);
        EXPECT_EQ(run.code, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.startsWith("Copied 1 record")) << run.output.toStdString();
    }
}
