#include "common/file_system_type.h"

#include <QFile>
#include <sys/vfs.h>

namespace {

std::optional<long> pretended;

}  // namespace

bool Is_Network_File_System_Type(long type)
{
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFE534D42:  // SMB2
    case 0xFF534D42:  // CIFS
    case 0x564C:      // NCP
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x0BD00BD0:  // Lustre
    case 0x01161970:  // GFS2
    case 0x7461636F:  // OCFS2
        return true;
    // FUSE is left out: it carries local disks and containers' file systems too.
    default:
        return false;
    }
}

bool On_Network_File_System(const QString& path)
{
    if (pretended)
        return Is_Network_File_System_Type(*pretended);
    struct statfs info {};
    if (statfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return Is_Network_File_System_Type(long(info.f_type));
}

void Set_File_System_Type(std::optional<long> type)
{
    pretended = type;
}
