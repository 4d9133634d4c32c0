#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// True for names the file list shows: "*.mp*" or "*.wav*", without regard to case.
// Takes the name's bytes as the file system gives them.
bool Matches_Sound_Pattern(const char* name);

// The sound files of a folder, sorted without regard to case. Returns false,
// leaving `names` alone, when the folder cannot be read.
bool List_Sound_Files(const QString& folder, QStringList& names);

// The subfolders of a folder, sorted the same way; false when unreadable.
bool List_Subfolders(const QString& folder, QStringList& names);

// One read of a folder: its sound files and its subfolders, each sorted the
// same way; `link` marks a name that is a symbolic link.
struct FolderEntries {
    struct Name {
        QString name;
        bool link = false;
    };
    QList<Name> files;
    QList<Name> subfolders;
};
bool List_Folder(const QString& folder, FolderEntries& entries);

// A folder's names as read away from the window; `read` false when it can't be.
struct FolderNames {
    bool read = false;
    QStringList names;
};
