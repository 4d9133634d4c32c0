// Adds a folder of N sound files (argument 1, default 10000: half WAV, half
// MP3 when lame is there) to a catalogue of R records (argument 2, default
// 1000000), beside the same folder's plain header reads and the sqlite3 tool
// storing the same records in the same batches. Headers are in the page
// cache: the folder is read once before anything is timed.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "large_catalogue.h"
#include "support/audio_fixtures.h"
#include "tag_editor/folder_add.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int records = argc > 2 ? std::max(1, atoi(argv[2])) : 1000000;
    QTemporaryDir home;
    const QString music = home.filePath("music");
    QDir().mkpath(music);

    const QString wav = home.filePath("tone.wav");
    {
        QFile file(wav);
        file.open(QIODevice::WriteOnly);
        file.write(Make_Wav(1.0));
    }
    const QString mp3 = home.filePath("tone.mp3");
    const bool withMp3 = Encode_Mp3(wav, mp3);
    for (int i = 0; i < files; ++i) {
        const bool asMp3 = withMp3 && i % 2;
        QFile::copy(asMp3 ? mp3 : wav, QString("%1/Song %2`8.3~12.5.%3").arg(music).arg(i).arg(asMp3 ? "mp3" : "wav"));
    }
    const QString catalogue = home.filePath("musiclist.mdb");
    Fill_Catalogue(catalogue, records);
    std::printf("%d files (%s), catalogue of %d records\n", files, withMp3 ? "half WAV, half MP3" : "WAV", records);

    QStringList names = QDir(music).entryList(QDir::Files);
    auto readHeaders = [&] {
        for (const QString& name : names)
            if (!Read_Song_File(music + '/' + name, 2024).failure.isEmpty())
                qFatal("cannot read %s", qPrintable(name));
    };
    readHeaders();  // into the page cache
    QElapsedTimer timer;
    timer.start();
    readHeaders();
    const double readMs = timer.nsecsElapsed() / 1e6;

    FolderAdd add(music, false, catalogue, 2024);
    timer.start();
    add.Start();
    while (add.Next_Batch()) {
    }
    const double addMs = timer.nsecsElapsed() / 1e6;
    if (add.Added() != files)
        qFatal("added %d of %d: %s", add.Added(), files, qPrintable(add.Summary()));

    // The tool: the same look-up of the folder's names and the same inserts,
    // in batches of the same size, into a fresh copy of the catalogue.
    const QString copy = home.filePath("copy.mdb");
    Fill_Catalogue(copy, records);
    QString script = "SELECT count(*) FROM Main WHERE PathFilename >= '" + music + "/' AND PathFilename < '" +
                     music + "0';\n";
    for (int i = 0; i < files; ++i) {
        if (i % FolderAdd::Batch_Size == 0)
            script += "BEGIN IMMEDIATE;\n";
        script += QString("INSERT INTO Main (Title, Artist, Year, Comments, ArtistType, Tempo, SongEnd, MFGO, Race, "
                          "Duration, IntroTime, Ovlaptime, PlayTime, PathFilename, SongKey) VALUES ('Song %1', '', "
                          "2024, '', '', 'M-M', 'Fade', 'Group', 'White', 1.0, 8.3, 12.5, -11.5, '%2/Song %1.wav', '');\n")
                      .arg(i)
                      .arg(music);
        if (i % FolderAdd::Batch_Size == FolderAdd::Batch_Size - 1 || i == files - 1)
            script += "COMMIT;\n";
    }
    std::vector<double> starts;
    for (int i = 0; i < 5; ++i)
        starts.push_back(Tool_Wall_Ms(copy, "SELECT 1;"));
    const double toolMs = std::max(0.0, Tool_Wall_Ms(copy, script) - Median(starts));

    std::printf("Plain header reads (TagLib)        %8.0f ms  %7.0f files/s\n", readMs, files / readMs * 1000);
    std::printf("sqlite3 tool: look-up and inserts  %8.0f ms  %7.0f records/s\n", toolMs, files / toolMs * 1000);
    std::printf("Folder add (list, read, store)     %8.0f ms  %7.0f files/s   %.2f x the header reads, "
                "%.2f x reads + tool\n",
                addMs, files / addMs * 1000, addMs / readMs, addMs / (readMs + toolMs));
    return 0;
}
