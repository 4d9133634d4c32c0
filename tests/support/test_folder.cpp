/*
 * Gives each test its own temporary folder to write files into and to list. A file that cannot be
 * fully written ends the run, while Read_All returns an empty array for a file it cannot open.
 */
#include "support/test_folder.h"

#include <QDir>
#include <QFile>

TestFolder::TestFolder() = default;

QString TestFolder::write(const QString& name, const QByteArray& content) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write test file %s", qPrintable(f.fileName()));
    return f.fileName();
}

QStringList TestFolder::names() const
{
    QStringList list = QDir(path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    list.sort();
    return list;
}

QByteArray Read_All(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
