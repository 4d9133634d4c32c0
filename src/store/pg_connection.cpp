#include "store/pg_connection.h"

#include <libpq-fe.h>

#include <QLocale>
#include <QRegularExpression>
#include <cstring>
#include <limits>
#include <sys/socket.h>

#include "store/server_hosts.h"
#include "store/server_wait.h"
#include "store/stored_text.h"

namespace {

// Seconds a write waits for another workstation's lock, as the file's busy timeout.
constexpr const char* Lock_Timeout = "SET lock_timeout = '3s'";
constexpr const char* Channel = "LISTEN catalogue_changed";
// What the engine's SQL and reading rely on, whatever the database or role
// sets: '\' in a literal is itself, and a double prints whole.
constexpr const char* Session_Rules =
    "SET standard_conforming_strings = on; SET extra_float_digits = 3; SET client_encoding = 'UTF8'";
// How much longer than the program the server goes on with a command.
constexpr int Server_Outlives_Ms = 1000;
// The letters of a title or path that the indexes hold (up to 2,400 bytes of
// UTF-8: an index row holds some 2,700).
constexpr int Key_Letters = 600;
// The longest wait for a connection to be made, however long a request may wait.
constexpr int Connect_Limit_Ms = 10000;

// libpq's places are $1, $2: the ?N places outside quoted text become those.
QByteArray Server_Places(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?' && i + 1 < sql.size() && sql[i + 1].isDigit()) {
            out += u'$';
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

QByteArray Text_Of(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? "1" : "0";
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return value.toByteArray();
    default:
        return Text_Bytes(value);
    }
}

// The values beyond the numbers are spelt as words.
double Double_Of(const QByteArray& text)
{
    if (text == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    return text.toDouble();
}

// Type numbers of the server's built-in types.
enum : Oid { Bool_Type = 16, Int8_Type = 20, Int2_Type = 21, Int4_Type = 23, Float4_Type = 700,
             Float8_Type = 701, Numeric_Type = 1700 };

class PgCursor final : public DbCursor {
public:
    PgCursor(PgConnection& connection, QByteArray name, QByteArray sql)
        : connection_(connection), name_(std::move(name)), sql_(std::move(sql))
    {
    }
    ~PgCursor() override { PQclear(result_); }

    void Bind(int index, const QVariant& value) override
    {
        if (values_.size() < size_t(index))
            values_.resize(index);
        values_[index - 1] = value.isValid() && !value.isNull() ? std::optional(Text_Of(value)) : std::nullopt;
    }
    bool Step() override
    {
        if (!result_) {
            result_ = connection_.Execute(name_, sql_, preparedIn_, values_);
            row_ = -1;
        }
        return ++row_ < PQntuples(result_);
    }
    QVariant Column(int index) const override
    {
        if (PQgetisnull(result_, row_, index))
            return QVariant();
        const char* text = PQgetvalue(result_, row_, index);
        const int length = PQgetlength(result_, row_, index);
        switch (PQftype(result_, index)) {
        case Int2_Type:
        case Int4_Type:
        case Int8_Type:
            return QVariant(QByteArray::fromRawData(text, length).toLongLong());
        case Float4_Type:
        case Float8_Type:
        case Numeric_Type:
            return QVariant(Double_Of(QByteArray::fromRawData(text, length)));
        case Bool_Type:
            return QVariant(qlonglong(text[0] == 't' ? 1 : 0));
        default:
            return Text_Value(QByteArrayView(text, length));
        }
    }
    void Reset() override
    {
        PQclear(result_);
        result_ = nullptr;
        values_.clear();
    }

private:
    PgConnection& connection_;
    QByteArray name_;
    QByteArray sql_;
    int preparedIn_ = -1;
    std::vector<std::optional<QByteArray>> values_;
    PGresult* result_ = nullptr;
    int row_ = -1;
};

QString Reason(const char* message)
{
    return QString::fromUtf8(message).trimmed();
}

bool Password_Refused(const QString& reason)
{
    return reason.contains(QLatin1String("password authentication failed"))
        || reason.contains(QLatin1String("no password supplied"));
}

// The first `letters` characters of UTF-8 text, as the server's left()
// takes them; all when 0.
QByteArray First_Letters(const QByteArray& text, int letters)
{
    if (letters == 0)
        return text;
    int seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool starts = (uchar(text[i]) & 0xC0) != 0x80;
        if (starts && seen++ == letters)
            return text.left(i);
    }
    return text;
}

QByteArray Ascii_Lower(const QVariant& title)
{
    QByteArray bytes = Text_Bytes(title);
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return bytes;
}

}  // namespace

// The password first: libpq's word on a string it cannot read may quote a
// piece of it.
void Check_Server_Catalogue(const QString& connectionString)
{
    if (Holds_Password(connectionString))
        throw DbError{WrongPassword,
                      QStringLiteral("The catalogue %1 is named with a password, which Brindle does not take: "
                                     "others could read it there. Put the password in ~/.pgpass, a service file "
                                     "or PGPASSWORD, and name the catalogue without it.")
                          .arg(Shown_Catalogue(connectionString))};
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.toUtf8().constData(), &error);
    QString reason = Reason(error ? error : "");
    PQfreemem(error);
    PQconninfoFree(options);
    if (options)
        return;
    for (const QString& password : Passwords_In(connectionString))
        reason.replace(password, QStringLiteral("***"));
    throw DbError{InvalidCatalogueName,
                  QStringLiteral("The catalogue %1 is a server's connection string that cannot be read: %2")
                      .arg(Shown_Catalogue(connectionString), reason)};
}

std::shared_ptr<PgConnection> PgConnection::Open(const QString& connectionString)
{
    Check_Server_Catalogue(connectionString);
    std::shared_ptr<PgConnection> connection = Connect(connectionString, Server_Answer_Limit_Ms);
    if (PQstatus(connection->handle_) != CONNECTION_OK) {
        const QString reason = Reason(PQerrorMessage(connection->handle_));
        if (Password_Refused(reason))
            throw DbError{WrongPassword,
                          QStringLiteral("The catalogue server %1 refused the password: %2 "
                                         "Check the password in ~/.pgpass or the service file.")
                              .arg(connection->FileName(), reason)};
        connection->Unreachable(reason);
    }
    connection->Start_Session();
    connection->titleKeyLetters_ = connection->Title_Index_Letters();

    int fields = 0;
    const QList<Field> all = connection->Main_Fields();
    for (const Field& field : all)
        fields += field.name == QLatin1String("id") || field.name == QLatin1String("title") ? 1 : 0;
    if (all.isEmpty())
        throw DbError{TableNotFound, QStringLiteral("The catalogue %1 is not a catalogue: it has no table Main.")
                                         .arg(connection->FileName())};
    if (fields != 2)
        throw DbError{NotACatalogue,
                      QStringLiteral("The catalogue %1 is not a catalogue: its table Main has no field ID or Title.")
                          .arg(connection->FileName())};
    return connection;
}

std::shared_ptr<PgConnection> PgConnection::Open_For_Copy(const QString& connectionString, int answerLimitMs)
{
    Check_Server_Catalogue(connectionString);
    std::shared_ptr<PgConnection> connection = Connect(connectionString, answerLimitMs);
    if (PQstatus(connection->handle_) != CONNECTION_OK) {
        const QString reason = Reason(PQerrorMessage(connection->handle_));
        throw DbError{Password_Refused(reason) ? WrongPassword : ServerUnreachable,
                      "Cannot connect to " + connection->FileName() + ": " + reason};
    }
    connection->Run(Session_Rules);
    // A copy's statement may rightly run for minutes; a transaction the tool
    // gave up on lets go of its locks soon after.
    connection->Run(("SET idle_in_transaction_session_timeout = " +
                     QByteArray::number(answerLimitMs + Server_Outlives_Ms)).constData());
    return connection;
}

// Each server of a list in turn, each given the whole limit for looking up
// its name and for connecting: libpq's own walk of the list would share one
// limit, and its lookup of a name waits on the name server without one.
std::shared_ptr<PgConnection> PgConnection::Connect(const QString& connectionString, int answerLimitMs)
{
    const QList<Server_Host> hosts = Server_Hosts(connectionString);
    if (hosts.size() == 1 && !Needs_Lookup(hosts[0].host))
        return Connect_To(connectionString, answerLimitMs, {});
    QStringList failures;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        Server_Host host = hosts[i];
        if (host.hostaddr.isEmpty() && Needs_Lookup(host.host)) {
            ServerWait wait(std::min(answerLimitMs, Connect_Limit_Ms));
            QString failure;
            const std::optional<QByteArray> address = Look_Up_Within(host.host, wait, failure);
            if (!address) {
                failures << failure;
                continue;
            }
            host.hostaddr = *address;
        }
        if (i == hosts.size() - 1)
            return Connect_To(connectionString, answerLimitMs, host);
        try {
            std::shared_ptr<PgConnection> connection = Connect_To(connectionString, answerLimitMs, host);
            if (PQstatus(connection->handle_) == CONNECTION_OK)
                return connection;
            failures << QString::fromUtf8(host.host) + ": " + Reason(PQerrorMessage(connection->handle_));
        } catch (const DbError&) {
            failures << QStringLiteral("%1 did not answer within %2 seconds.")
                            .arg(QString::fromUtf8(host.host))
                            .arg(std::min(answerLimitMs, Connect_Limit_Ms) / 1000);
        }
    }
    throw DbError{ServerUnreachable, QStringLiteral("The catalogue server %1 cannot be reached: %2")
                                         .arg(Shown_Catalogue(connectionString), failures.join(u' '))};
}

std::shared_ptr<PgConnection> PgConnection::Connect_To(const QString& connectionString, int answerLimitMs,
                                                       const Server_Host& host)
{
    const QByteArray conninfo = connectionString.toUtf8();
    // Ours come first: what the string sets wins, but for the one server chosen of its list.
    const char* keywords[] = {"fallback_application_name", "client_encoding", "dbname", "host", "hostaddr", "port",
                              nullptr};
    const char* values[] = {"Brindle",           "UTF8",
                            conninfo.constData(), host.host.constData(),
                            host.hostaddr.constData(), host.port.constData(),
                            nullptr};
    std::shared_ptr<PgConnection> connection(
        new PgConnection(PQconnectStartParams(keywords, values, 1), connectionString, answerLimitMs));
    connection->Finish_Connecting(false);
    return connection;
}

PgConnection::PgConnection(PGconn* handle, const QString& connectionString, int answerLimitMs)
    : DbConnection(Shown_Catalogue(connectionString)), handle_(handle), answerLimitMs_(answerLimitMs)
{
}

// libpq's own connect waits on each step without a bound of ours.
void PgConnection::Finish_Connecting(bool again)
{
    const int limitMs = std::min(answerLimitMs_, Connect_Limit_Ms);
    ServerWait wait(limitMs);
    PostgresPollingStatusType step = PGRES_POLLING_WRITING;
    while (PQstatus(handle_) != CONNECTION_BAD && (step == PGRES_POLLING_READING || step == PGRES_POLLING_WRITING)) {
        if (wait.For_Socket(PQsocket(handle_), step == PGRES_POLLING_WRITING) == SocketWait::TimedOut)
            Give_Up(limitMs);
        step = again ? PQresetPoll(handle_) : PQconnectPoll(handle_);
    }
    if (PQstatus(handle_) == CONNECTION_OK)
        PQsetnonblocking(handle_, 1);
}

// Sends with `send` and takes the whole answer, as PQexec would: the first
// error, or else the last result. Null when nothing could be sent.
PGresult* PgConnection::Round_Trip(const std::function<int()>& send)
{
    if (!send())
        return nullptr;
    ServerWait wait(answerLimitMs_);
    std::unique_ptr<PGresult, decltype(&PQclear)> answer(nullptr, &PQclear);
    for (;;) {
        Await_Result(wait);
        PGresult* next = PQgetResult(handle_);
        if (!next)
            return answer.release();
        if (answer && PQresultStatus(answer.get()) == PGRES_FATAL_ERROR)
            PQclear(next);
        else
            answer.reset(next);
    }
}

PGresult* PgConnection::Exec(const QByteArray& sql)
{
    PGresult* result = Round_Trip([&] { return PQsendQuery(handle_, sql.constData()); });
    return result ? result : PQmakeEmptyPGresult(handle_, PGRES_FATAL_ERROR);
}

PGresult* PgConnection::Next_Result()
{
    ServerWait wait(answerLimitMs_);
    Await_Result(wait);
    return PQgetResult(handle_);
}

void PgConnection::Put_Copy_Data(const QByteArray& data)
{
    Put_Copy([&] { return PQputCopyData(handle_, data.constData(), int(data.size())); });
}

void PgConnection::Put_Copy_End()
{
    Put_Copy([&] { return PQputCopyEnd(handle_, nullptr); });
}

// `put` answers 0 while libpq's buffer is full: the socket is waited on until
// it takes more.
void PgConnection::Put_Copy(const std::function<int()>& put)
{
    ServerWait wait(answerLimitMs_);
    for (;;) {
        const int taken = put();
        if (taken < 0)
            Unreachable(Reason(PQerrorMessage(handle_)));
        if (taken == 1)
            return;
        if (wait.For_Socket(PQsocket(handle_), true) == SocketWait::TimedOut)
            Give_Up(answerLimitMs_);
        PQconsumeInput(handle_);
    }
}

// Until a result can be taken without blocking: the request sent whole and
// the result read, or the connection lost (PQgetResult then says why).
void PgConnection::Await_Result(ServerWait& wait)
{
    for (;;) {
        const int unsent = PQflush(handle_);
        if (unsent < 0 || (unsent == 0 && !PQisBusy(handle_)))
            return;
        if (wait.For_Socket(PQsocket(handle_), unsent > 0) == SocketWait::TimedOut)
            Give_Up(answerLimitMs_);
        if (!PQconsumeInput(handle_))
            return;
    }
}

// A server silent past the limit counts as lost. libpq would go on waiting
// on the connection: its socket is shut, so that libpq marks it lost and the
// next command connects again.
void PgConnection::Give_Up(int limitMs)
{
    ::shutdown(PQsocket(handle_), SHUT_RDWR);
    if (PQstatus(handle_) == CONNECTION_OK)
        PQconsumeInput(handle_);
    Unreachable(QStringLiteral("it did not answer within %1 seconds.").arg(limitMs / 1000));
}

PgConnection::~PgConnection()
{
    Drop_Statements();
    PQfinish(handle_);
}

void PgConnection::Run(const char* sql)
{
    PGresult* result = Round_Trip([&] { return PQsendQuery(handle_, sql); });
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail(result, QStringLiteral("read or write"));
    PQclear(result);
}

// A command the program gave up on is ended by the server too, a moment
// later, rather than left running; a transaction it left open lets go of its
// locks the same way.
void PgConnection::Start_Session()
{
    Run(Session_Rules);
    Run(Lock_Timeout);
    const QByteArray limit = QByteArray::number(answerLimitMs_ + Server_Outlives_Ms);
    Run(("SET statement_timeout = " + limit + "; SET idle_in_transaction_session_timeout = " + limit).constData());
    Run(Channel);
}

// A connection lost outside a transaction is made again; inside one, what
// the transaction wrote is gone, and the caller must learn so first.
void PgConnection::Be_Connected()
{
    if (PQstatus(handle_) == CONNECTION_OK)
        return;
    if (inTransaction_)
        Unreachable(QStringLiteral("the connection was lost; nothing of this change was stored."));
    if (PQresetStart(handle_))
        Finish_Connecting(true);
    if (PQstatus(handle_) != CONNECTION_OK)
        Unreachable(Reason(PQerrorMessage(handle_)));
    ++generation_;
    ++othersChanges_;  // changes made meanwhile were not heard of
    Start_Session();
}

PGresult* PgConnection::Execute(const QByteArray& name, const QByteArray& sql, int& preparedIn,
                                const std::vector<std::optional<QByteArray>>& values)
{
    Be_Connected();
    if (preparedIn != generation_) {
        PGresult* prepared =
            Round_Trip([&] { return PQsendPrepare(handle_, name.constData(), sql.constData(), 0, nullptr); });
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
            Fail(prepared, QStringLiteral("read"));
        PQclear(prepared);
        preparedIn = generation_;
    }
    std::vector<const char*> texts;
    std::vector<int> lengths;
    for (const auto& value : values) {
        texts.push_back(value ? value->constData() : nullptr);
        lengths.push_back(value ? int(value->size()) : 0);
    }
    ++commandsSent_;
    PGresult* result = Round_Trip([&] {
        return PQsendQueryPrepared(handle_, name.constData(), int(texts.size()), texts.data(), lengths.data(),
                                   nullptr, 0);
    });
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail(result, QStringLiteral("read or write"));
    const char* command = PQcmdStatus(result);
    if (std::strncmp(command, "INSERT", 6) == 0 || std::strncmp(command, "UPDATE", 6) == 0
        || std::strncmp(command, "DELETE", 6) == 0)
        ownChanges_ += QByteArray(PQcmdTuples(result)).toLongLong();
    return result;
}

std::unique_ptr<DbCursor> PgConnection::New_Cursor(const QString& sql)
{
    return std::make_unique<PgCursor>(*this, "s" + QByteArray::number(++nextStatement_), Server_Places(sql));
}

void PgConnection::Fail(PGresult* result, const QString& doing)
{
    const QString reason = Reason(result ? PQresultErrorMessage(result) : PQerrorMessage(handle_));
    const QByteArray state = result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QByteArray();
    PQclear(result);
    if (PQstatus(handle_) != CONNECTION_OK)
        Unreachable(reason.isEmpty() ? Reason(PQerrorMessage(handle_)) : reason);
    if (state == "55P03" || state == "40001" || state == "40P01")
        throw DbError{CatalogueLocked,
                      QStringLiteral("The catalogue %1 is locked by another workstation.").arg(FileName())};
    if (state == "25006" || state == "42501")
        throw DbError{CatalogueReadOnly,
                      QStringLiteral("The catalogue %1 cannot be written: %2").arg(FileName(), reason)};
    if (state == "42P01")
        throw DbError{TableNotFound,
                      QStringLiteral("The catalogue %1 is not a catalogue: it has no table Main.").arg(FileName())};
    throw DbError{Unexplained, QStringLiteral("Could not %1 the catalogue %2: %3").arg(doing, FileName(), reason)};
}

void PgConnection::Unreachable(const QString& reason) const
{
    throw DbError{ServerUnreachable,
                  QStringLiteral("The catalogue server %1 cannot be reached: %2").arg(FileName(), reason)};
}

// Never connects again itself: asked between commands, on a server that
// does not answer, it must not wait on the connection's timeout.
ChangeStamp PgConnection::Changes()
{
    if (PQstatus(handle_) != CONNECTION_OK)
        return {othersChanges_, ownChanges_};
    PQconsumeInput(handle_);
    while (PGnotify* notice = PQnotifies(handle_)) {
        if (notice->be_pid != PQbackendPID(handle_))
            ++othersChanges_;
        PQfreemem(notice);
    }
    return {othersChanges_, ownChanges_};
}

// Title is a "C" field: lower() folds the ASCII letters only, and the bytes
// compare as SQLite's NOCASE compares them.
// An index row holds some 2,700 bytes: a catalogue made now orders by the
// title's first letters, as its title index holds them; an earlier one by
// the whole title.
QString PgConnection::Title_Key() const
{
    return titleKeyLetters_ ? QStringLiteral("left(lower(Title), %1)").arg(titleKeyLetters_)
                            : QStringLiteral("lower(Title)");
}

QString PgConnection::Title_Key_Of(const QString& place) const
{
    return titleKeyLetters_ ? QStringLiteral("left(%1, %2)").arg(Lowered(place)).arg(titleKeyLetters_)
                            : Lowered(place);
}

QString PgConnection::Lowered(const QString& place)
{
    return QStringLiteral("lower(%1 COLLATE \"C\")").arg(place);
}

// The path index holds the first letters of each path: a path that agrees
// in them is one the index finds, the rest of it compared in the table.
QString PgConnection::Path_Is(const QString& place) const
{
    return QStringLiteral("left(PathFilename, %2) = left(%1, %2) AND PathFilename = %1").arg(place).arg(Key_Letters);
}

QString PgConnection::Path_Within(const QString& from, const QString& below) const
{
    return QStringLiteral("left(PathFilename, %3) >= left(%1, %3) AND left(PathFilename, %3) <= left(%2, %3) "
                          "AND PathFilename >= %1 AND PathFilename < %2")
        .arg(from, below)
        .arg(Key_Letters);
}

QString PgConnection::Title_Begins_With(const QString& place) const
{
    return QStringLiteral("substr(lower(Title), 1, length(%1)) = %2").arg(place, Lowered(place));
}

QString PgConnection::Title_Like(const QString& place) const
{
    return QStringLiteral("lower(Title) LIKE %1 ESCAPE '\\'").arg(Lowered(place));
}

QString PgConnection::Same_Value(const QString& field, const QString& place) const
{
    return QStringLiteral("%1 IS NOT DISTINCT FROM %2").arg(field, place);
}

bool PgConnection::Key_Less(const RecordKey& a, const RecordKey& b)
{
    const int order = std::strcmp(First_Letters(Ascii_Lower(a.title), titleKeyLetters_).constData(),
                                  First_Letters(Ascii_Lower(b.title), titleKeyLetters_).constData());
    return order != 0 ? order < 0 : a.id.toLongLong() < b.id.toLongLong();
}

// One pass over the index: stepping with OFFSET costs a round trip and a read
// of every skipped row from the table.
QString PgConnection::Every_Nth_Key() const
{
    return QStringLiteral(
        "SELECT Title, ID FROM (SELECT Title, ID, row_number() OVER (ORDER BY %1, ID) AS place FROM Main) "
        "AS numbered WHERE (place - 1) % ?1 = 0 ORDER BY place")
        .arg(Title_Key());
}

// One writing transaction at a time, as on a file: what it reads, say
// whether a song is in the catalogue yet, no other can change before it
// commits. Readers go on.
void PgConnection::Begin_Write()
{
    Be_Connected();
    Run("BEGIN");
    inTransaction_ = true;
    try {
        Run("LOCK TABLE Main IN SHARE ROW EXCLUSIVE MODE");
    } catch (const DbError&) {
        Rollback();
        throw;
    }
}

namespace {

// `texts` as an array literal of the server ('{"a","b"}').
QString Text_Array(const QStringList& texts)
{
    QStringList quoted;
    for (QString text : texts)
        quoted << u'"' + text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
    return u'{' + quoted.join(u',') + u'}';
}

}  // namespace

// A lock of each song's path, held to the end of the transaction, in one
// order for all, so that two adds never wait for each other in a ring. A
// table lock would hold up every other workstation's edits for the batch.
void PgConnection::Begin_Adding(const QStringList& paths)
{
    Be_Connected();
    Run("BEGIN");
    inTransaction_ = true;
    try {
        Prepare(QStringLiteral("SELECT count(pg_advisory_xact_lock(1112099905, held)) FROM "
                               "(SELECT hashtext(path) AS held FROM unnest(CAST(?1 AS text[])) AS path "
                               "ORDER BY held) AS ordered"))
            .Bind(1, Text_Array(paths))
            .Step();
    } catch (const DbError&) {
        Rollback();
        throw;
    }
}

// A COMMIT sent whose reply never came may have stored the transaction.
void PgConnection::Commit()
{
    bool sent = false;
    try {
        PGresult* result = Round_Trip([&] { return sent = PQsendQuery(handle_, "COMMIT"); });
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            Fail(result, QStringLiteral("write to"));
        PQclear(result);
    } catch (const DbError& error) {
        inTransaction_ = false;
        if (sent && error.number == ServerUnreachable)
            throw Reply_Lost(error);
        throw;
    }
    inTransaction_ = false;
}

void PgConnection::Rollback()
{
    inTransaction_ = false;
    ownSnapshot_ = false;
    if (PQstatus(handle_) != CONNECTION_OK)
        return;
    try {
        PQclear(Round_Trip([this] { return PQsendQuery(handle_, "ROLLBACK"); }));
    } catch (const DbError&) {
        // Lost meanwhile: the server rolls it back itself.
    }
}

void PgConnection::Begin_Snapshot()
{
    if (inTransaction_)
        return;
    Be_Connected();
    Run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    inTransaction_ = ownSnapshot_ = true;
}

void PgConnection::End_Snapshot()
{
    if (!ownSnapshot_)
        return;
    ownSnapshot_ = false;
    inTransaction_ = false;
    try {
        Run("COMMIT");
    } catch (const DbError&) {
        Rollback();
        throw;
    }
}

// As connected, the defaults of libpq and its environment filled in.
QString PgConnection::Place() const
{
    const QString port = QString::fromUtf8(PQport(handle_));
    return QStringLiteral("database %1 on the server %2%3")
        .arg(QString::fromUtf8(PQdb(handle_)), QString::fromUtf8(PQhost(handle_)),
             port.isEmpty() || port == QLatin1String("5432") ? QString() : ", port " + port);
}

bool PgConnection::Reply_May_Be_Lost()
{
    if (inTransaction_)
        return false;
    // A connection that the server closed meanwhile is known lost once read.
    if (PQstatus(handle_) == CONNECTION_OK)
        PQconsumeInput(handle_);
    Be_Connected();
    return true;
}

// The identity's own sequence, which the table's default takes from too.
QString PgConnection::Reserve_Id() const
{
    return QStringLiteral("SELECT nextval(pg_get_serial_sequence('main', 'id'))");
}

// Forward past the stored IDs and its own next value; a workstation that
// took an ID meanwhile and meets it taken takes another.
void PgConnection::Mend_Id_Sequence()
{
    auto mend = Prepare(QStringLiteral(
        "SELECT setval(pg_get_serial_sequence('main', 'id'), "
        "greatest(max(ID), nextval(pg_get_serial_sequence('main', 'id')))) FROM Main"));
    mend.Run();
}

QList<DbConnection::Field> PgConnection::Main_Fields()
{
    QList<Field> fields;
    // The catalog itself: information_schema's views cost some 10 ms to plan.
    auto columns = Prepare(QStringLiteral(
        "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = to_regclass('main') "
        "AND attnum > 0 AND NOT attisdropped ORDER BY attnum"));
    while (columns.Step())
        fields.append({columns.Column(0).toString(), columns.Column(1).toString()});
    return fields;
}

std::optional<QString> PgConnection::Main_Index(const QString& name)
{
    auto statement = Prepare(QStringLiteral(
        "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND tablename = 'main' "
        "AND lower(indexname) = lower(?1)"));
    statement.Bind(1, name);
    if (!statement.Step())
        return std::nullopt;
    return statement.Column(0).toString();
}

// The letters of the title that the title index holds; 0 for the whole title.
int PgConnection::Title_Index_Letters()
{
    auto index = Prepare(QStringLiteral(
        "SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() AND tablename = 'main' "
        "AND indexname = 'title'"));
    if (!index.Step())
        return 0;
    const QRegularExpressionMatch letters =
        QRegularExpression(QStringLiteral("left\"?\\(lower\\(title\\), (\\d+)\\)")).match(index.Column(0).toString());
    return letters.hasMatch() ? letters.captured(1).toInt() : 0;
}

bool PgConnection::Count_Kept()
{
    auto parts = Prepare(QStringLiteral(
        "SELECT to_regclass('maincount') IS NOT NULL AND (SELECT count(*) FROM pg_trigger "
        "WHERE tgrelid = to_regclass('main') AND tgname IN ('maincountinsert', 'maincountdelete')) = 2"));
    parts.Step();
    return parts.Integer(0) != 0;
}

bool PgConnection::Missing_Counted()
{
    auto parts = Prepare(QStringLiteral(
        "SELECT to_regclass('mainmissing') IS NOT NULL AND (SELECT count(*) FROM pg_trigger WHERE tgrelid = "
        "to_regclass('main') AND tgname IN ('mainmissinginsert', 'mainmissingdelete', 'mainmissingupdate')) = 3"));
    parts.Step();
    return parts.Integer(0) != 0;
}

bool PgConnection::Has_Title_Pieces()
{
    return Main_Index(QStringLiteral("TitleText")).has_value();
}

// The trigram index (pg_trgm) serves LIKE itself: the pieces are the pattern.
QString PgConnection::Title_Pieces(const QString& text) const
{
    return Like_Pattern_Holding(text);
}

QString PgConnection::Titles_With_Pieces_Count() const
{
    return QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM Main WHERE %1 LIMIT ?2) AS holding")
        .arg(Title_Like(QStringLiteral("?1")));
}

QString PgConnection::Title_Has_Pieces(const QString& place) const
{
    return Title_Like(place);
}
