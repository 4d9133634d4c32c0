#pragma once

#include <QString>

// Renames a file without ever replacing another: fails with EEXIST when `to`
// exists. Returns 0 when the file now has the new name, else the errno value.
int Rename_No_Replace(const QString& from, const QString& to);

// The same by a hard link and an unlink, for file systems without the
// no-replace flag; Rename_No_Replace falls back to it there.
int Rename_By_Link(const QString& from, const QString& to);
