#include "tag_editor/sound_files.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

// ASCII only: the C library's case functions follow the desktop's locale.
char Ascii_Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool Contains_Without_Case(const char* text, std::string_view lowerNeedle)
{
    for (; *text; ++text) {
        size_t i = 0;
        while (i < lowerNeedle.size() && Ascii_Lower(text[i]) == lowerNeedle[i])
            ++i;
        if (i == lowerNeedle.size())
            return true;
    }
    return false;
}

enum class Kind { File, Folder };

struct Entry {
    std::string key;  // folded, for an order without regard to case
    std::string raw;
};

std::string Sort_Key(const char* raw)
{
    std::string key(raw);
    bool ascii = true;
    for (char& c : key) {
        if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
        else
            c = Ascii_Lower(c);
    }
    if (ascii)
        return key;
    return QFile::decodeName(raw).toCaseFolded().toStdString();
}

// Works on the raw bytes and uses readdir's type hint: folders of tens of
// thousands of files list without a stat or a text conversion per entry.
bool List_Entries(const QString& folder, Kind kind, QStringList& names)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return false;
    std::vector<Entry> found;
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        if (kind == Kind::File && !Matches_Sound_Pattern(raw))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat info {};
            if (::stat((path + '/' + raw).constData(), &info) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if ((kind == Kind::File && type == DT_REG) || (kind == Kind::Folder && type == DT_DIR))
            found.push_back({Sort_Key(raw), raw});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.raw < b.raw;
    });
    names.clear();
    names.reserve(qsizetype(found.size()));
    for (const Entry& entry : found)
        names.append(QFile::decodeName(entry.raw.c_str()));
    return true;
}

}  // namespace

bool Matches_Sound_Pattern(const char* name)
{
    return Contains_Without_Case(name, ".mp") || Contains_Without_Case(name, ".wav");
}

bool List_Sound_Files(const QString& folder, QStringList& names)
{
    return List_Entries(folder, Kind::File, names);
}

bool List_Subfolders(const QString& folder, QStringList& names)
{
    return List_Entries(folder, Kind::Folder, names);
}
