#pragma once

#include <QString>

// Renames a file without ever replacing another: fails when `to` exists.
// Returns why it failed, or an empty text when the file now has the new name.
QString Rename_No_Replace(const QString& from, const QString& to);
