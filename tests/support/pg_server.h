#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <map>
#include <optional>

// A PostgreSQL server of its own for the tests: a fresh cluster in a temporary
// folder, reached only through a Unix socket in that folder (no TCP port),
// superuser `brindle`. When the tests run as root the server runs as `nobody`,
// since PostgreSQL refuses root. Stopped and removed with the object, or by a
// watchdog process when the tests die without running the destructor.
//
// Under CTest one server serves the whole run (see pg_run_server.cpp): the
// tests find it through BRINDLE_TEST_PG, which names a file holding its
// folder. Run by hand, a test program starts a server of its own. Each test
// takes a fresh database:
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

    // The run's server, or one started on first use and stopped when the
    // program exits. A test that stops or reconfigures its server makes its own.
    static PgServer& Shared();

    // The run's server: started in a new temporary folder, whose path is
    // written to `pathFile`, and left running until Stop_Run_Server or until
    // the process `runner` ends. False with the reason in `error`.
    static bool Start_Run_Server(const QString& pathFile, int runner, QString& error);
    static void Stop_Run_Server(const QString& pathFile);

    bool Running() const { return running_; }
    QString Error() const { return error_; }  // why it did not start, with the log's tail

    // Again on the same data, e.g. for a test that stops the server under a window.
    void Stop();
    bool Start();

    QString Folder() const { return folder_; }  // holds the socket
    QString Connection_String(const QString& database, const QString& user = QStringLiteral("brindle")) const;

    // A new database: holding the catalogue's schema, or empty. Returns its
    // connection string.
    QString New_Catalogue();
    QString New_Database();

    // A role that must give its password to log in, even through the socket.
    // Roles belong to the whole server: each test names its own.
    void Add_Password_User(const QString& user, const QString& password);

    // Through libpq; an SQL error fails the test.
    void Run_Sql(const QString& connection, const QString& sql);
    // The first column of every row, as text ("NULL" for NULL).
    QStringList Query_Sql(const QString& connection, const QString& sql);

private:
    struct Attach {};
    PgServer(Attach, const QString& folder);  // to the run's server, which it never stops

    bool Initialize();
    bool Find_Programs();
    QString Data() const { return folder_ + QStringLiteral("/data"); }
    QString File(const QString& name) const { return folder_ + '/' + name; }
    QString New_Database_From(const QString& templateName);
    PGresult* Execute(const QString& connection, const QString& sql);
    void Close_Connections();

    std::optional<QTemporaryDir> temporary_;  // unset when attached
    QString folder_;
    QString bin_;
    bool running_ = false;
    QString error_;
    QStringList databases_;  // made here; an attached server drops them at the end
    int watchdog_ = -1;      // see Start_Watchdog
    // One session for each connection string, kept while the object lives: a
    // session costs the server a process of its own, some 20 ms of its time.
    std::map<QString, PGconn*> connections_;
};
