#pragma once

#include "tag_editor/marked_name.h"

#include <QString>

// A mark as it goes into a file name: a clock text of a minute or more
// ("1:05.3") is written as its seconds ("65.3"); anything else as it stands.
QString Mark_For_Name(const QString& markText);

// The end mark as it goes into a file name. Only four characters of it are
// read back, so a longer number is written as its whole seconds, rounded to
// the nearest ("1:45.3" -> "105", "99.96" -> "100"); what still does not fit
// (10,000 s and more) stays as it is, for the rename to refuse.
QString End_Mark_For_Name(const QString& markText);

// True when the own name holds nothing but a title and marks of the layout, so
// that reading and composing it again loses no part of it.
bool Is_Layout_Name(const QString& fullName);

// Reads a freshly opened file's name as a rename will write it back. A mark
// is kept only where a number follows its sign in a name of the layout; for a
// name outside it the marks are empty and the title is the whole own name
// without its extension, so that nothing shown passes for a mark or a title.
void Read_Song_Name(const QString& fullName, MarkedName& name);

// True when `fullName` reads back to exactly the parts written, marks compared
// by value.
bool Reads_Back(const QString& fullName, const MarkedName& written);

// Why the file `currentFullName` must not be renamed to the composed `written`
// name, in the operator's words with what to do; empty when it may.
// `titleTyped` tells that the title came from the box.
QString Rename_Refusal(const QString& currentFullName, const MarkedName& written, bool titleTyped);

// Why the file system refused the rename (an errno value), in the operator's
// words with what to do.
QString Rename_Failure_Text(int error, const QString& newFullName);
