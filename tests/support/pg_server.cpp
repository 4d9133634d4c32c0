#include "support/pg_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Each wait is some three times the longest seen on a busy 2-core machine.
constexpr int Initdb_Timeout_Ms = 60'000;
constexpr int Pg_Ctl_Timeout_S = 30;
// Roles in this group must give their password, even through the socket.
const QString Password_Group = QStringLiteral("password_users");
const QString Access_Rules = QStringLiteral("local all +password_users scram-sha-256\n"
                                            "local all all trust\n");

// Copying the template's files takes half the time of the default, which
// writes every page to the log; with fsync off its checkpoints cost nothing.
const QString Copy_Strategy = QStringLiteral(" STRATEGY FILE_COPY");

struct Outcome {
    int code = -1;  // -1 when it did not exit by itself
    QString output;
};

// Runs a program with its output in `log`, as `nobody` when we are root:
// PostgreSQL's tools refuse to run as root. Forks and execs by hand, not
// QProcess, so the server can still be stopped while the program exits.
Outcome Run(const QString& program, const QStringList& arguments, const QString& folder, const QString& log,
            int timeoutMs)
{
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString& a : arguments)
        texts.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray logName = QFile::encodeName(log);
    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    const uid_t uid = nobody ? nobody->pw_uid : 0;
    const gid_t gid = nobody ? nobody->pw_gid : 0;

    const pid_t child = fork();
    if (child < 0)
        return {-1, QStringLiteral("cannot fork")};
    if (child == 0) {
        const int out = open(logName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
            _exit(126);
        close_range(3, ~0U, 0);  // the server must not keep the tests' files open
        if (chdir(folderName.constData()) != 0)
            _exit(126);
        if (geteuid() == 0 && (!nobody || setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
            static const char message[] = "cannot become nobody\n";
            (void)!write(2, message, sizeof message - 1);
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }

    Outcome outcome;
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (timer.elapsed() > timeoutMs) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            outcome.output = QStringLiteral("%1 did not finish in %2 s\n").arg(program).arg(timeoutMs / 1000);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (outcome.output.isEmpty() && WIFEXITED(status))
        outcome.code = WEXITSTATUS(status);
    QFile file(log);
    if (file.open(QIODevice::ReadOnly))
        outcome.output += QString::fromUtf8(file.readAll());
    return outcome;
}

// In a watchdog process, after fork: shuts the server down at once and
// removes its folder. Never returns.
[[noreturn]] void End_Server_And_Folder(const char* pidFile, const char* folder)
{
    const int file = open(pidFile, O_RDONLY);
    char text[32] = {};
    if (file >= 0 && read(file, text, sizeof text - 1) > 0) {
        pid_t postmaster = 0;
        for (const char* c = text; *c >= '0' && *c <= '9'; ++c)
            postmaster = postmaster * 10 + (*c - '0');
        if (postmaster > 0)
            kill(postmaster, SIGQUIT);  // an immediate shutdown
    }
    execl("/bin/rm", "rm", "-rf", folder, static_cast<char*>(nullptr));
    _exit(127);
}

// Should the tests die before the destructor runs (a crash, a runner's kill),
// a process of its own ends the server and removes the folder. It waits on a
// socket that only the tests hold: a byte on it is the destructor's word that
// all is in hand; the end of the stream, that the tests are gone. It leaves
// the tests' session and process tree, so a kill of them misses it.
int Start_Watchdog(const QString& folder, const QString& pidFile)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray pidName = QFile::encodeName(pidFile);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        if (fork() != 0)
            _exit(0);
        dup2(ends[0], 0);
        close_range(1, ~0U, 0);
        char byte = 0;
        ssize_t got = 0;
        while ((got = read(0, &byte, 1)) < 0 && errno == EINTR) {
        }
        if (got > 0)
            _exit(0);
        End_Server_And_Folder(pidName.constData(), folderName.constData());
    }
    close(ends[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return ends[1];
}

QString Tail(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no server log)");
    const QStringList all = QString::fromUtf8(file.readAll()).split('\n');
    return all.mid(qMax(0, all.size() - lines)).join('\n');
}

QString Conninfo_Value(const QString& value)
{
    if (!value.isEmpty() && !value.contains(QRegularExpression(QStringLiteral("[\\s'\\\\]"))))
        return value;
    QString quoted = value;
    quoted.replace('\\', QStringLiteral("\\\\")).replace('\'', QStringLiteral("\\'"));
    return '\'' + quoted + '\'';
}

QString Sql_Identifier(QString name)
{
    return '"' + name.replace('"', QStringLiteral("\"\"")) + '"';
}

QString Sql_Literal(QString text)
{
    return '\'' + text.replace('\'', QStringLiteral("''")) + '\'';
}

// The run's server ends with the run: a process of its own, outside the
// run's process tree, stops it and removes its folder once `runner` is gone
// (a finished or killed CTest); it ends by itself when the folder is removed.
void Start_Run_Watchdog(const QString& folder, pid_t runner)
{
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray pidName = QFile::encodeName(folder + "/data/postmaster.pid");
    const pid_t child = fork();
    if (child != 0) {
        if (child > 0)
            waitpid(child, nullptr, 0);
        return;
    }
    setsid();
    if (fork() != 0)
        _exit(0);
    close_range(0, ~0U, 0);
    while (kill(runner, 0) == 0 || errno == EPERM) {
        if (access(folderName.constData(), F_OK) != 0)
            _exit(0);
        sleep(1);
    }
    End_Server_And_Folder(pidName.constData(), folderName.constData());
}

QString Read_Run_Folder(const QString& pathFile)
{
    QFile file(pathFile);
    return file.open(QIODevice::ReadOnly) ? QFile::decodeName(file.readAll().trimmed()) : QString();
}

}  // namespace

PgServer::PgServer() : temporary_(std::in_place, QDir::tempPath() + QStringLiteral("/brindle-pg-XXXXXX"))
{
    folder_ = temporary_->path();
    if (!Initialize())
        ADD_FAILURE() << "The test server did not start: " << error_.toStdString();
}

PgServer::PgServer(Attach, const QString& folder) : folder_(folder)
{
    // No server program is looked for: every test process attaches, and only
    // the run's end stops the server.
    PGconn* conn = PQconnectdb(Connection_String("postgres").toUtf8().constData());
    running_ = PQstatus(conn) == CONNECTION_OK;
    if (running_)
        connections_[Connection_String("postgres")] = conn;  // makes and drops the test's databases
    else
        PQfinish(conn);
    if (!running_)
        error_ = "the run's test server in " + folder + " does not answer";
}

PgServer::~PgServer()
{
    Close_Connections();
    if (!temporary_) {
        for (const QString& name : databases_)
            Run_Sql(Connection_String("postgres"), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        Close_Connections();
        return;
    }
    if (running_)
        Run(bin_ + "/pg_ctl", {"stop", "-D", Data(), "-m", "immediate", "-w", "-t", QString::number(Pg_Ctl_Timeout_S)},
            Folder(), File("tool.log"), (Pg_Ctl_Timeout_S + 10) * 1000);
    if (watchdog_ >= 0) {
        send(watchdog_, "x", 1, MSG_NOSIGNAL);
        close(watchdog_);
    }
}

PgServer& PgServer::Shared()
{
    static PgServer server = [] {
        const QString pathFile = qEnvironmentVariable("BRINDLE_TEST_PG");
        return pathFile.isEmpty() ? PgServer() : PgServer(Attach{}, Read_Run_Folder(pathFile));
    }();
    return server;
}

bool PgServer::Start_Run_Server(const QString& pathFile, int runner, QString& error)
{
    Stop_Run_Server(pathFile);  // one left by an earlier run
    PgServer server;
    if (!server.running_) {
        error = server.error_;
        return false;
    }
    server.temporary_->setAutoRemove(false);
    server.running_ = false;  // the object's end must leave it running
    Start_Run_Watchdog(server.Folder(), runner);
    QFile file(pathFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QFile::encodeName(server.Folder())) < 0) {
        error = "cannot write " + pathFile;
        return false;
    }
    return true;
}

void PgServer::Stop_Run_Server(const QString& pathFile)
{
    const QString folder = Read_Run_Folder(pathFile);
    QFile::remove(pathFile);
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    PgServer server(Attach{}, folder);
    if (server.Find_Programs())
        Run(server.bin_ + "/pg_ctl",
            {"stop", "-D", server.Data(), "-m", "immediate", "-w", "-t", QString::number(Pg_Ctl_Timeout_S)}, folder,
            "/dev/null", (Pg_Ctl_Timeout_S + 10) * 1000);
    QDir(folder).removeRecursively();
}

bool PgServer::Find_Programs()
{
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    config.waitForFinished(10'000);
    bin_ = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
    if (config.exitCode() == 0 && QFile::exists(bin_ + "/initdb"))
        return true;
    error_ = "no PostgreSQL server programs (pg_config --bindir): " + config.errorString();
    bin_.clear();
    return false;
}

bool PgServer::Initialize()
{
    if (!temporary_->isValid()) {
        error_ = "cannot make a temporary folder: " + temporary_->errorString();
        return false;
    }
    // The socket's whole path must fit in sockaddr_un (107 bytes).
    if (QFile::encodeName(Folder()).size() > 80) {
        error_ = "the temporary folder's path is too long for a socket: " + Folder();
        return false;
    }
    watchdog_ = Start_Watchdog(Folder(), Data() + "/postmaster.pid");
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(QFile::encodeName(Folder()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            error_ = "cannot give the temporary folder to user nobody";
            return false;
        }
    }
    if (!Find_Programs())
        return false;
    const Outcome initdb = Run(bin_ + "/initdb",
                               {"-D", Data(), "-U", "brindle", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync",
                                "--auth=trust", "--no-instructions"},
                               Folder(), File("tool.log"), Initdb_Timeout_Ms);
    if (initdb.code != 0) {
        error_ = "initdb failed:\n" + initdb.output;
        return false;
    }
    QFile config_file(Data() + "/postgresql.conf");
    QFile rules(Data() + "/pg_hba.conf");
    if (!config_file.open(QIODevice::Append) || !rules.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = "cannot write the server's configuration in " + Data();
        return false;
    }
    // Many test programs at once each hold a few connections.
    config_file.write(QStringLiteral("listen_addresses = ''\n"
                                     "unix_socket_directories = '%1'\n"
                                     "max_connections = 300\n"
                                     "fsync = off\n")
                          .arg(Folder())
                          .toUtf8());
    config_file.close();
    rules.write(Access_Rules.toUtf8());
    rules.close();
    if (!Start())
        return false;

    QFile schema(QStringLiteral(BRINDLE_SERVER_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly)) {
        error_ = "cannot read " + schema.fileName();
        return false;
    }
    Run_Sql(Connection_String("postgres"), "CREATE ROLE " + Password_Group + " NOLOGIN");
    Run_Sql(Connection_String("postgres"), "CREATE DATABASE catalogue_template");
    Run_Sql(Connection_String("catalogue_template"), QString::fromUtf8(schema.readAll()));
    Close_Connections();  // a template is copied only while no one is in it
    return true;
}

bool PgServer::Start()
{
    const QString log = File("server.log");
    const Outcome start = Run(bin_ + "/pg_ctl",
                              {"start", "-D", Data(), "-l", log, "-w", "-t", QString::number(Pg_Ctl_Timeout_S)},
                              Folder(), File("tool.log"), (Pg_Ctl_Timeout_S + 10) * 1000);
    running_ = start.code == 0;
    if (!running_) {
        error_ = "pg_ctl start failed:\n" + start.output + "\nThe server log ends:\n" + Tail(log, 20);
        ADD_FAILURE() << error_.toStdString();
    }
    return running_;
}

void PgServer::Stop()
{
    Close_Connections();
    const Outcome stop = Run(bin_ + "/pg_ctl",
                             {"stop", "-D", Data(), "-m", "fast", "-w", "-t", QString::number(Pg_Ctl_Timeout_S)},
                             Folder(), File("tool.log"), (Pg_Ctl_Timeout_S + 10) * 1000);
    if (stop.code != 0)
        ADD_FAILURE() << "pg_ctl stop failed:\n" << stop.output.toStdString();
    running_ = false;
}

QString PgServer::Connection_String(const QString& database, const QString& user) const
{
    return QStringLiteral("host=%1 dbname=%2 user=%3")
        .arg(Conninfo_Value(Folder()), Conninfo_Value(database), Conninfo_Value(user));
}

// Named by process and count, since many test programs share one server.
QString PgServer::New_Database_From(const QString& templateName)
{
    const QString name = QStringLiteral("test_%1_%2").arg(getpid()).arg(databases_.size() + 1);
    Run_Sql(Connection_String("postgres"), "CREATE DATABASE " + name + " TEMPLATE " + templateName + Copy_Strategy);
    databases_ << name;
    return Connection_String(name);
}

QString PgServer::New_Database()
{
    return New_Database_From(QStringLiteral("template1"));
}

QString PgServer::New_Catalogue()
{
    return New_Database_From(QStringLiteral("catalogue_template"));
}

// The role may be left from an earlier run on the same server: then it only
// gets the password.
void PgServer::Add_Password_User(const QString& user, const QString& password)
{
    const QString role = Sql_Identifier(user);
    const QString secret = Sql_Literal(password);
    Run_Sql(Connection_String("postgres"),
            QStringLiteral("DO $do$ BEGIN CREATE ROLE %1 LOGIN PASSWORD %2 IN ROLE %3; "
                           "EXCEPTION WHEN duplicate_object THEN ALTER ROLE %1 LOGIN PASSWORD %2; END $do$")
                .arg(role, secret, Password_Group));
}

// Runs `sql`; the result, or null after failing the test. A session found
// ended (a test ended the server's sessions or restarted it) is made again once.
PGresult* PgServer::Execute(const QString& connection, const QString& sql)
{
    for (int attempt = 0;; ++attempt) {
        PGconn*& conn = connections_[connection];
        if (!conn || PQstatus(conn) != CONNECTION_OK) {
            if (conn)
                PQfinish(conn);
            conn = PQconnectdb(connection.toUtf8().constData());
            if (PQstatus(conn) != CONNECTION_OK) {
                ADD_FAILURE() << "cannot connect to " << connection.toStdString() << ": " << PQerrorMessage(conn);
                PQfinish(conn);
                conn = nullptr;
                return nullptr;
            }
        }
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return result;
        if (attempt == 0 && PQstatus(conn) == CONNECTION_BAD) {
            PQclear(result);
            continue;
        }
        ADD_FAILURE() << "SQL failed: " << PQresultErrorMessage(result) << "in: " << sql.toStdString();
        PQclear(result);
        return nullptr;
    }
}

void PgServer::Close_Connections()
{
    for (auto& [connection, conn] : connections_)
        if (conn)
            PQfinish(conn);
    connections_.clear();
}

void PgServer::Run_Sql(const QString& connection, const QString& sql)
{
    PQclear(Execute(connection, sql));
}

QStringList PgServer::Query_Sql(const QString& connection, const QString& sql)
{
    QStringList rows;
    PGresult* result = Execute(connection, sql);
    if (!result)
        return rows;
    for (int row = 0; row < PQntuples(result); ++row)
        rows << (PQgetisnull(result, row, 0) ? QStringLiteral("NULL")
                                             : QString::fromUtf8(PQgetvalue(result, row, 0)));
    PQclear(result);
    return rows;
}
