/*
 * Lists a folder's sound files and subfolders straight from opendir and readdir. Read_Folder puts
 * each wanted name into one of two Entry lists, and Sorted orders them by a case-folded key with
 * the raw bytes breaking ties. The three public calls choose which lists to fill and whether to
 * keep the link flags. A folder that cannot be opened yields false and leaves the caller's output
 * untouched.
 */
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
    // Tries each start position in turn; the inner loop stops at the text's terminating zero
    // because neither needle used here holds a zero byte.
    for (; *text; ++text) {
        size_t i = 0;
        while (i < lowerNeedle.size() && Ascii_Lower(text[i]) == lowerNeedle[i])
            ++i;
        if (i == lowerNeedle.size())
            return true;
    }
    return false;
}

struct Entry {
    std::string key;  // folded, for an order without regard to case
    std::string raw;
    bool link;
};

std::string Sort_Key(const char* raw)
{
    std::string key(raw);
    // A name of pure ASCII is folded byte by byte with no QString round trip; any byte of 0x80 or
    // more sends the whole name through Qt's case folding instead.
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

QList<FolderEntries::Name> Sorted(std::vector<Entry>& found)
{
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        // Names whose keys are equal, such as "a.mp3" and "A.mp3", still get a fixed order from
        // their raw bytes.
        return a.key != b.key ? a.key < b.key : a.raw < b.raw;
    });
    QList<FolderEntries::Name> names;
    names.reserve(qsizetype(found.size()));
    for (const Entry& entry : found)
        names.append({QFile::decodeName(entry.raw.c_str()), entry.link});
    return names;
}

// Works on the raw bytes and uses readdir's type hint: folders of tens of
// thousands of files list without a stat or a text conversion per entry.
// Either list may be null when not wanted.
bool Read_Folder(const QString& folder, std::vector<Entry>* files, std::vector<Entry>* folders)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        // Skips "." and ".." only; other names starting with a dot are kept.
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const bool soundName = files && Matches_Sound_Pattern(raw);
        // A name that is no sound file costs nothing more when subfolders are not wanted.
        if (!soundName && !folders)
            continue;
        unsigned char type = entry->d_type;
        bool link = type == DT_LNK;
        // Only an unknown type or a link needs the file system: lstat tells whether it is a link,
        // then stat follows it so the link counts as what it points to; a vanished entry or a
        // dangling link is skipped.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            const QByteArray full = path + '/' + raw;
            struct stat info {};
            if (::lstat(full.constData(), &info) != 0)
                continue;
            link = S_ISLNK(info.st_mode);
            if (link && ::stat(full.constData(), &info) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (soundName && type == DT_REG)
            files->push_back({Sort_Key(raw), raw, link});
        else if (folders && type == DT_DIR)
            folders->push_back({Sort_Key(raw), raw, link});
    }
    ::closedir(dir);
    return true;
}

QStringList Names(const QList<FolderEntries::Name>& entries)
{
    QStringList names;
    names.reserve(entries.size());
    for (const FolderEntries::Name& entry : entries)
        names.append(entry.name);
    return names;
}

}  // namespace

bool Matches_Sound_Pattern(const char* name)
{
    // Matches anywhere in the name, so "Mix.mpeg" and "take.WAV.bak" both count.
    return Contains_Without_Case(name, ".mp") || Contains_Without_Case(name, ".wav");
}

bool List_Sound_Files(const QString& folder, QStringList& names)
{
    std::vector<Entry> files;
    if (!Read_Folder(folder, &files, nullptr))
        return false;
    names = Names(Sorted(files));
    return true;
}

bool List_Subfolders(const QString& folder, QStringList& names)
{
    std::vector<Entry> folders;
    if (!Read_Folder(folder, nullptr, &folders))
        return false;
    names = Names(Sorted(folders));
    return true;
}

bool List_Folder(const QString& folder, FolderEntries& entries)
{
    std::vector<Entry> files;
    std::vector<Entry> folders;
    if (!Read_Folder(folder, &files, &folders))
        return false;
    entries.files = Sorted(files);
    entries.subfolders = Sorted(folders);
    return true;
}
