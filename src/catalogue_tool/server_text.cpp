/*
 * Checks and repairs the text fields of a record for a server, using Text_Value to tell whether
 * the bytes decode as a string. Text_A_Server_Refuses stops at the first faulty field, while
 * Convert_Text_For_Server repairs every field.
 */
#include "catalogue_tool/server_text.h"

#include "store/stored_text.h"

std::optional<QString> Text_A_Server_Refuses(const Record& record)
{
    for (int field = 0; field < int(record.size()); ++field) {
        const Field& value = record[field];
        if (value.kind != Field::Text)
            continue;
        // The decode check comes first, so a field with both faults reports its bytes.
        if (Text_Value(value.text).typeId() != QMetaType::QString)
            return QStringLiteral("bytes that are not UTF-8 in its %1").arg(Field_Names[field]);
        if (value.text.contains('\0'))
            return QStringLiteral("a NUL character in its %1").arg(Field_Names[field]);
    }
    return std::nullopt;
}

void Convert_Text_For_Server(Record& record)
{
    for (Field& value : record) {
        if (value.kind != Field::Text)
            continue;
        // NULs are removed first, so the decode check and any re-encoding see the text without
        // them.
        value.text.replace(QByteArrayView("\0", 1), QByteArrayView());
        if (const QVariant text = Text_Value(value.text); text.typeId() != QMetaType::QString)
            value.text = Shown_Value(text).toString().toUtf8();
    }
}

QString Shown_Title(const Record& record)
{
    return Shown_Value(Text_Value(record[0].text)).toString();
}
