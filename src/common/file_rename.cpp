/*
 * Renames without replacing: it first tries the kernel's RENAME_NOREPLACE rename, and where that
 * is unsupported it links the new name and unlinks the old.
 */
#include "common/file_rename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int Rename_No_Replace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    // Renaming a file onto itself succeeds if the file exists, else returns the errno from access.
    if (from == to)
        return ::access(source.constData(), F_OK) == 0 ? 0 : errno;
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    // EINVAL or ENOSYS means the flag or call is unsupported here; any other error, such as
    // EEXIST, is returned as it is.
    if (error == EINVAL || error == ENOSYS)
        return Rename_By_Link(from, to);
    return error;
}

int Rename_By_Link(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // A hard link fails on an existing name, as the no-replace rename does.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    if (::unlink(source.constData()) == 0)
        return 0;
    // If the old name cannot be removed, the new link is removed again so the file keeps only its
    // old name, and the first error is returned.
    const int error = errno;
    ::unlink(target.constData());
    return error;
}
