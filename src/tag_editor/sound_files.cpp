#include "tag_editor/sound_files.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

enum class Kind { File, Folder };

// readdir with its type hint avoids a stat per entry on folders of tens of
// thousands of files; only unknown types and links are looked up.
bool List_Entries(const QString& folder, Kind kind, QStringList& names)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return false;
    QStringList found;
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const QString name = QFile::decodeName(raw);
        if (kind == Kind::File && !Matches_Sound_Pattern(name))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat info {};
            if (::stat((path + '/' + raw).constData(), &info) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if ((kind == Kind::File && type == DT_REG) || (kind == Kind::Folder && type == DT_DIR))
            found.append(name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    names = std::move(found);
    return true;
}

}  // namespace

bool Matches_Sound_Pattern(const QString& name)
{
    return name.contains(QLatin1String(".mp")) || name.contains(QLatin1String(".wav"));
}

bool List_Sound_Files(const QString& folder, QStringList& names)
{
    return List_Entries(folder, Kind::File, names);
}

bool List_Subfolders(const QString& folder, QStringList& names)
{
    return List_Entries(folder, Kind::Folder, names);
}
