/*
 * Feeds each field of a record into the running SHA-256 behind a one-letter kind tag, so that a
 * null, a text and a number put different bytes into the hash.
 */
#include "catalogue_tool/catalogue_record.h"

#include <QtEndian>

#include <cstring>

void Checksum::Add(const Record& record)
{
    for (const Field& field : record) {
        switch (field.kind) {
        case Field::Null:
            hash_.addData("N");
            break;
        case Field::Text: {
            // Text is prefixed with its byte length in big-endian order, so "ab" followed by "c"
            // and "a" followed by "bc" feed different bytes.
            const quint32 length = qToBigEndian(quint32(field.text.size()));
            hash_.addData("T");
            hash_.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
            hash_.addData(field.text);
            break;
        }
        case Field::Number: {
            quint64 bits = 0;
            // The double's bit pattern is hashed in big-endian order, so equal values hash alike
            // on any host.
            std::memcpy(&bits, &field.number, sizeof bits);
            bits = qToBigEndian(bits);
            hash_.addData("R");
            hash_.addData(QByteArrayView(reinterpret_cast<const char*>(&bits), sizeof bits));
            break;
        }
        }
    }
    ++count_;
}
