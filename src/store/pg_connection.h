#pragma once

#include <QByteArray>
#include <functional>

#include "store/connection_secrets.h"
#include "store/db_connection.h"

struct pg_conn;
struct pg_result;
class ServerWait;
struct Server_Host;

// Throws DbError when a server catalogue's connection string holds a password
// (WrongPassword: passwords come from libpq's own ~/.pgpass, service file or
// PGPASSWORD, where other users cannot read them) or cannot be read
// (InvalidCatalogueName). The message names it without any password.
void Check_Server_Catalogue(const QString& connectionString);

// A catalogue on a PostgreSQL server, through libpq. Other workstations'
// changes come as notifications (LISTEN), read without a round trip. A lost
// connection fails the command it broke; the next command connects again,
// unless a transaction was open, which must be rolled back first. A server
// that does not answer within a few seconds counts as lost.
class PgConnection final : public DbConnection {
public:
    // Connects and checks the catalogue; throws DbError ServerUnreachable,
    // WrongPassword, TableNotFound or NotACatalogue, naming the server without
    // any password, and refuses what Check_Server_Catalogue refuses.
    static std::shared_ptr<PgConnection> Open(const QString& connectionString);
    // Connects for copying a catalogue: the database may have no catalogue
    // yet, and every request waits at most `answerLimitMs` for its answer.
    // Refuses what Check_Server_Catalogue refuses; else throws DbError
    // "Cannot connect to ...".
    static std::shared_ptr<PgConnection> Open_For_Copy(const QString& connectionString, int answerLimitMs);
    ~PgConnection() override;

    pg_conn* Handle() const { return handle_; }
    QString Place() const override;
    ChangeStamp Changes() override;

    QString Title_Key() const override;
    QString Title_Key_Of(const QString& place) const override;
    QString Path_Is(const QString& place) const override;
    QString Path_Within(const QString& from, const QString& below) const override;
    QString Title_Begins_With(const QString& place) const override;
    QString Title_Like(const QString& place) const override;
    QString Same_Value(const QString& field, const QString& place) const override;
    bool Key_Less(const RecordKey& a, const RecordKey& b) override;
    QString Every_Nth_Key() const override;

    void Begin_Write() override;
    void Begin_Adding(const QStringList& paths) override;
    void Commit() override;
    void Rollback() override;
    void Begin_Snapshot() override;
    void End_Snapshot() override;
    bool Reply_May_Be_Lost() override;
    QString Reserve_Id() const override;
    void Mend_Id_Sequence() override;
    long long Commands_Sent() const override { return commandsSent_; }

    QList<Field> Main_Fields() override;
    std::optional<QString> Main_Index(const QString& name) override;
    bool Count_Kept() override;
    bool Missing_Counted() override;
    bool Has_Title_Pieces() override;
    QString Title_Pieces(const QString& text) const override;
    QString Titles_With_Pieces_Count() const override;
    QString Title_Has_Pieces(const QString& place) const override;

    // A copy's requests, each waiting at most the connection's limit for the
    // server (DbError ServerUnreachable past it): the whole answer to `sql`
    // as PQexec gives it; the next result of a request sent with libpq's
    // PQsend functions, null once it ended; COPY's data and its end.
    pg_result* Exec(const QByteArray& sql);
    pg_result* Next_Result();
    void Put_Copy_Data(const QByteArray& data);
    void Put_Copy_End();

    // Runs a prepared statement (preparing it first on this connection when
    // new or after a reconnection); the result's rows belong to the caller.
    pg_result* Execute(const QByteArray& name, const QByteArray& sql, int& preparedIn,
                       const std::vector<std::optional<QByteArray>>& values);

protected:
    std::unique_ptr<DbCursor> New_Cursor(const QString& sql) override;

private:
    // answerLimitMs: how long a request waits for the server.
    PgConnection(pg_conn* handle, const QString& connectionString, int answerLimitMs);
    // Connected or not: the caller reads the handle's status. Throws
    // ServerUnreachable when the server stays silent past the limit.
    static std::shared_ptr<PgConnection> Connect(const QString& connectionString, int answerLimitMs);
    static std::shared_ptr<PgConnection> Connect_To(const QString& connectionString, int answerLimitMs,
                                                    const Server_Host& host);
    void Finish_Connecting(bool again);
    pg_result* Round_Trip(const std::function<int()>& send);
    void Await_Result(ServerWait& wait);
    void Put_Copy(const std::function<int()>& put);
    [[noreturn]] void Give_Up(int limitMs);
    void Be_Connected();
    void Start_Session();
    int Title_Index_Letters();
    static QString Lowered(const QString& place);
    void Run(const char* sql);
    [[noreturn]] void Fail(pg_result* result, const QString& doing);
    [[noreturn]] void Unreachable(const QString& reason) const;

    pg_conn* handle_;
    int answerLimitMs_;
    int generation_ = 0;  // bumped by each reconnection: statements are prepared again
    int nextStatement_ = 0;
    long long othersChanges_ = 0;
    long long ownChanges_ = 0;
    long long commandsSent_ = 0;
    int titleKeyLetters_ = 0;  // the title's letters the order compares; 0: all (an earlier catalogue)
    bool inTransaction_ = false;
    bool ownSnapshot_ = false;
};
