#pragma once

#include <QString>

// The catalogue, musiclist.mdb: the one beside the program when there is one
// (the build folder, a copy carried on a stick), else the one in the user's
// data folder. Tests point the folder elsewhere; an empty folder returns to
// that rule.
QString Catalogue_File_Name();
void Set_Catalogue_Folder(const QString& folder);

// The catalogue the program opens: the `catalogue=` line of the settings
// file, a database server's connection string or a file's path; without one,
// Catalogue_File_Name().
QString Catalogue_Name();
// brindle.conf in the user's config folder: lines of key=value, # comments.
QString Settings_File_Name();

// The rule for a program that lies in `programFolder`.
QString Catalogue_File_For(const QString& programFolder);

// Before `fileName` is opened: when it is the data folder's catalogue and is
// not there yet, a copy of the installed empty catalogue is put there; an
// existing file is never replaced. Throws DbError naming the file when it
// cannot be placed.
void Place_Catalogue_File(const QString& fileName);
