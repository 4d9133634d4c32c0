#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>

// A text field's value whose bytes are not UTF-8 (a list imported from an old
// code page), kept byte for byte: bound again, it matches what is stored, so
// the record can still be compared, moved past and written.
struct Undecoded_Text {
    QByteArray bytes;
    friend bool operator==(const Undecoded_Text&, const Undecoded_Text&) = default;
};

// A text field's bytes as read: a QString when they are UTF-8 (a leading byte
// order mark kept), else an Undecoded_Text.
QVariant Text_Value(QByteArrayView bytes);

// The bytes to bind for a text value, either kind.
QByteArray Text_Bytes(const QVariant& value);

// How a value is shown: undecoded bytes as Latin-1, each byte one letter.
QVariant Shown_Value(const QVariant& value);
