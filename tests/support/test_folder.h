#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A fresh temporary folder per test, removed afterwards.
class TestFolder {
public:
    TestFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString write(const QString& name, const QByteArray& content) const;
    QStringList names() const;  // sorted

private:
    QTemporaryDir dir_;
};

QByteArray Read_All(const QString& path);
