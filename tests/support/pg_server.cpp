#include "support/pg_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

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
constexpr int Reload_Timeout_Ms = 10'000;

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
        const int file = open(pidName.constData(), O_RDONLY);
        char text[32] = {};
        if (file >= 0 && read(file, text, sizeof text - 1) > 0) {
            pid_t postmaster = 0;
            for (const char* c = text; *c >= '0' && *c <= '9'; ++c)
                postmaster = postmaster * 10 + (*c - '0');
            if (postmaster > 0)
                kill(postmaster, SIGQUIT);  // an immediate shutdown
        }
        execl("/bin/rm", "rm", "-rf", folderName.constData(), static_cast<char*>(nullptr));
        _exit(127);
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

// Runs `sql`; the result, or null after failing the test.
PGresult* Execute(const QString& connection, const QString& sql)
{
    PGconn* conn = PQconnectdb(connection.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        ADD_FAILURE() << "cannot connect to " << connection.toStdString() << ": " << PQerrorMessage(conn);
        PQfinish(conn);
        return nullptr;
    }
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        ADD_FAILURE() << "SQL failed: " << PQresultErrorMessage(result) << "in: " << sql.toStdString();
        PQclear(result);
        result = nullptr;
    }
    PQfinish(conn);
    return result;
}

}  // namespace

PgServer::PgServer() : folder_(QDir::tempPath() + QStringLiteral("/brindle-pg-XXXXXX"))
{
    if (!Initialize())
        ADD_FAILURE() << "The test server did not start: " << error_.toStdString();
}

PgServer::~PgServer()
{
    if (running_)
        Run(bin_ + "/pg_ctl", {"stop", "-D", Data(), "-m", "immediate", "-w", "-t", QString::number(Pg_Ctl_Timeout_S)},
            Folder(), folder_.filePath("tool.log"), (Pg_Ctl_Timeout_S + 10) * 1000);
    if (watchdog_ >= 0) {
        send(watchdog_, "x", 1, MSG_NOSIGNAL);
        close(watchdog_);
    }
}

PgServer& PgServer::Shared()
{
    static PgServer server;
    return server;
}

bool PgServer::Initialize()
{
    if (!folder_.isValid()) {
        error_ = "cannot make a temporary folder: " + folder_.errorString();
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
    const Outcome config = Run(QStandardPaths::findExecutable("pg_config"), {"--bindir"}, Folder(),
                               folder_.filePath("tool.log"), 10'000);
    bin_ = config.output.trimmed();
    if (config.code != 0 || !QFile::exists(bin_ + "/initdb")) {
        error_ = "no PostgreSQL server programs (pg_config --bindir): " + config.output;
        return false;
    }
    const Outcome initdb = Run(bin_ + "/initdb",
                               {"-D", Data(), "-U", "brindle", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync",
                                "--auth=trust", "--no-instructions"},
                               Folder(), folder_.filePath("tool.log"), Initdb_Timeout_Ms);
    if (initdb.code != 0) {
        error_ = "initdb failed:\n" + initdb.output;
        return false;
    }
    QFile config_file(Data() + "/postgresql.conf");
    if (!config_file.open(QIODevice::Append)) {
        error_ = "cannot write " + config_file.fileName();
        return false;
    }
    config_file.write(QStringLiteral("listen_addresses = ''\n"
                                     "unix_socket_directories = '%1'\n"
                                     "fsync = off\n")
                          .arg(Folder())
                          .toUtf8());
    config_file.close();
    Write_Access_Rules();
    return Start();
}

bool PgServer::Start()
{
    const QString log = folder_.filePath("server.log");
    const Outcome start = Run(bin_ + "/pg_ctl",
                              {"start", "-D", Data(), "-l", log, "-w", "-t", QString::number(Pg_Ctl_Timeout_S)},
                              Folder(), folder_.filePath("tool.log"), (Pg_Ctl_Timeout_S + 10) * 1000);
    running_ = start.code == 0;
    if (!running_) {
        error_ = "pg_ctl start failed:\n" + start.output + "\nThe server log ends:\n" + Tail(log, 20);
        ADD_FAILURE() << error_.toStdString();
    }
    return running_;
}

void PgServer::Stop()
{
    const Outcome stop = Run(bin_ + "/pg_ctl",
                             {"stop", "-D", Data(), "-m", "fast", "-w", "-t", QString::number(Pg_Ctl_Timeout_S)},
                             Folder(), folder_.filePath("tool.log"), (Pg_Ctl_Timeout_S + 10) * 1000);
    if (stop.code != 0)
        ADD_FAILURE() << "pg_ctl stop failed:\n" << stop.output.toStdString();
    running_ = false;
}

QString PgServer::Connection_String(const QString& database, const QString& user) const
{
    return QStringLiteral("host=%1 dbname=%2 user=%3")
        .arg(Conninfo_Value(Folder()), Conninfo_Value(database), Conninfo_Value(user));
}

QString PgServer::New_Database()
{
    const QString name = QStringLiteral("database_%1").arg(++databases_);
    Run_Sql(Connection_String("postgres"), "CREATE DATABASE " + name + Copy_Strategy);
    return Connection_String(name);
}

QString PgServer::New_Catalogue()
{
    if (!catalogue_template_) {
        QFile schema(QStringLiteral(BRINDLE_SERVER_SCHEMA));
        if (!schema.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << schema.fileName().toStdString();
            return {};
        }
        Run_Sql(Connection_String("postgres"), "CREATE DATABASE catalogue_template");
        Run_Sql(Connection_String("catalogue_template"), QString::fromUtf8(schema.readAll()));
        catalogue_template_ = true;
    }
    const QString name = QStringLiteral("catalogue_%1").arg(++databases_);
    Run_Sql(Connection_String("postgres"), "CREATE DATABASE " + name + " TEMPLATE catalogue_template" + Copy_Strategy);
    return Connection_String(name);
}

void PgServer::Add_Password_User(const QString& user, const QString& password)
{
    Run_Sql(Connection_String("postgres"),
            "CREATE ROLE " + Sql_Identifier(user) + " LOGIN PASSWORD " + Sql_Literal(password));
    password_users_ << user;
    Write_Access_Rules();
    Run_Sql(Connection_String("postgres"), "SELECT pg_reload_conf()");

    // The server reloads the rules in its own time: wait until it asks this
    // user for a password.
    const QByteArray probe = (Connection_String("postgres", user) + " password=''").toUtf8();
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        PGconn* conn = PQconnectdb(probe.constData());
        const bool asked = PQconnectionNeedsPassword(conn);
        PQfinish(conn);
        if (asked)
            return;
        if (timer.elapsed() > Reload_Timeout_Ms) {
            ADD_FAILURE() << "the server never asked " << user.toStdString() << " for a password";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PgServer::Write_Access_Rules()
{
    QFile rules(Data() + "/pg_hba.conf");
    if (!rules.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << rules.fileName().toStdString();
        return;
    }
    for (const QString& user : password_users_)
        rules.write(("local all " + Sql_Identifier(user) + " scram-sha-256\n").toUtf8());
    rules.write("local all all trust\n");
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
