#include "catalogue/catalogue_file.h"

#include <QCoreApplication>

namespace {
QString folderOverride;
}

QString Catalogue_File_Name()
{
    const QString folder =
        folderOverride.isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride;
    return folder + "/musiclist.mdb";
}

void Set_Catalogue_Folder(const QString& folder)
{
    folderOverride = folder;
}
