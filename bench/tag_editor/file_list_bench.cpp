// Prints what following a folder costs: one refresh of the file list after
// another program added a file, beside the plain listing of the folder.
#include "tag_editor/file_list.h"
#include "tag_editor/sound_files.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Runs = 15;

// Calls prepare outside the clock, then times measured, Runs times over; sorts the times and
// returns the middle one in milliseconds.
double Median_Ms(const std::function<void()>& prepare, const std::function<void()>& measured)
{
    std::vector<double> runs;
    for (int i = 0; i < Runs; ++i) {
        prepare();
        QElapsedTimer clock;
        clock.start();
        measured();
        runs.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    // With Runs = 15, size / 2 = 7 picks the eighth of the fifteen sorted times, the median.
    return runs[runs.size() / 2];
}

void Fill_Folder(const QString& path, int files)
{
    QDir().mkpath(path);
    // Each file is made empty: opening it for writing creates it, and the temporary QFile closes
    // it at once.
    for (int i = 0; i < files; ++i)
        QFile(QString("%1/Song number %2`12.3~4.5.mp3").arg(path).arg(i)).open(QIODevice::WriteOnly);
}

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller chose a platform, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;

    std::printf("one refresh of the file list, median of %d (platform %s)\n", Runs,
                qPrintable(QGuiApplication::platformName()));
    std::printf("  files    listing (ms)   refresh, one file added (ms)   ratio   refresh, no change (ms)   ratio\n");
    for (int files : {1000, 20000}) {
        const QString folder = scratch.filePath(QString::number(files));
        Fill_Folder(folder, files);
        FileList list;
        // A shown window with the middle file selected and the list scrolled a third down, so each
        // refresh starts from a selection and a scroll position.
        list.resize(433, 119);
        list.show();
        list.setPath(folder);
        list.select(QString("Song number %1`12.3~4.5.mp3").arg(files / 2));
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 3);

        QStringList names;
        const double listing = Median_Ms([] {}, [&] { List_Sound_Files(folder, names); });
        const QString added = folder + "/Added.mp3";
        const double changed = Median_Ms(
            [&] {
                // Alternates between creating and removing Added.mp3, so every measured refresh
                // sees the folder one file different: half after an addition, half after a
                // removal.
                if (QFile::exists(added))
                    QFile::remove(added);
                else
                    QFile(added).open(QIODevice::WriteOnly);
            },
            [&] {
                list.Refresh();
                // Inside the clock, so the events posted by the refresh count too.
                QCoreApplication::processEvents();
            });
        // Nothing changed since the last refresh.
        const double unchanged = Median_Ms([] {}, [&] { list.Refresh(); });
        std::printf("  %5d   %12.2f   %28.2f   %5.2f   %23.2f   %5.2f\n", files, listing, changed,
                    changed / listing, unchanged, unchanged / listing);
    }
    return 0;
}
