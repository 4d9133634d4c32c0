/*
 * Keeps song summaries in a folder, one file per song identity, each laid out little-endian as a
 * header (magic, version, the identity's four numbers, the step count), then the peak, loudness
 * and high codes, then a 64-bit FNV-1a checksum of all bytes before it. Find reads the entry named
 * after an identity and rejects it if its header, identity, length or checksum disagree, removing
 * it. A found entry has its modification time set to now, and that time is what marks its last
 * use. Store writes the whole entry through QSaveFile and then trims the folder, dropping the
 * entries used longest ago.
 */
#include "song_shape/summary_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr char Magic[4] = {'B', 'S', 'S', 'C'};
// 2: the highs' codes after the loudness codes.
constexpr quint32 Version = 2;
// Magic, version, the identity's four numbers, the step count.
constexpr qsizetype Header_Bytes = 4 + 4 + 4 * 8 + 8;
constexpr qsizetype Checksum_Bytes = 8;

// FNV-1a, 64-bit: each byte is XORed into the hash, which is then multiplied by the prime.
quint64 Fnv1a(QByteArrayView bytes)
{
    quint64 hash = 14695981039346656037ull;
    for (char byte : bytes) {
        hash ^= quint8(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

template <typename T>
void Put(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

template <typename T>
T Take(const QByteArray& in, qsizetype at)
{
    return qFromLittleEndian<T>(in.constData() + at);
}

QByteArray Entry_Bytes(const FileIdentity& file, const SongSummary& summary)
{
    QByteArray out;
    // For 100 steps this is 48 + 300 + 8 = 356 bytes.
    out.reserve(Header_Bytes + 3 * qsizetype(summary.Steps()) + Checksum_Bytes);
    out.append(Magic, sizeof Magic);
    Put<quint32>(out, Version);
    Put<quint64>(out, file.device);
    Put<quint64>(out, file.inode);
    Put<qint64>(out, file.size);
    Put<qint64>(out, file.modifiedNs);
    Put<quint64>(out, summary.Steps());
    out.append(reinterpret_cast<const char*>(summary.Peak_Codes().data()), qsizetype(summary.Steps()));
    out.append(reinterpret_cast<const char*>(summary.Loudness_Codes().data()), qsizetype(summary.Steps()));
    out.append(reinterpret_cast<const char*>(summary.High_Codes().data()), qsizetype(summary.Steps()));
    // The checksum covers everything from the magic through the last code.
    Put<quint64>(out, Fnv1a(out));
    return out;
}

std::optional<SongSummary> Entry_Summary(const FileIdentity& file, const QByteArray& in)
{
    // These checks come before any Take, so every fixed offset read afterwards lies inside the
    // bytes.
    if (in.size() < Header_Bytes + Checksum_Bytes || !in.startsWith(QByteArrayView(Magic, sizeof Magic))
        || Take<quint32>(in, 4) != Version)
        return std::nullopt;
    const FileIdentity stored{Take<quint64>(in, 8), Take<quint64>(in, 16), Take<qint64>(in, 24), Take<qint64>(in, 32)};
    const quint64 steps = Take<quint64>(in, 40);
    const qsizetype body = in.size() - Header_Bytes - Checksum_Bytes;
    // The step count must match the body exactly: a 356-byte entry has a body of 300 bytes, which
    // is 100 steps. The stored identity must also equal the identity asked for.
    if (stored != file || steps != quint64(body) / 3 || body % 3 != 0
        || Take<quint64>(in, in.size() - Checksum_Bytes) != Fnv1a(QByteArrayView(in).first(in.size() - Checksum_Bytes)))
        return std::nullopt;
    const auto* codes = reinterpret_cast<const std::uint8_t*>(in.constData() + Header_Bytes);
    // The body holds three consecutive runs of `steps` bytes each.
    return SongSummary::From_Codes({codes, codes + steps}, {codes + steps, codes + 2 * steps},
                                   {codes + 2 * steps, codes + 3 * steps});
}

}  // namespace

std::optional<FileIdentity> Identity_Of(const QString& fileName)
{
    struct stat status;
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        return std::nullopt;
    // The modification time as a single count of nanoseconds: seconds × 10⁹ plus the nanosecond
    // part.
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                        qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

SummaryCache::SummaryCache(QString folder, qint64 byteBound) : folder_(std::move(folder)), byteBound_(byteBound) {}

QString SummaryCache::Entry_Name(const FileIdentity& file) const
{
    // Each of the four numbers is written in hexadecimal, so equal identities always name the same
    // file.
    return QString("%1/%2-%3-%4-%5.shape")
        .arg(folder_)
        .arg(file.device, 0, 16)
        .arg(file.inode, 0, 16)
        .arg(quint64(file.size), 0, 16)
        .arg(quint64(file.modifiedNs), 0, 16);
}

std::optional<SongSummary> SummaryCache::Find(const FileIdentity& file)
{
    const QString name = Entry_Name(file);
    QFile entry(name);
    if (!entry.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = entry.readAll();
    entry.close();
    auto summary = Entry_Summary(file, bytes);
    if (!summary) {
        // The entry is removed so that the next Store writes a sound one.
        QFile::remove(name);
        return std::nullopt;
    }
    // The entry's modification time is its last use, for the bound.
    const timespec now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ::utimensat(AT_FDCWD, QFile::encodeName(name).constData(), now, 0);
    return summary;
}

bool SummaryCache::Store(const FileIdentity& file, const SongSummary& summary)
{
    if (!QDir().mkpath(folder_))
        return false;
    QSaveFile entry(Entry_Name(file));
    if (!entry.open(QIODevice::WriteOnly))
        return false;
    entry.write(Entry_Bytes(file, summary));
    // If any write failed, commit returns false and the old entry, if any, stays as it was.
    if (!entry.commit())
        return false;
    // Trimming runs after the commit, so the new entry counts in the folder's total.
    Keep_Within_Bound(entry.fileName());
    return true;
}

void SummaryCache::Keep_Within_Bound(const QString& kept)
{
    // Each entry's time read once: QDir's own sort by time reads it again and
    // again, which takes long in a folder of thousands.
    struct Entry {
        qint64 usedMs;
        qint64 bytes;
        QString path;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    for (const QFileInfo& info : QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        entries.push_back({info.lastModified().toMSecsSinceEpoch(), info.size(), info.filePath()});
        total += info.size();
    }
    if (total <= byteBound_)
        return;
    // Newest first; the entry just stored stays even when it alone is over the bound.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.usedMs > b.usedMs; });
    const QString keptName = QFileInfo(kept).fileName();
    qint64 bytes = QFileInfo(kept).size();
    // Entries are walked from newest to oldest, adding each size to the kept entry's size. Once
    // the sum passes the bound, that entry and every older one are removed. With a bound of 1000,
    // a kept entry of 400 and others of 300, 200 and 500, the sums are 700, 900 and 1400, so only
    // the last entry goes.
    for (const Entry& entry : entries) {
        // The kept entry's size was already counted before the loop.
        if (QFileInfo(entry.path).fileName() == keptName)
            continue;
        bytes += entry.bytes;
        if (bytes > byteBound_)
            QFile::remove(entry.path);
    }
}
