/*
 * Tests the PgServer helper that builds PostgreSQL catalogues for other tests. The suite shares
 * the server from PgServer::Shared(), and each test requires it to be running. Through it, tests
 * create catalogues and plain databases, run SQL, stop and restart it, and add a password user.
 * One test builds a server of its own to check that a failed start reports the server log.
 */
#include "support/pg_server.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

class PgServerTest : public ::testing::Test {
protected:
    // Fetching the shared server here brings it up before the first test's SetUp checks Running.
    static void SetUpTestSuite() { PgServer::Shared(); }
    void SetUp() override { ASSERT_TRUE(server.Running()) << server.Error().toStdString(); }

    PgServer& server = PgServer::Shared();
};

// The connection's status and, when it failed, libpq's message.
std::pair<bool, QString> Connect(const QString& connection)
{
    // PQconnectdb returns a connection object even when it fails. The error text is copied before
    // PQfinish frees that object.
    PGconn* conn = PQconnectdb(connection.toUtf8().constData());
    const bool ok = PQstatus(conn) == CONNECTION_OK;
    const QString message = QString::fromUtf8(PQerrorMessage(conn));
    PQfinish(conn);
    return {ok, message};
}

TEST_F(PgServerTest, NewCatalogueHoldsTheEmptySchemaOnASocketOnly)
{
    const QString catalogue = server.New_Catalogue();
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT count(*) FROM main"), QStringList{"0"});
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT records FROM maincount"), QStringList{"0"});
    // An empty listen_addresses means no TCP listener, only the local socket.
    EXPECT_EQ(server.Query_Sql(catalogue, "SHOW listen_addresses"), QStringList{""});
    EXPECT_EQ(server.Query_Sql(catalogue, "SHOW server_encoding"), QStringList{"UTF8"});

    // Each catalogue is a database of its own.
    const QString other = server.New_Catalogue();
    server.Run_Sql(catalogue, "INSERT INTO main (title) VALUES ('Only here')");
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT records FROM maincount"), QStringList{"1"});
    EXPECT_EQ(server.Query_Sql(other, "SELECT count(*) FROM main"), QStringList{"0"});

    const QString empty = server.New_Database();
    // New_Database gives a database without the catalogue schema.
    EXPECT_EQ(server.Query_Sql(empty, "SELECT count(*) FROM pg_tables WHERE tablename = 'main'"), QStringList{"0"});

    // As root the server had to run as an ordinary user.
    if (geteuid() == 0) {
        // When the test runs as root, the data folder's pid file must belong to nobody.
        EXPECT_EQ(QFileInfo(server.Folder() + "/data/postmaster.pid").ownerId(), getpwnam("nobody")->pw_uid);
    }
}

TEST_F(PgServerTest, StopAndStartKeepTheData)
{
    const QString catalogue = server.New_Catalogue();
    server.Run_Sql(catalogue, "INSERT INTO main (title, duration) VALUES ('Kept', 215.2653)");

    server.Stop();
    EXPECT_FALSE(server.Running());
    // After Stop, a connection is refused.
    EXPECT_FALSE(Connect(catalogue).first);

    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    // The value comes back as 215.2653 after the restart, so data and precision survive it.
    EXPECT_EQ(server.Query_Sql(catalogue, "SELECT title || ' ' || duration FROM main"), QStringList{"Kept 215.2653"});
}

TEST_F(PgServerTest, PasswordUserNeedsTheRightPassword)
{
    server.Add_Password_User("presenter", "it's s3cret");
    const QString connection = server.Connection_String("postgres", "presenter");

    // With no password in the string, libpq reports that none was supplied.
    const auto [noPassword, askedMessage] = Connect(connection);
    EXPECT_FALSE(noPassword);
    EXPECT_TRUE(askedMessage.contains("no password supplied")) << askedMessage.toStdString();

    const auto [wrong, wrongMessage] = Connect(connection + " password=wrong");
    EXPECT_FALSE(wrong);
    EXPECT_TRUE(wrongMessage.contains("password authentication failed")) << wrongMessage.toStdString();

    // In a libpq connection string a quoted value escapes its apostrophe with a backslash. The C++
    // "\\'" puts \' into the string.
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
    QFile config(server.Folder() + "/data/postgresql.conf");
    ASSERT_TRUE(config.open(QIODevice::Append));
    // An invalid shared_buffers value makes the next start fail.
    config.write("shared_buffers = plenty\n");
    config.close();

    ::testing::TestPartResultArray failures;
    bool started = true;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        started = server.Start();
    }
    EXPECT_FALSE(started);
    // Exactly one failure is recorded, and it carries the log line naming the bad setting.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(QString(failures.GetTestPartResult(0).message()).contains("shared_buffers"))
        << failures.GetTestPartResult(0).message();
    EXPECT_TRUE(server.Error().contains("invalid value for parameter")) << server.Error().toStdString();
}

}  // namespace
