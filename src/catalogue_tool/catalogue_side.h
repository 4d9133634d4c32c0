#pragma once

#include "catalogue_tool/catalogue_record.h"

#include <functional>
#include <optional>

// One end of a copy: a catalogue file or a server database. A write not
// committed when the object goes is rolled back; a file made for it removed.
class Catalogue_Side {
public:
    virtual ~Catalogue_Side() = default;

    // Every record after ID `after` (all when none) in order of ID, through
    // one statement, so from one snapshot.
    virtual void Read(std::optional<qint64> after, const std::function<void(const Record&)>& take) = 0;

    // What the catalogue held when the write began.
    struct Held {
        qint64 records = 0;
        std::optional<qint64> last_id;
    };
    // Begins the write transaction, first giving the catalogue its schema
    // when it has none; no one else writes until the commit.
    virtual Held Begin_Write() = 0;
    virtual void Write(const Record& record) = 0;
    virtual void Commit() = 0;
};
