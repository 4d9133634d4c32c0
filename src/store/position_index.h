#pragma once

#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "store/db_connection.h"

// Exact places in the (Title, ID) order of table Main at any size. Every
// `spacing`-th key is kept with the number of keys before it, so a place costs
// a count of about `spacing` index entries at most. Built by one pass over the
// index when first asked; kept right through the owner's own writes, which it
// is told of, and dropped when anything else changed the catalogue. Keys
// compare as the engine's index orders them.
class PositionIndex {
public:
    PositionIndex(std::shared_ptr<DbConnection> connection, long long spacing);

    // The number of keys in the table before `key` (which need not be there).
    long long Position(const RecordKey& key);
    // An own write just made on the connection: it removed and/or added a key.
    // `before` is the connection's stamp taken just before it.
    void Own_Write(const ChangeStamp& before, const std::optional<RecordKey>& removed,
                   const std::optional<RecordKey>& added);

private:
    struct Checkpoint {
        RecordKey key;
        long long before;  // keys in the table less than this one
    };

    void Build();
    bool Less(const RecordKey& a, const RecordKey& b) const;
    std::vector<Checkpoint>::iterator First_After(const RecordKey& key);

    std::shared_ptr<DbConnection> connection_;
    long long spacing_;
    std::vector<Checkpoint> checkpoints_;
    std::optional<ChangeStamp> builtAt_;  // the file's stamp the checkpoints hold for
};
