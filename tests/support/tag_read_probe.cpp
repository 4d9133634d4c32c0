// Reads one song's length and tags as the folder add and Transfer Info do, in
// a process of its own so that the memory measured is this read's alone, and
// prints three lines: "<seconds> <peak memory grown, KB>", why the song is not
// added (empty when it is), and the artist its tags give.
// With --unguarded, TagLib reads it as it did before the tags had bounds.
//
// The peak is the kernel's VmHWM of this process: ru_maxrss would carry the
// peak of the process that started it across the exec.

#include "tag_editor/folder_add.h"
#include "tag_editor/song_tags.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tfilestream.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int Year = 2026;

long long Status_Kb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line; !(line = status.readLine()).isEmpty();)
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ').front().toLongLong();
    return 0;
}

SongFile Unguarded_Read(const QString& file)
{
    TagLib::FileStream stream(QFile::encodeName(file).constData(), true);
    const TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Fast);
    if (!stream.isOpen() || ref.isNull() || !ref.audioProperties())
        return {0, QStringLiteral("it is not a sound file that can be read"), {}};
    return {ref.audioProperties()->lengthInMilliseconds() / 1000.0, {}, Song_Tags(*ref.file(), Year)};
}

}  // namespace

int main(int argc, char** argv)
{
    const bool unguarded = argc == 3 && std::strcmp(argv[1], "--unguarded") == 0;
    if (argc != 2 && !unguarded) {
        std::fprintf(stderr, "usage: tag_read_probe [--unguarded] FILE\n");
        return 2;
    }
    const QString file = QFile::decodeName(argv[argc - 1]);
    const long long before = Status_Kb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    SongFile read;
    try {
        if (unguarded) {
            read = Unguarded_Read(file);
        } else {
            read = Read_Song_File(file, Year);
            read.tags.artist = Read_Song_Tags(file, Year).artist;
        }
    } catch (const std::bad_alloc&) {
        read.failure = QStringLiteral("out of memory: the program would have ended");
    }
    std::printf("%.3f %lld\n%s\n%s\n", timer.nsecsElapsed() / 1e9, Status_Kb("VmHWM") - before,
                read.failure.toUtf8().constData(), read.tags.artist.toUtf8().constData());
    return 0;
}
