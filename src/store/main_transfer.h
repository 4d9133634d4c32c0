#pragma once

#include "store/main_record.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Table Main of a catalogue, a file or a server database, read and written
// whole, for copying a catalogue to another: every failure throws DbError
// whose message names the catalogue. A write not committed when the object
// goes is rolled back; a file made for it removed.
class Main_Transfer {
public:
    virtual ~Main_Transfer() = default;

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

    // The catalogue as it may be shown: a server's without any password.
    virtual QString Name() const = 0;
};

// Opens the catalogue `name` (see Is_Server_Catalogue) to be read, or to be
// written: a missing file is then made, and a server's empty database will
// take the schema. A server's connection string is refused as
// Check_Server_Catalogue refuses it.
std::unique_ptr<Main_Transfer> Open_Main_Transfer(const QString& name, bool reading);
