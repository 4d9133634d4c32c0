#pragma once

#include <QByteArray>
#include <QDir>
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

// Makes `path` the program's current folder for as long as it lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& path) : saved_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(saved_); }

private:
    QString saved_;
};
