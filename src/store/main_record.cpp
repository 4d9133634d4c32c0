/*
 * Helpers that turn Main's field names and numbers into text for SQL.
 */
#include "store/main_record.h"

#include <QLocale>

QByteArray Field_List()
{
    QByteArray list;
    // No comma goes before the first name.
    for (const char* name : Field_Names)
        list += QByteArray(list.isEmpty() ? "" : ", ") + name;
    return list;
}

QByteArray Shortest_Number_Text(double value)
{
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}
