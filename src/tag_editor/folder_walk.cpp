/*
 * Lists a folder's sound files on the walking thread, keeping every link inside the folder.
 * Walk_Once recurses through real subfolders. It sorts each link into a file or folder to revisit,
 * or records it as a link out. Walk_All walks the tree as given, then the folders reached only
 * through links, then the linked files. Folders are tracked by canonical name, so a loop or a
 * second link to the same folder is walked once.
 */
#include "tag_editor/folder_walk.h"

#include "tag_editor/sound_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

QString Joined(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

class Walker {
public:
    // Example: root "/music" gives the prefix "/music/", so "/musicals" is not inside. Root "/"
    // stays "/".
    Walker(const QString& root, bool withSubfolders, FolderWalkControl& control)
        : rootPrefix_(Joined(root, {})), root_(root), withSubfolders_(withSubfolders), control_(control)
    {
    }

    void Walk_All(const QString& folder)
    {
        Walk_Once(folder, root_);
        // Folders reached only through a link inside, by the link's name.
        for (qsizetype i = 0; i < linkedFolders_.size(); ++i) {
            const Linked linked = linkedFolders_[i];
            Walk_Once(linked.shown, linked.real);
        }
        QSet<QString> taken;
        for (const Linked& file : linkedFiles_) {
            // A linked file is skipped when its parent folder was listed and its own name matches
            // the sound pattern, because it is listed under that name already. Of several links to
            // one target, only the first is kept.
            if (Listed_By_Own_Name(file.real) || taken.contains(file.real))
                continue;
            taken.insert(file.real);
            walk.files << file.shown;
        }
    }

    FolderWalk walk;

private:
    struct Linked {
        QString shown;
        QString real;
    };

    bool Inside(const QString& real) const { return real == root_ || real.startsWith(rootPrefix_); }

    bool Listed_By_Own_Name(const QString& real) const
    {
        // A slash at index 0 means the file sits in "/". Example: "/a.mp3" gives the parent "/".
        const qsizetype slash = real.lastIndexOf(u'/');
        return listed_.contains(slash == 0 ? QStringLiteral("/") : real.left(slash)) &&
               Matches_Sound_Pattern(QFile::encodeName(real.mid(slash + 1)).constData());
    }

    // Sorts a link: true when it leads inside, with `real` its target.
    bool Leads_Inside(const QString& link, QString& real)
    {
        // The canonical path resolves every link on the way, so Inside compares real locations.
        real = QFileInfo(link).canonicalFilePath();
        if (real.isEmpty())  // gone since the folder was read
            return false;
        if (Inside(real))
            return true;
        walk.linksOut.append({link, real});
        return false;
    }

    void Walk_Once(const QString& shown, const QString& real)
    {
        // A folder is marked seen before the stop check, so a loop through links ends even when no
        // folder is read.
        if (seen_.contains(real))
            return;
        seen_.insert(real);
        if (control_.stop)
            return;
        if (control_.entering)
            control_.entering(shown);
        // Checked again: entering a folder can take long, on a share that stalls.
        if (control_.stop)
            return;
        FolderEntries entries;
        if (!List_Folder(shown, entries)) {
            walk.unreadable << shown;
            return;
        }
        // Only folders that were read count as listing their files under their own names.
        listed_.insert(real);
        for (const FolderEntries::Name& file : entries.files) {
            const QString path = Joined(shown, file.name);
            QString target;
            if (!file.link) {
                walk.files << path;
                control_.found.fetch_add(1, std::memory_order_relaxed);
            } else if (Leads_Inside(path, target)) {
                linkedFiles_.append({path, target});
            }
        }
        if (!withSubfolders_)
            return;
        for (const FolderEntries::Name& folder : entries.subfolders) {
            const QString path = Joined(shown, folder.name);
            QString target;
            if (!folder.link)
                Walk_Once(path, Joined(real, folder.name));
            else if (Leads_Inside(path, target))
                linkedFolders_.append({path, target});
        }
    }

    const QString rootPrefix_;
    const QString root_;
    const bool withSubfolders_;
    FolderWalkControl& control_;
    QSet<QString> seen_;    // the folders walked, by their real names
    QSet<QString> listed_;  // those of them that could be read
    QList<Linked> linkedFolders_;
    QList<Linked> linkedFiles_;
};

}  // namespace

FolderWalk Walk_Folder(const QString& folder, bool withSubfolders, FolderWalkControl& control)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    // An empty canonical path means the folder is missing or unreachable: it is reported
    // unreadable with no files.
    if (root.isEmpty()) {
        FolderWalk walk;
        walk.unreadable << folder;
        return walk;
    }
    Walker walker(root, withSubfolders, control);
    // The walk starts from the folder as given, with the canonical root as its real name, so file
    // names stay under the name the caller used.
    walker.Walk_All(folder);
    return std::move(walker.walk);
}
