#pragma once

// Shared by the find and folder-add benchmarks: a catalogue of many records
// with titles of a few words, and the sqlite3 tool's time for the same SQL.

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <sqlite3.h>
#include <vector>


inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline const QStringList& Title_Words()
{
    static const QStringList words = QString(
        "love night heart baby dance girl time blue rain fire dream summer road home river sky "
        "moon star gold city train wild sweet heaven angel devil midnight morning song rock soul "
        "light shadow ocean wind stone thunder rose lonely crazy magic silver honey sugar paradise "
        "highway memory forever yesterday tonight tomorrow winter spring freedom glory mountain "
        "desert island kiss smile tears").split(' ');
    return words;
}

// A new catalogue file from the schema, open in a transaction for filling
// without the journal's safety (the file is new); Finish_Filling commits and
// turns the journal back to WAL.
inline sqlite3* Start_Filling(const QString& file)
{
    QFile schema(QStringLiteral(BRINDLE_CATALOGUE_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly))
        qFatal("cannot read the schema %s", qPrintable(schema.fileName()));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    char* error = nullptr;
    if (sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, &error) != SQLITE_OK
        || sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144; BEGIN",
                        nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("cannot make the catalogue: %s", error);
    return db;
}

inline void Finish_Filling(sqlite3* db)
{
    char* error = nullptr;
    if (sqlite3_exec(db, "COMMIT; PRAGMA journal_mode = WAL", nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("cannot finish the catalogue: %s", error);
    sqlite3_close(db);
}

// Song numbers at random, in order: titles made from them are inserted in
// title order, so the index fills without thrashing the cache.
inline std::vector<quint32> Sorted_Song_Numbers(int records)
{
    std::vector<quint32> numbers(records);
    for (quint32& n : numbers)
        n = QRandomGenerator::global()->bounded(100000000u);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Titles of two to five words and a number, at random; artist and path too.
inline void Fill_Catalogue(const QString& file, int records)
{
    sqlite3* db = Start_Filling(file);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Main (Title, Artist, Year, Tempo, SongEnd, MFGO, Race, Duration, IntroTime, "
                       "Ovlaptime, PlayTime, PathFilename) VALUES (?1, ?2, 1990, 'M-M', 'Fade', 'Group', 'White', "
                       "200, 8.3, 12.5, 187.5, ?3)",
                       -1, &insert, nullptr);
    const QStringList& words = Title_Words();
    auto* random = QRandomGenerator::global();
    std::vector<QByteArray> titles(records);
    for (auto& title : titles) {
        QStringList parts;
        for (int w = 2 + int(random->bounded(4)); w > 0; --w)
            parts << words[int(random->bounded(words.size()))];
        parts << QString::number(random->bounded(100000));
        title = parts.join(' ').toUtf8();
    }
    // In title order: the index fills without thrashing the cache.
    std::sort(titles.begin(), titles.end());
    for (int i = 0; i < records; ++i) {
        const QByteArray path = QString("/music/%1/%2.mp3").arg(i % 5000).arg(QString(titles[i])).toUtf8();
        const QByteArray artist = QString("Artist %1").arg(i % 5000).toUtf8();
        sqlite3_bind_text(insert, 1, titles[i].constData(), int(titles[i].size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, artist.constData(), int(artist.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            qFatal("cannot fill the catalogue: %s", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Finish_Filling(db);
}

// Wall time of one sqlite3 process running the script on the file.
inline double Tool_Wall_Ms(const QString& file, const QString& script)
{
    QElapsedTimer timer;
    timer.start();
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start("sqlite3", {"-bail", "-cmd", "PRAGMA busy_timeout = 3000; PRAGMA synchronous = FULL", file});
    tool.write(script.toUtf8());
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    if (tool.exitCode() != 0)
        qFatal("sqlite3 failed: %s", tool.readAllStandardError().constData());
    return timer.nsecsElapsed() / 1e6;
}

// The tool's time for one run of a statement: a process running it `times`
// times, less a process running one trivial statement, divided by `times`.
inline double Tool_Each_Ms(const QString& file, const QString& statement, int times)
{
    std::vector<double> starts;
    for (int i = 0; i < 5; ++i)
        starts.push_back(Tool_Wall_Ms(file, "SELECT 1;"));
    QString script;
    for (int i = 0; i < times; ++i)
        script += statement + '\n';
    return std::max(0.0, Tool_Wall_Ms(file, script) - Median(starts)) / times;
}
