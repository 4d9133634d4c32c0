#pragma once

#include <QList>
#include <QString>

#include <optional>

// The times a song's new marks give, as texts in the form the transfer writes
// them into the boxes; stored as Update would store those boxes.
struct FollowedTimes {
    QString introTime;
    QString ovlapTime;
    std::optional<QString> playTime;  // none when the song's length is unknown
};

// A sound file renamed from `oldFile` to `newFile`; `times` when its marks
// changed.
struct RenamedFile {
    QString oldFile;
    QString newFile;
    std::optional<FollowedTimes> times;
};

struct FollowResult {
    QList<qint64> followed;  // bookmarks of the records that now name the new file
    // Why the catalogue (still or maybe) names the old file; empty when it
    // does not, or when there is no catalogue file.
    QString failure;
};

// Every record of the catalogue (a file, or a database server's connection
// string) whose PathFilename is the old full name
// gets the new one (and the new times), in one transaction on a connection of
// its own. A missing catalogue file is left alone; nothing here is ever shown.
FollowResult Follow_Rename(const QString& catalogueFile, const RenamedFile& rename);
