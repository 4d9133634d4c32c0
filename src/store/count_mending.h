#pragma once

class DbConnection;

// The counters that triggers keep (MainCount, MainMissing) and the file's
// index of title pieces, checked against the records and made right again.
// SQL that fires no trigger leaves them wrong: a server's TRUNCATE in an
// older catalogue, a restore or a replica with triggers off, SQLite's
// REPLACE, which deletes the record it replaces without its triggers. A
// catalogue that can't be written now (read-only, locked) goes on as it is.
// Done at the program's first open of each catalogue only.
void Mend_Counts(DbConnection& connection);
