#pragma once

#include <QString>
#include <QStringList>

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

// What a settings file says. Keys are read without regard to case; the first
// catalogue line counts. A catalogue file's relative path is taken from the
// settings file's folder. `problems` names each line that is read no further
// ("line 3: ..."): not key=value, an unknown key, a second catalogue line;
// it quotes no value, so never a password. A missing file says nothing.
struct Settings {
    QString catalogue;  // empty when the file names none
    QStringList problems;
};
Settings Read_Settings(const QString& settingsFile);

// The settings file's problems not yet told in this run, as one message to
// show; empty when there are none. Each problem is told once.
QString Untold_Settings_Problems();

// The rule for a program that lies in `programFolder`.
QString Catalogue_File_For(const QString& programFolder);

// Before `fileName` is opened: when it is the data folder's catalogue and is
// not there yet, a copy of the installed empty catalogue is put there; an
// existing file is never replaced. Throws DbError naming the file when it
// cannot be placed.
void Place_Catalogue_File(const QString& fileName);

