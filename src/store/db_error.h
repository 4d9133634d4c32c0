#pragma once

#include <QString>

// What every failing catalogue engine operation throws. `message` says in
// plain words what is wrong and names the catalogue file where one is involved.
// `number` is one of DbErrorNumber below, or SQLite's primary result code
// (below 256) for a failure that SQLite itself reports (e.g. 5 busy, 13 full).
// A server's failure that none of them names is Unexplained.
struct DbError {
    int number;
    QString message;
};

// The engine's own error numbers (those of the classic data engine, so a
// data control's DataErr means the same thing it always did).
enum DbErrorNumber : int {
    UpdateWithoutAddNew = 3020,  // Update with nothing pending
    NoCurrentRecord = 3021,      // no record is current (BOF, EOF, empty set)
    FileNotFound = 3024,         // the catalogue file does not exist
    InvalidCatalogueName = 3044, // a server's connection string that cannot be read
    WrongPassword = 3029,        // the catalogue server refused the login
    CatalogueLocked = 3045,      // another program holds the file locked
    CatalogueReadOnly = 3051,    // the file (or its folder) cannot be written
    TableNotFound = 3078,        // no table Main, or a record source naming another
    ServerUnreachable = 3151,    // the catalogue server cannot be reached
    ReplyLost = 3157,            // the server's reply to a change was lost: it may have been stored
    InvalidBookmark = 3159,      // no record with that bookmark
    RecordDeleted = 3167,        // the current record is deleted
    RecordChanged = 3197,        // another program changed the record since it was read
    FieldNotFound = 3265,        // no field of that name
    NotACatalogue = 3343,        // the file is not an SQLite database
    NotOpen = 3420,              // the data control has no open record set
    IndexNotFound = 3800,        // no index of that name on table Main
    Unexplained = 3146,          // the server failed for a reason of its own
};
