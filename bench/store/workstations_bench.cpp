// Several workstations at once on one server catalogue: 4, then 8 processes
// (this program again, as workers), each for S seconds (argument 1, default
// 60) on a fresh catalogue of R records (argument 2, default 10000), adding
// records and editing the first H of them (argument 3, default 200), which
// all share, so edits collide. Each edit appends the worker's own token to
// Comments (read, append, Update; refused with RecordChanged, read again and
// retried): every acknowledged token must be in the final records, else an
// update was lost.

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <map>

#include "store/db_engine.h"
#include "support/pg_server.h"

namespace {

QTextStream& Out()
{
    // A single stream on stdout, static so every call writes through the same buffer. A worker's
    // figures line reaches the parent this way.
    static QTextStream out(stdout);
    return out;
}

// Every command a worker gives the engine, and the slowest.
struct Tally {
    long long commands = 0;
    // A bool adds as 0 or 1, so each served command counts once.
    long long served = 0;  // those that went to the server: SetBookmark, Update
    double slowestMs = 0;
    // The name of the command that took slowestMs.
    QString slowest;
};

// Times the scope it lives in, so the braces around each engine call mark what is measured. The
// destructor also runs when Update throws, so refused Updates are counted and timed as well.
class Stopwatch {
public:
    Stopwatch(Tally& tally, const char* name, bool served = false) : tally_(tally), name_(name), served_(served)
    {
        timer_.start();
    }
    ~Stopwatch()
    {
        const double ms = timer_.nsecsElapsed() / 1e6;
        ++tally_.commands;
        tally_.served += served_;
        if (ms > tally_.slowestMs) {
            tally_.slowestMs = ms;
            tally_.slowest = QString::fromLatin1(name_);
        }
    }
    // Copying is deleted because a copy's destructor would record the same command a second time.
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

private:
    Tally& tally_;
    const char* name_;
    bool served_;
    QElapsedTimer timer_;
};

// One workstation: arguments connection, number, seconds, hot records, start
// time (ms since the epoch), file for the acknowledged tokens ("id token").
int Worker(const QStringList& arguments)
{
    // arguments[0] is the program and arguments[1] is "--worker", so the worker's own values start
    // at index 2.
    const QString catalogue = arguments[2];
    const int number = arguments[3].toInt();
    const qint64 runMs = arguments[4].toLongLong() * 1000;
    const int hot = arguments[5].toInt();
    const qint64 startAt = arguments[6].toLongLong();
    // The file is truncated on opening. One line is written after each Update that succeeded.
    QFile acknowledged(arguments[7]);
    if (!acknowledged.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(acknowledged.fileName()));
    QTextStream tokens(&acknowledged);

    Tally tally;
    long long adds = 0, edits = 0, changed = 0, locked = 0;
    try {
        auto database = DBEngine::OpenDatabase(catalogue);
        auto set = database->OpenRecordset("Main");
        // Every worker sleeps until the same wall-clock moment, so all start together however long
        // each took to launch and open. If that moment has already passed, the sleep is 0.
        QThread::msleep(std::max<qint64>(0, startAt - QDateTime::currentMSecsSinceEpoch()));
        auto* random = QRandomGenerator::global();
        QElapsedTimer run;
        run.start();
        for (long long k = 1; run.elapsed() < runMs; ++k) {
            // k starts at 1 and rises each turn, so tokens are unique: worker 3's 12th turn gives
            // "w3:12".
            const QString token = QStringLiteral("w%1:%2").arg(number).arg(k);
            // About one turn in four adds a record; the rest edit.
            if (random->bounded(4) == 0) {
                {
                    Stopwatch watch(tally, "AddNew");
                    set->AddNew();
                }
                {
                    Stopwatch watch(tally, "SetField");
                    set->SetField("title", "Added " + token);
                }
                {
                    Stopwatch watch(tally, "SetField");
                    set->SetField("comments", token);
                }
                // An add is retried only on CatalogueLocked. Any other error leaves the loop and
                // ends the worker through the outer catch.
                for (;;) {
                    try {
                        Stopwatch watch(tally, "Update (new)", true);
                        set->Update();
                        break;
                    } catch (const DbError& error) {
                        if (error.number != CatalogueLocked)
                            throw;
                        ++locked;
                    }
                }
                // The parent parses this first field as the ID of the record that must hold the
                // token.
                tokens << set->LastModified() << ' ' << token << '\n';
                ++adds;
                continue;
            }
            // Every worker picks from the same IDs 1 to hot, so with hot 200 and 8 workers, edits
            // often meet on one record.
            const QByteArray bookmark = QByteArray::number(1 + random->bounded(hot));
            {
                Stopwatch watch(tally, "SetBookmark", true);
                set->SetBookmark(bookmark);
            }
            // On a refusal the record is read again: append to what is stored now.
            for (;;) {
                QString comments;
                {
                    Stopwatch watch(tally, "Field");
                    comments = set->Field("comments").toString();
                }
                {
                    Stopwatch watch(tally, "SetField");
                    set->SetField("comments", comments + u',' + token);
                }
                try {
                    Stopwatch watch(tally, "Update (edit)", true);
                    set->Update();
                    break;
                } catch (const DbError& error) {
                    if (error.number == RecordChanged)
                        ++changed;
                    else if (error.number == CatalogueLocked)
                        ++locked;
                    else
                        throw;
                    // Drops the pending edit, so the next turn reads the stored comments again and
                    // appends to them.
                    set->CancelUpdate();
                }
            }
            // A token is acknowledged only after its Update succeeded.
            tokens << bookmark << ' ' << token << '\n';
            ++edits;
        }
    } catch (const DbError& error) {
        QTextStream(stderr) << "worker " << number << ": " << error.message << Qt::endl;
        // The non-zero exit makes the parent stop with qFatal.
        return 1;
    }
    // A single line of at least eight space-separated fields. The slowest command's name may
    // contain spaces, as in "Update (edit)", so the parent joins every field from the eighth on.
    Out() << tally.commands << ' ' << tally.served << ' ' << adds << ' ' << edits << ' ' << changed << ' ' << locked << ' '
          << QString::number(tally.slowestMs, 'f', 2) << ' ' << tally.slowest << Qt::endl;
    return 0;
}

// Seeds a fresh catalogue and starts this same program as workers. It then sums their figures and
// checks every acknowledged token against the stored comments.
void Round(PgServer& server, int workers, int seconds, int records, int hot)
{
    const QString catalogue = server.New_Catalogue();
    // Seeded rows have no Comments, so any comment later found was written by a worker.
    server.Run_Sql(catalogue, QStringLiteral("INSERT INTO Main (Title, Artist, PathFilename) SELECT 'Song ' || i, "
                                             "'Artist ' || i % 100, '/music/' || i || '.mp3' FROM "
                                             "generate_series(1, %1) AS i")
                                  .arg(records));
    server.Run_Sql(catalogue, QStringLiteral("VACUUM ANALYZE Main"));
    QTemporaryDir folder;
    // Three seconds ahead, so every process can launch and open the catalogue before the common
    // start.
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 3000;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 1; w <= workers; ++w) {
        auto& process = processes.emplace_back(std::make_unique<QProcess>());
        process->start(QCoreApplication::applicationFilePath(),
                       {"--worker", catalogue, QString::number(w), QString::number(seconds), QString::number(hot),
                        QString::number(startAt), folder.filePath(QString::number(w))});
    }
    Out() << Qt::endl
          << workers << " workstations, " << seconds << " s, catalogue of " << records << " records, edits on the first "
          << hot << Qt::endl;
    long long commands = 0, served = 0, changed = 0, locked = 0, adds = 0, edits = 0;
    double slowestMs = 0;
    QString slowest;
    // Rates divide by the requested seconds, not by measured time.
    auto perSecond = [&](long long n) { return QString::number(double(n) / seconds, 'f', 0); };
    for (int w = 1; w <= workers; ++w) {
        QProcess& process = *processes[w - 1];
        // Waits with no timeout, in worker order. Output is read only after the process exits.
        process.waitForFinished(-1);
        // commands, served, added, edited, changed, locked, slowest ms, its command
        const QStringList figures = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(u' ');
        // Fewer than eight fields means the worker never printed its figures line.
        if (process.exitCode() != 0 || figures.size() < 8)
            qFatal("worker %d failed: %s", w, process.readAllStandardError().constData());
        commands += figures[0].toLongLong();
        served += figures[1].toLongLong();
        adds += figures[2].toLongLong();
        edits += figures[3].toLongLong();
        changed += figures[4].toLongLong();
        locked += figures[5].toLongLong();
        const QString what = figures.mid(7).join(u' ');
        if (figures[6].toDouble() > slowestMs) {
            slowestMs = figures[6].toDouble();
            slowest = what;
        }
        Out() << "  worker " << w << ": " << perSecond(figures[0].toLongLong()) << " commands/s ("
              << perSecond(figures[1].toLongLong()) << " to the server), " << figures[2] << " added, " << figures[3]
              << " edited, " << figures[4] << " refused (RecordChanged) and retried, " << figures[5]
              << " locked, slowest " << figures[6] << " ms (" << what << ")" << Qt::endl;
    }

    // Each acknowledged token must be in its record, once; none may be there unacknowledged.
    std::map<qlonglong, QStringList> stored;
    // Keeps only records that have comments. The ID is split off before the first '|', and the
    // rest is split on commas.
    for (const QString& line : server.Query_Sql(catalogue, "SELECT ID || '|' || Comments FROM Main WHERE Comments "
                                                           "IS NOT NULL"))
        stored[line.section(u'|', 0, 0).toLongLong()] = line.section(u'|', 1).split(u',', Qt::SkipEmptyParts);
    std::map<qlonglong, QSet<QString>> storedSets;
    long long twice = 0, storedTokens = 0;
    for (const auto& [id, list] : stored) {
        storedSets[id] = QSet<QString>(list.begin(), list.end());
        // A token appearing more than once in one record counts toward twice.
        twice += list.size() - storedSets[id].size();
        storedTokens += list.size();
    }
    long long acknowledged = 0, lost = 0;
    for (int w = 1; w <= workers; ++w) {
        QFile file(folder.filePath(QString::number(w)));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no tokens from worker %d", w);
        while (!file.atEnd()) {
            const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
            ++acknowledged;
            // A token is lost if its record's set lacks it. operator[] inserts an empty set for an
            // ID that was never stored, so such a token also counts as lost.
            if (!storedSets[parts[0].toLongLong()].contains(QString::fromLatin1(parts[1])))
                ++lost;
        }
    }
    // Tokens stored unacknowledged are those stored minus those acknowledged and found: 1000
    // stored, 990 acknowledged and none lost give 10.
    Out() << "  total: " << perSecond(commands) << " commands/s (" << perSecond(commands / workers)
          << " per process), " << perSecond(served) << " to the server/s (" << perSecond(served / workers)
          << " per process), " << perSecond(adds + edits) << " stored records/s (" << adds << " added, "
          << edits << " edited)" << Qt::endl
          << "  slowest command " << QString::number(slowestMs, 'f', 2) << " ms (" << slowest << ")" << Qt::endl
          << "  Updates refused with RecordChanged, then retried: " << changed << "; CatalogueLocked: " << locked
          << Qt::endl
          << "  acknowledged tokens " << acknowledged << ", stored " << storedTokens << "; LOST UPDATES: " << lost
          << "; stored twice: " << twice << "; stored unacknowledged: " << storedTokens - (acknowledged - lost)
          << Qt::endl;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The same executable acts as a worker when started by Round with "--worker".
    if (arguments.value(1) == "--worker")
        return Worker(arguments);
    const int seconds = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 60;
    const int records = arguments.size() > 2 ? std::max(10, arguments[2].toInt()) : 10000;
    // The hot range is kept between 1 and records.
    const int hot = arguments.size() > 3 ? std::clamp(arguments[3].toInt(), 1, records) : 200;
    PgServer server;
    if (!server.Running())
        qFatal("no server: %s", qPrintable(server.Error()));
    // Each round gets its own fresh catalogue, so the 8-worker round does not see the 4-worker
    // round's edits.
    for (int workers : {4, 8})
        Round(server, workers, seconds, records, hot);
    return 0;
}
