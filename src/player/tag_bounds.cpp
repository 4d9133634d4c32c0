/*
 * Checks a file's tags against the TagBounds limits before TagLib is let near it, using only raw
 * reads. There are three walkers: one for an ID3v2 tag at offset 0, one for an APE tag at the end
 * (placed before a 128-byte ID3v1 tag if there is one), and one for the chunks of a RIFF/WAVE
 * file, whose ID3 chunks go back through the ID3v2 walker. Each walker reads headers and the sizes
 * they declare and charges every frame or item to a Budget of bytes, text bytes and entries.
 * Compressed ID3v2 frames are charged at their inflated size. A walker that finds no tag of its
 * kind answers true.
 */
#include "player/tag_bounds.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <array>

namespace {

using namespace TagBounds;

// Uses the low seven bits of each of four bytes, 28 bits in all; for example 00 00 02 01 gives 2
// << 7 | 1 = 257.
quint32 Syncsafe(const uchar* p)
{
    return quint32(p[0] & 0x7f) << 21 | quint32(p[1] & 0x7f) << 14 | quint32(p[2] & 0x7f) << 7 | (p[3] & 0x7f);
}

quint32 Big_Endian(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

quint32 Little_Endian(const uchar* p)
{
    return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

// The caller must make sure the bytes from `at` onward exist.
const uchar* Bytes(const QByteArray& data, qint64 at = 0)
{
    return reinterpret_cast<const uchar*>(data.constData()) + at;
}

QByteArray Read_At(QFile& file, qint64 at, qint64 size)
{
    // A negative offset or a failed seek gives an empty array, which every caller treats as a
    // header too short to be a tag. Near the end of the file the read can also return fewer bytes
    // than asked.
    if (at < 0 || !file.seek(at))
        return {};
    return file.read(size);
}

// What the tag holds so far, against the bounds.
struct Budget {
    qint64 bytes = 0;
    qint64 text = 0;
    int entries = 0;

    // The size is added before the check, so the entry that crosses a bound is the one refused;
    // for example the 2049th entry makes entries 2049, which is more than Entries.
    bool Take(qint64 size, bool isText)
    {
        bytes += size;
        text += isText ? size : 0;
        ++entries;
        return bytes <= Tag_Bytes && text <= Text_Bytes && entries <= Entries;
    }
    qint64 Left() const { return Tag_Bytes - bytes; }
};

// How far a zlib stream inflates, counted to no more than `limit` + 1 bytes.
qint64 Inflated_Size(const QByteArray& data, qint64 at, qint64 limit)
{
    // If initialisation fails, nothing is counted. The loop stops on any result other than Z_OK,
    // such as the stream's end, an error or no progress. It also stops once the total passes
    // limit, which is checked only between 64 KiB blocks.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return 0;
    stream.next_in = const_cast<Bytef*>(Bytes(data, at));
    stream.avail_in = uInt(data.size() - at);
    std::array<Bytef, 64 * 1024> out;
    qint64 total = 0;
    int result = Z_OK;
    while (result == Z_OK && total <= limit) {
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
        total += qint64(out.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    return total;
}

// Undoes the unsynchronisation of a whole ID3v2.2/2.3 tag ("FF 00" stands for "FF").
QByteArray Resynchronised(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        out += data[i];
        // FF 00 E0 becomes FF E0; an FF at the very end is kept as it is.
        if (uchar(data[i]) == 0xff && i + 1 < data.size() && data[i + 1] == 0)
            ++i;
    }
    return out;
}

// Pictures and other binary frames are held as they are; text is held
// several times over in wide strings and property maps.
bool Binary_Frame(const QByteArray& id)
{
    // Both the three-letter ID3v2.2 ids and the four-letter later ids are listed.
    static const QByteArrayList binary = {"APIC", "PIC", "GEOB", "GEO", "PRIV", "MCDI", "MCI"};
    return binary.contains(id);
}

bool Id3v2_Within(QFile& file, qint64 at)
{
    const QByteArray header = Read_At(file, at, 10);
    // No readable header or no "ID3" means there is no tag here. The syncsafe size excludes the
    // 10-byte header and is checked before anything more is read.
    if (header.size() < 10 || !header.startsWith("ID3"))
        return true;
    const int version = header[3];
    const uchar flags = uchar(header[5]);
    const quint32 size = Syncsafe(Bytes(header, 6));
    if (size > Tag_Bytes)
        return false;
    // The read goes on from just past the header, where Read_At left the file position.
    QByteArray tag = file.read(size);
    // Before v2.4, flag 0x80 means the whole tag is unsynchronised; it is undone before the frames
    // are walked.
    if (version < 4 && (flags & 0x80))
        tag = Resynchronised(tag);

    qint64 pos = 0;
    // Flag 0x40 marks an extended header. In v2.3 its size field leaves out its own 4 bytes, so 4
    // is added; in v2.4 the syncsafe size includes them.
    if (version >= 3 && (flags & 0x40) && tag.size() >= 4)
        pos = version == 3 ? 4 + Big_Endian(Bytes(tag)) : Syncsafe(Bytes(tag));
    // A v2.2 frame header is a 3-byte id and a 3-byte size; later versions use a 4-byte id, a
    // 4-byte size and 2 flag bytes.
    const int headerSize = version == 2 ? 6 : 10;
    Budget budget;
    // A zero byte where an id would start is padding, which ends the frames.
    while (pos + headerSize <= tag.size() && tag[pos] != 0) {
        const uchar* frame = Bytes(tag, pos);
        const qint64 frameSize = version == 2   ? (quint32(frame[3]) << 16 | quint32(frame[4]) << 8 | frame[5])
                                 : version == 3 ? Big_Endian(frame + 4)
                                                : Syncsafe(frame + 4);
        const QByteArray id = tag.mid(pos, version == 2 ? 3 : 4);
        // The compression bit sits in the second flag byte: 0x80 in v2.3 and 0x08 in v2.4.
        const bool compressed = (version == 3 && (frame[9] & 0x80)) || (version == 4 && (frame[9] & 0x08));
        pos += headerSize;
        // A frame that claims more than the rest of the tag ends the walk, and the frames counted
        // so far decide the answer.
        if (frameSize > tag.size() - pos)
            break;
        qint64 counted = frameSize;
        if (compressed) {
            // The stream starts after a data length, a group or an encryption
            // byte as the flags say; a lying length or flag must not let one
            // through, so each start is tried.
            const QByteArray data = tag.mid(pos, frameSize);
            for (const qint64 start : {0, 1, 4, 5, 6})
                if (start < data.size())
                    counted = std::max(counted, Inflated_Size(data, start, budget.Left()));
        }
        // Binary frames count towards Tag_Bytes and Entries but not towards Text_Bytes.
        if (!budget.Take(counted, !Binary_Frame(id)))
            return false;
        pos += frameSize;
    }
    return true;
}

bool Ape_Within(QFile& file)
{
    // An ID3v1 tag is the last 128 bytes and starts with "TAG"; the APE footer then sits just
    // before it.
    qint64 end = file.size();
    if (end >= 128 && Read_At(file, end - 128, 3) == "TAG")
        end -= 128;
    const QByteArray footer = Read_At(file, end - 32, 32);
    if (footer.size() < 32 || !footer.startsWith("APETAGEX"))
        return true;
    const quint32 size = Little_Endian(Bytes(footer, 12));  // the items and this footer
    const quint32 count = Little_Endian(Bytes(footer, 16));
    // The footer's totals are checked before any item is read.
    if (size > Tag_Bytes || count > quint32(Entries))
        return false;
    // A size of 32 or less holds the footer alone and no items.
    if (size <= 32)
        return true;
    const QByteArray items = Read_At(file, end - size, size - 32);
    Budget budget;
    qint64 pos = 0;
    // Each item is a 4-byte value size, 4-byte flags, a NUL-ended key and then the value. The walk
    // stops at the footer's count, at the end of the data or at a key with no terminator.
    for (quint32 i = 0; i < count && pos + 8 <= items.size(); ++i) {
        const quint32 valueSize = Little_Endian(Bytes(items, pos));
        const quint32 itemFlags = Little_Endian(Bytes(items, pos + 4));
        const qsizetype keyEnd = items.indexOf('\0', pos + 8);
        if (keyEnd < 0)
            break;
        pos = keyEnd + 1;
        // Flag bits 1 and 2 give the item's type, and type 1 is binary.
        const bool binary = ((itemFlags >> 1) & 3) == 1;
        if (!budget.Take(valueSize, !binary))
            return false;
        pos += valueSize;
    }
    return true;
}

// A WAV file keeps its ID3v2 tag and its text in chunks of their own.
bool Wav_Within(QFile& file)
{
    const QByteArray riff = Read_At(file, 0, 12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return true;
    qint64 pos = 12;
    // Running out of header bytes ends the walk as true, but finding one more chunk after Chunks
    // have been walked gives false.
    for (int chunks = 0;; ++chunks) {
        const QByteArray chunk = Read_At(file, pos, 8);
        if (chunk.size() < 8)
            return true;
        if (chunks >= Chunks)
            return false;
        const QByteArray id = chunk.left(4);
        const quint32 size = Little_Endian(Bytes(chunk, 4));
        if (id == "ID3 " || id == "id3 ") {
            // The chunk must hold the tag and its 10-byte header; the tag itself is read from the
            // chunk's data.
            if (size > Tag_Bytes + 10 || !Id3v2_Within(file, pos + 8))
                return false;
        } else if (id == "LIST" && size > Text_Bytes) {
            return false;
        }
        // Chunks are padded to an even size; a chunk of size 5 at pos puts the next one at pos +
        // 14.
        pos += 8 + size + (size & 1);
    }
}

}  // namespace

bool Tags_Within_Bounds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;  // TagLib finds it unreadable as well
    // The walks run in this order and stop at the first false. A file that is not RIFF/WAVE passes
    // Wav_Within after one 12-byte read.
    return Id3v2_Within(file, 0) && Ape_Within(file) && Wav_Within(file);
}

QString Tags_Too_Large_Reason()
{
    return QStringLiteral("its tags are too large to read");
}
