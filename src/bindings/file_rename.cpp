/*
 * Renames without overwriting: renameat2 with RENAME_NOREPLACE, falling back to hard link plus
 * unlink where the flag is unsupported, since link also refuses an existing name. An empty result
 * means success; otherwise it returns the system's error text, or a message naming the clashing
 * file for EEXIST.
 */
#include "bindings/file_rename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString Rename_No_Replace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    if (from == to)
        return ::access(source.constData(), F_OK) == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // File systems without the no-replace flag: a hard link fails on an existing name too.
        if (::link(source.constData(), target.constData()) == 0) {
            if (::unlink(source.constData()) == 0)
                return {};
            // The source could not be removed, so the new link is deleted and only the original
            // name remains.
            error = errno;
            ::unlink(target.constData());
        } else {
            error = errno;
        }
    }
    if (error == EEXIST)
        return QStringLiteral("A file named \"%1\" already exists.").arg(to.section(u'/', -1));
    return QString::fromLocal8Bit(std::strerror(error));
}
