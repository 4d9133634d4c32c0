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

    // IDs after `after` up to `through`; an end not set is open.
    struct Id_Range {
        std::optional<qint64> after;
        std::optional<qint64> through;
    };
    // Every record of `ids` in order of ID, through one statement, so from
    // one snapshot.
    virtual void Read(const Id_Range& ids, const std::function<void(const Record&)>& take) = 0;

    // What the catalogue held when the write began.
    struct Held {
        qint64 records = 0;
        std::optional<qint64> last_id;
    };
    // Begins the write transaction, first giving the catalogue its schema
    // when it has none; no one else writes until the commit.
    virtual Held Begin_Write() = 0;
    virtual void Write(const Record& record) = 0;
    // Gives the IDs that the records written took: no other record's ID
    // lies among them. A server's reply to the COMMIT lost or not come
    // within the limit throws DbError ReplyLost: the write may be stored.
    virtual Id_Range Commit() = 0;

    // The catalogue as it may be shown: a server's without any password.
    virtual QString Name() const = 0;

    // After a failed commit: the record the catalogue refused, counted from
    // 1 in the order written, where the catalogue tells it.
    virtual std::optional<qint64> Refused_Record() const { return std::nullopt; }
};

// Opens the catalogue `name` (see Is_Server_Catalogue) to be read, or to be
// written: a missing file is then made, and a server's empty database will
// take the schema. A server's connection string is refused as
// Check_Server_Catalogue refuses it; each of its requests waits at most
// `answerLimitMs` for the server.
std::unique_ptr<Main_Transfer> Open_Main_Transfer(const QString& name, bool reading, int answerLimitMs);
