/*
 * Builds tag data that strains a tag reader: ID3v2.4 tags and frames with syncsafe sizes, an APEv2
 * tag with its footer, a WAV file with one extra chunk, and a zlib-compressed text payload made in
 * 64 KiB pieces. Make_Hostile_Song picks one of five shapes and scales its size by `percent`,
 * never below one unit. It joins the result with the given sound bytes and writes the file.
 * Hostile_Name gives each shape its file name.
 */
#include "support/hostile_tags.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <array>

namespace {

constexpr qint64 Megabyte = 1024 * 1024;

qint64 Part(qint64 full, int percent)
{
    // For example, 100 MB at 1% gives 1048576 bytes; at 0% the result is still 1.
    return std::max<qint64>(1, full * percent / 100);
}

QByteArray Syncsafe(quint32 n)
{
    QByteArray bytes(4, '\0');
    // Seven bits go in each byte, most significant byte first, with the top bit always clear. For
    // example, 200 gives 00 00 01 48. Bits above 28 are lost.
    for (int i = 3; i >= 0; --i, n >>= 7)
        bytes[i] = char(n & 0x7f);
    return bytes;
}

QByteArray Little_Endian(quint32 n)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(n, bytes.data());
    return bytes;
}

QByteArray Text_Payload(qint64 bytes, char letter)
{
    // In ID3v2.4 the leading encoding byte 3 means UTF-8.
    return '\x03' + QByteArray(bytes, letter);
}

QByteArray Ape_Tag(const QByteArray& key, const QByteArray& value)
{
    // An item is the value length, flags 0, the key ending in NUL, then the value. The footer is
    // "APETAGEX", version 2000, the tag size (items plus the 32-byte footer), item count 1, flags
    // 0 and 8 reserved zero bytes.
    const QByteArray item = Little_Endian(quint32(value.size())) + Little_Endian(0) + key + '\0' + value;
    return item + "APETAGEX" + Little_Endian(2000) + Little_Endian(quint32(item.size() + 32)) +
           Little_Endian(1) + Little_Endian(0) + QByteArray(8, '\0');
}

QByteArray Many_Txxx(int frames)
{
    QByteArray all;
    for (int i = 0; i < frames; ++i)
        all += Id3v24_Frame("TXXX", "\x03k" + QByteArray::number(i) + '\0' + 'v');
    return Id3v24_Tag(all);
}

// A WAV file with one more chunk, its RIFF size grown to match.
QByteArray With_Chunk(QByteArray wav, const char* id, const QByteArray& data)
{
    wav += QByteArray(id, 4) + Little_Endian(quint32(data.size())) + data;
    // A chunk of odd length gets one pad byte, which its own size leaves out but the RIFF size
    // counts.
    if (data.size() % 2)
        wav += '\0';
    // The RIFF size at offset 4 is the whole file size minus the 8 bytes of "RIFF" and the size
    // itself.
    qToLittleEndian(quint32(wav.size() - 8), wav.data() + 4);
    return wav;
}

}  // namespace

QByteArray Id3v24_Frame(const char* id, const QByteArray& payload, char formatFlags)
{
    // The frame header is the ID, the syncsafe payload size, status flags 0 and then the format
    // flags.
    return QByteArray(id, 4) + Syncsafe(quint32(payload.size())) + '\0' + formatFlags + payload;
}

QByteArray Id3v24_Tag(const QByteArray& frames)
{
    // The tag header is "ID3", version 4.0, flags 0 and the syncsafe size of the frames, not
    // counting this 10-byte header.
    return QByteArray("ID3\x04\0\0", 6) + Syncsafe(quint32(frames.size())) + frames;
}

QByteArray Compressed_Text_Payload(qint64 textBytes, char letter)
{
    // This is the data length indicator: the uncompressed size of the text plus its encoding byte,
    // placed before the compressed stream.
    QByteArray out = Syncsafe(quint32(textBytes + 1));
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::array<Bytef, 64 * 1024> in;
    in.fill(Bytef(letter));
    std::array<Bytef, 64 * 1024> chunk;
    const auto Squeeze = [&](const Bytef* data, qint64 size, int flush) {
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = uInt(size);
        // Repeats while deflate fills a whole chunk, since more output may still be waiting; with
        // Z_FINISH this drains the end of the stream.
        do {
            stream.next_out = chunk.data();
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(chunk.data()), qsizetype(chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    const Bytef encoding = 3;
    Squeeze(&encoding, 1, Z_NO_FLUSH);
    // Feeds `textBytes` letters in 64 KiB pieces, the last one shorter, so the whole text is never
    // held in memory.
    for (qint64 left = textBytes; left > 0; left -= qint64(in.size()))
        Squeeze(in.data(), std::min<qint64>(left, qint64(in.size())), Z_NO_FLUSH);
    Squeeze(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

QString Hostile_Name(HostileTag kind)
{
    switch (kind) {
    case HostileTag::InflatingFrame:
        return QStringLiteral("Inflating frame.mp3");
    case HostileTag::HugeTextFrame:
        return QStringLiteral("Huge text frame.mp3");
    case HostileTag::HugeApeItem:
        return QStringLiteral("Huge APE item.mp3");
    case HostileTag::ManyTxxx:
        return QStringLiteral("Many TXXX frames.mp3");
    case HostileTag::HugeWavChunk:
        return QStringLiteral("Huge ID3 chunk.wav");
    }
    return {};
}

bool Make_Hostile_Song(const QString& path, HostileTag kind, int percent, const QByteArray& sound)
{
    QByteArray bytes;
    switch (kind) {
    // The uncompressed size is 268435454 letters plus the encoding byte, which gives 268435455,
    // the syncsafe maximum. Format flags 0x09 mark the frame as compressed (0x08) and as having a
    // data length indicator (0x01).
    case HostileTag::InflatingFrame:
        // The largest length a syncsafe number can give.
        bytes = Id3v24_Tag(Id3v24_Frame("TPE1", Compressed_Text_Payload(Part(256 * Megabyte - 2, percent), 'a'),
                                        '\x09')) + sound;
        break;
    case HostileTag::HugeTextFrame:
        bytes = Id3v24_Tag(Id3v24_Frame("TPE1", Text_Payload(Part(100 * Megabyte, percent), 'a'))) + sound;
        break;
    case HostileTag::HugeApeItem:
        // The APE tag goes after the sound, since its footer is found from the end of the file.
        bytes = sound + Ape_Tag("Artist", QByteArray(Part(100 * Megabyte, percent), 'a'));
        break;
    case HostileTag::ManyTxxx:
        // At 100% this makes a million TXXX frames.
        bytes = Many_Txxx(int(Part(1'000'000, percent))) + sound;
        break;
    case HostileTag::HugeWavChunk:
        // The ID3 tag is carried inside the WAV file, in a chunk named "id3 ".
        bytes = With_Chunk(sound, "id3 ",
                           Id3v24_Tag(Id3v24_Frame("TPE1", Text_Payload(Part(100 * Megabyte, percent), 'a'))));
        break;
    }
    QFile file(path);
    // Succeeds only if the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
