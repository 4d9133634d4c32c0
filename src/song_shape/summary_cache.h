#pragma once

#include "song_shape/song_summary.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// What tells one version of a file from another: a rename keeps all four, a
// change of the content changes the size or the modification time.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// None when the file cannot be looked at.
std::optional<FileIdentity> Identity_Of(const QString& fileName);

// Songs' summaries kept in a folder, one file each, named after the song's
// identity, so a renamed song finds its summary again and a changed one never
// gets the old summary. The folder keeps under `byteBound` bytes by dropping
// the entries used longest ago.
class SummaryCache {
public:
    SummaryCache(QString folder, qint64 byteBound);

    // A found entry counts as used now. A damaged entry is removed.
    std::optional<SongSummary> Find(const FileIdentity& file);
    // False when the entry could not be written. An entry is whole or absent,
    // even when the program dies while writing it.
    bool Store(const FileIdentity& file, const SongSummary& summary);

private:
    QString Entry_Name(const FileIdentity& file) const;
    void Keep_Within_Bound(const QString& kept);

    QString folder_;
    qint64 byteBound_;
};
