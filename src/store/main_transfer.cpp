/*
 * Chooses the server or the file transfer from the catalogue's name.
 */
#include "store/main_transfer.h"

#include "store/file_main_transfer.h"
#include "store/server_main_transfer.h"

std::unique_ptr<Main_Transfer> Open_Main_Transfer(const QString& name, bool reading, int answerLimitMs)
{
    if (Is_Server_Catalogue(name))
        return std::make_unique<Server_Main_Transfer>(name, reading, answerLimitMs);
    // A missing file is made only when writing, never when reading.
    return std::make_unique<File_Main_Transfer>(name, !reading);
}
