#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL server of its own for the tests: a fresh cluster in a temporary
// folder, reached only through a Unix socket in that folder (no TCP port),
// superuser `brindle`. When the tests run as root the server runs as `nobody`,
// since PostgreSQL refuses root. Stopped and removed with the object, or by a
// watchdog process when the tests die without running the destructor.
//
// One server serves a whole test suite; each test takes a fresh database:
//
//   class MyTest : public ::testing::Test {
//   protected:
//       void SetUp() override { ASSERT_TRUE(server.Running()) << server.Error(); }
//       PgServer& server = PgServer::Shared();
//   };
//   TEST_F(MyTest, X) { const QString db = server.New_Catalogue(); ... }
class PgServer {
public:
    PgServer();  // initdb and start; a failure is kept in Error() and fails the test
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Started on first use, stopped when the program exits.
    static PgServer& Shared();

    bool Running() const { return running_; }
    QString Error() const { return error_; }  // why it did not start, with the log's tail

    // Again on the same data, e.g. for a test that stops the server under a window.
    void Stop();
    bool Start();

    QString Folder() const { return folder_.path(); }  // holds the socket
    QString Connection_String(const QString& database, const QString& user = QStringLiteral("brindle")) const;

    // A new database: holding the catalogue's schema, or empty. Returns its
    // connection string.
    QString New_Catalogue();
    QString New_Database();

    // A role that must give its password to log in, even through the socket.
    void Add_Password_User(const QString& user, const QString& password);

    // Through libpq; an SQL error fails the test.
    void Run_Sql(const QString& connection, const QString& sql);
    // The first column of every row, as text ("NULL" for NULL).
    QStringList Query_Sql(const QString& connection, const QString& sql);

private:
    bool Initialize();
    void Write_Access_Rules();
    QString Data() const { return folder_.filePath("data"); }

    QTemporaryDir folder_;
    QString bin_;
    bool running_ = false;
    QString error_;
    QStringList password_users_;
    bool catalogue_template_ = false;
    int databases_ = 0;
    int watchdog_ = -1;  // see Start_Watchdog
};
