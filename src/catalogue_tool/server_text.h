#pragma once

#include "store/main_record.h"

#include <QString>

#include <optional>

// Why a server cannot hold a record's text as it is: the first field whose
// bytes are not UTF-8 or hold a NUL (a file may hold either, from an old
// list), said as "bytes that are not UTF-8 in its Title".
std::optional<QString> Text_A_Server_Refuses(const Record& record);

// The record with such text made fit: undecodable bytes read as
// Windows-1252, as the old machines that such lists come from showed them,
// and NUL characters left out.
void Convert_Text_For_Server(Record& record);

// The record's title as it may be shown, whatever its bytes.
QString Shown_Title(const Record& record);
