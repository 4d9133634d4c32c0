// Reads each song of the hostile tags' table once as TagLib read it before the
// tags had bounds, and once as the folder add and Transfer Info read it now,
// each read in a process of its own: its time and how far its peak memory
// grew. Argument 1: the table's size in percent of its full size (default 100:
// a 256 MB inflating frame, 100 MB frames and items, a million TXXX frames).
// The unbounded reads at full size take minutes and several GB.

#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "support/audio_fixtures.h"
#include "support/hostile_tags.h"
#include "support/tag_read_run.h"

namespace {

void Print(const char* when, const TagReadRun& run)
{
    if (!run.ran)
        std::printf("  %-7s the probe did not end normally\n", when);
    else
        std::printf("  %-7s %8.3f s %9.1f MB  %s\n", when, run.seconds, run.peakKb / 1024.0,
                    run.failure.isEmpty() ? "read" : run.failure.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    const int percent = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    QTemporaryDir home;
    const QString wav = home.filePath("tone.wav");
    const QByteArray wavBytes = Make_Wav(1.0);
    {
        QFile file(wav);
        file.open(QIODevice::WriteOnly);
        file.write(wavBytes);
    }
    const QString mp3 = home.filePath("tone.mp3");
    if (!Encode_Mp3(wav, mp3)) {
        std::fprintf(stderr, "lame is needed\n");
        return 1;
    }
    QFile mp3File(mp3);
    mp3File.open(QIODevice::ReadOnly);
    const QByteArray mp3Bytes = mp3File.readAll();

    std::printf("Hostile tags at %d%% of full size: read time and peak memory grown\n", percent);
    for (const HostileTag kind : All_Hostile_Tags) {
        const QString path = home.filePath(Hostile_Name(kind));
        if (!Make_Hostile_Song(path, kind, percent, kind == HostileTag::HugeWavChunk ? wavBytes : mp3Bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s (%.1f MB)\n", qPrintable(Hostile_Name(kind)), QFileInfo(path).size() / 1048576.0);
        Print("before", Run_Tag_Read(TAG_READ_PROBE, path, true));
        Print("after", Run_Tag_Read(TAG_READ_PROBE, path));
        QFile::remove(path);
    }
    return 0;
}
