/*
 * Tests the helper that runs a PostgreSQL server for the test suite: new catalogues and bare
 * databases, a restart that keeps data, a password user, the report of a failed start, and the
 * server's end when the process that made it dies. Fixture tests share the server handed out by
 * PgServer::Shared(). Tests that stop, break or kill a server build a PgServer of their own. For
 * the death cases a forked process is killed with SIGKILL, and the parent polls the server's
 * folder and its postmaster process until both are gone.
 */
#include "support/pg_server.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class PgServerTest : public ::testing::Test {
protected:
    // Shared() is reached before the fixture's first test; SetUp then stops each test early, with
    // the server's own error text, if the server is not running.
    static void SetUpTestSuite() { PgServer::Shared(); }
    void SetUp() override { ASSERT_TRUE(server.Running()) << server.Error().toStdString(); }

    PgServer& server = PgServer::Shared();
};

// The connection's status and, when it failed, libpq's message.
std::pair<bool, QString> Connect(const QString& connection)
{
    PGconn* conn = PQconnectdb(connection.toUtf8().constData());
    const bool ok = PQstatus(conn) == CONNECTION_OK;
    // PQerrorMessage's text belongs to the connection object, so it is copied into a QString
    // before PQfinish frees that object; libpq returns an object even when the connection fails,
    // so status and message can both be read.
    const QString message = QString::fromUtf8(PQerrorMessage(conn));
    PQfinish(conn);
    return {ok, message};
}

TEST_F(PgServerTest, NewCatalogueHoldsTheEmptySchemaOnASocketOnly)
{
    const QString catalogue = server.New_Catalogue();
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT count(*) FROM main"), QStringList{"0"});
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT records FROM maincount"), QStringList{"0"});
    // An empty listen_addresses means the server listens on no TCP address at all, so clients
    // reach it only through its Unix socket.
    EXPECT_EQ(server.Query_Sql(catalogue, "SHOW listen_addresses"), QStringList{""});
    EXPECT_EQ(server.Query_Sql(catalogue, "SHOW server_encoding"), QStringList{"UTF8"});

    // Each catalogue is a database of its own.
    const QString other = server.New_Catalogue();
    server.Run_Sql(catalogue, "INSERT INTO main (title) VALUES ('Only here')");
    // maincount follows inserts into main: after one insert it reads 1 here, while the other
    // catalogue's main stays empty.
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT records FROM maincount"), QStringList{"1"});
    EXPECT_EQ(server.Query_Sql(other, "SELECT count(*) FROM main"), QStringList{"0"});

    const QString empty = server.New_Database();
    // New_Database gives a database without the catalogue schema: no table named main appears in
    // pg_tables.
    EXPECT_EQ(server.Query_Sql(empty, "SELECT count(*) FROM pg_tables WHERE tablename = 'main'"), QStringList{"0"});

    // As root the server had to run as an ordinary user.
    if (geteuid() == 0) {
        // The server process writes postmaster.pid, so the file's owner shows which user the
        // server ran as.
        EXPECT_EQ(QFileInfo(server.Folder() + "/data/postmaster.pid").ownerId(), getpwnam("nobody")->pw_uid);
    }
}

// On a server of its own: the shared one serves other tests meanwhile.
TEST(PgServerStart, StopAndStartKeepTheData)
{
    PgServer server;
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    const QString catalogue = server.New_Catalogue();
    server.Run_Sql(catalogue, "INSERT INTO main (title, duration) VALUES ('Kept', 215.2653)");

    server.Stop();
    EXPECT_FALSE(server.Running());
    // The catalogue string is a libpq connection string, the same one Query_Sql takes, so a failed
    // connect shows the server is really down.
    EXPECT_FALSE(Connect(catalogue).first);

    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    // The duration comes back as the same text after the restart, so the row survived on disk.
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT title || ' ' || duration FROM main"), QStringList{"Kept 215.2653"});
}

TEST_F(PgServerTest, PasswordUserNeedsTheRightPassword)
{
    server.Add_Password_User("presenter", "it's s3cret");
    const QString connection = server.Connection_String("postgres", "presenter");

    const auto [noPassword, askedMessage] = Connect(connection);
    EXPECT_FALSE(noPassword);
    EXPECT_TRUE(askedMessage.contains("no password supplied")) << askedMessage.toStdString();

    const auto [wrong, wrongMessage] = Connect(connection + " password=wrong");
    EXPECT_FALSE(wrong);
    EXPECT_TRUE(wrongMessage.contains("password authentication failed")) << wrongMessage.toStdString();

    // In a libpq connection string a quoted value escapes an apostrophe with a backslash; the C++
    // literal's double backslash yields one backslash before the apostrophe.
    const auto [right, rightMessage] = Connect(connection + " password='it\\'s s3cret'");
    EXPECT_TRUE(right) << rightMessage.toStdString();

    // The superuser still comes in without one.
    EXPECT_TRUE(Connect(server.Connection_String("postgres")).first);
}

TEST(PgServerStart, FailureGivesTheServerLog)
{
    PgServer server;
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    server.Stop();
    // The server is stopped first, so the bad setting is read only by the next Start; appended
    // last, it is the setting PostgreSQL applies.
    QFile config(server.Folder() + "/data/postgresql.conf");
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("shared_buffers = plenty\n");
    config.close();

    ::testing::TestPartResultArray failures;
    bool started = true;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // The fake reporter, confined to this thread, catches the test failure Start reports
        // itself; that failure must be the only one and must quote the server log, which names
        // shared_buffers.
        started = server.Start();
    }
    EXPECT_FALSE(started);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(QString(failures.GetTestPartResult(0).message()).contains("shared_buffers"))
        << failures.GetTestPartResult(0).message();
    EXPECT_TRUE(server.Error().contains("invalid value for parameter")) << server.Error().toStdString();
}

// False once the process is gone or waits as a zombie for its parent.
bool Alive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // With no stat file there is no such process, so it counts as not alive.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold spaces or ')', so the state letter is found two
    // characters after the last ')': in "123 (postgres) Z 1" the ')' is at 13 and the 'Z' at 15.
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

// The watchdog stops the server and removes its folder within 30 s.
void Expect_Gone(const QString& folder, pid_t postmaster)
{
    QElapsedTimer timer;
    timer.start();
    // Polls every 20 ms and stops once both the folder and the process are gone or 30 s have
    // passed; the two checks below then say which one remained.
    while ((QFileInfo::exists(folder) || Alive(postmaster)) && timer.elapsed() < 30'000)
        QThread::msleep(20);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(Alive(postmaster));
}

TEST(PgServerStart, ServerEndsWithTestsThatDie)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Each side closes the pipe end it does not use; the parent's read loop ends only when
        // every write end is closed, which here happens when the child dies.
        close(ends[0]);
        PgServer server;
        QFile pidFile(server.Folder() + "/data/postmaster.pid");
        // If the pid file cannot be read the pid is empty, toInt gives 0 and the parent's
        // ASSERT_GT fails.
        const QByteArray postmaster = pidFile.open(QIODevice::ReadOnly) ? pidFile.readLine().trimmed() : "";
        // Folder and pid are sent separated by one space; a folder path containing a space would
        // split into more than two parts and fail the size check.
        const QByteArray said = QFile::encodeName(server.Folder()) + ' ' + postmaster;
        (void)!write(ends[1], said.constData(), said.size());
        raise(SIGKILL);  // as a crash would: no destructor runs
    }
    close(ends[1]);
    QByteArray said;
    char buffer[256];
    for (ssize_t got = 0; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, got);
    close(ends[0]);
    // Reaping the child keeps it from staying a zombie; the server it started is left to its
    // watchdog.
    waitpid(child, nullptr, 0);
    const QList<QByteArray> parts = said.split(' ');
    ASSERT_EQ(parts.size(), 2) << said.toStdString();
    const QString folder = QFile::decodeName(parts[0]);
    const pid_t postmaster = parts[1].toInt();
    ASSERT_GT(postmaster, 0) << said.toStdString();

    Expect_Gone(folder, postmaster);
}

// The server a CTest run shares ends with the run, even when the run is killed
// before its cleanup.
TEST(PgServerStart, TheRunsServerEndsWhenTheRunIsGone)
{
    const pid_t runner = fork();
    if (runner == 0) {
        // The fake runner only waits for a signal; SIGKILL ends it without return, and _exit keeps
        // a child that did return from running the test program's cleanup.
        pause();
        _exit(0);
    }
    QTemporaryDir place;
    const QString pathFile = place.filePath("run-server");
    QString error;
    // Start_Run_Server ties the server to the runner's pid and writes the server's folder path
    // into pathFile, which the test reads back.
    ASSERT_TRUE(PgServer::Start_Run_Server(pathFile, runner, error)) << error.toStdString();
    QFile path(pathFile);
    ASSERT_TRUE(path.open(QIODevice::ReadOnly));
    const QString folder = QFile::decodeName(path.readAll());
    QFile pidFile(folder + "/data/postmaster.pid");
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t postmaster = pidFile.readLine().trimmed().toInt();
    ASSERT_GT(postmaster, 0);
    EXPECT_TRUE(Alive(postmaster));

    kill(runner, SIGKILL);
    waitpid(runner, nullptr, 0);
    Expect_Gone(folder, postmaster);
}

}  // namespace
