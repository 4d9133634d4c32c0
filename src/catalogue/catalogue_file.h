#pragma once

#include <QString>

// The catalogue: musiclist.mdb in the program's own folder. Tests point the
// folder elsewhere; an empty folder returns to the program's own.
QString Catalogue_File_Name();
void Set_Catalogue_Folder(const QString& folder);
