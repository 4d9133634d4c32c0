#pragma once

#include <QString>

#include <optional>

// What "Transfer Info" writes into a new catalogue record.
struct TransferValues {
    QString introTime;
    QString ovlapTime;
    QString duration;
    QString playTime;
    QString pathFileName;
    std::optional<QString> title;  // none when no file is open
};

// `songFile` is the full name of the song the transfer describes. Marks are
// clock texts; "1:05.3" counts as 65.3 seconds.
TransferValues Transfer_Values(const QString& introMark, const QString& endMark,
                               std::optional<double> songDuration, const QString& songFile);
