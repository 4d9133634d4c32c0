#pragma once

#include "store/main_record.h"

#include <QByteArray>
#include <QCryptographicHash>

// SHA-256 over the records in order: a kind tag and the bytes of every field,
// so records read from either engine hash alike when their values are equal.
class Checksum {
public:
    void Add(const Record& record);
    qint64 Count() const { return count_; }
    QByteArray Hex() const { return hash_.result().toHex(); }

private:
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    qint64 count_ = 0;
};
