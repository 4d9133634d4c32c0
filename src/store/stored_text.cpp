#include "store/stored_text.h"

#include <QStringDecoder>

QVariant Text_Value(QByteArrayView bytes)
{
    // Stateless: a sequence cut off at the end is an error, not a wait for more.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return QVariant::fromValue(Undecoded_Text{bytes.toByteArray()});
    return text;
}

QByteArray Text_Bytes(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Undecoded_Text>())
        return value.value<Undecoded_Text>().bytes;
    return value.toString().toUtf8();
}

QVariant Shown_Value(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Undecoded_Text>())
        return QString::fromLatin1(value.value<Undecoded_Text>().bytes);
    return value;
}
