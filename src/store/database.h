#pragma once

#include <QString>
#include <memory>

#include "store/recordset.h"

class DbConnection;

// An open catalogue file. Record sets opened from it share its connection and
// keep it open while they live, so the Database may be dropped before them.
class Database {
public:
    explicit Database(std::shared_ptr<DbConnection> connection);

    // A record set over the whole table, ordered by (Title, ID), with the
    // first record current. `tableName` is matched without regard to case and
    // must name table Main; anything else throws DbError TableNotFound.
    std::unique_ptr<Recordset> OpenRecordset(const QString& tableName);

    QString FileName() const;
    // For work beyond record sets, such as many records in one transaction.
    DbConnection& Connection() const { return *connection_; }

private:
    std::shared_ptr<DbConnection> connection_;
};
