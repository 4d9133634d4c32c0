#include "tag_editor/folder_list.h"

#include "tag_editor/sound_files.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QStyle>

#include <algorithm>

namespace {

// A copy of many folders changes the folder again and again: read it at most this often.
constexpr int Refresh_Pace_Ms = 200;

// A folder is read in milliseconds; the window answers within 100 ms.
constexpr auto Folder_List_Wait = std::chrono::milliseconds(80);

}  // namespace

FolderList::FolderList(QWidget* parent)
    : QListWidget(parent),
      catalogueMenu(new QMenu(this)),
      addFolder(catalogueMenu->addAction(tr("Add the songs of this folder to the catalogue"))),
      addWithSubfolders(catalogueMenu->addAction(tr("Add the songs of this folder and its subfolders to the catalogue")))
{
    connect(addFolder, &QAction::triggered, this, [this] { emit addToCatalogue(menuFolder_, false); });
    connect(addWithSubfolders, &QAction::triggered, this, [this] { emit addToCatalogue(menuFolder_, true); });
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { setPath(item->data(Qt::UserRole).toString()); });

    pendingRefresh_.setSingleShot(true);
    pendingRefresh_.setInterval(Refresh_Pace_Ms);
    connect(&pendingRefresh_, &QTimer::timeout, this, &FolderList::Refresh);
    // Not restarted by later changes, so a steady stream still shows.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!pendingRefresh_.isActive())
            pendingRefresh_.start();
    });
}

namespace {

QString Folder_Of(const QListWidgetItem* item)
{
    return item ? item->data(Qt::UserRole).toString() : QString();
}

}  // namespace

// What the operator looks at stays put: the folder at the top of the view
// stays there (or the one that took its row, when it went), and the picked
// folder stays picked, wherever the folders that came or went fall.
void FolderList::Refresh()
{
    const QString folder = path_;
    const auto read = [folder] {
        FolderNames names;
        names.read = List_Subfolders(folder, names.names);
        return names;
    };
    const std::optional<FolderNames> names = refreshing_.Start(read, Folder_List_Wait, [this, folder](const FolderNames& late) {
        if (late.read && folder == path_)
            Show_Refreshed(late.names);
    });
    if (names && names->read)
        Show_Refreshed(names->names);
}

void FolderList::Show_Refreshed(const QStringList& subfolders)
{
    // Files come and go far more often than folders: only a change of folders is shown.
    if (subfolders == subfolders_)
        return;
    const QString picked = Folder_Of(currentItem());
    const QListWidgetItem* topItem = itemAt(viewport()->rect().topLeft());
    const QString top = Folder_Of(topItem);
    const int topRow = topItem ? row(topItem) : 0;

    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);  // picking a row would scroll to it
    Show(subfolders);
    if (QListWidgetItem* stillThere = Item_Of(picked))
        setCurrentItem(stillThere);
    setAutoScroll(scrolls);
    QListWidgetItem* topNow = Item_Of(top);
    if (!topNow)
        topNow = item(std::min(topRow, count() - 1));
    if (topNow)
        scrollToItem(topNow, QAbstractItemView::PositionAtTop);
}

QListWidgetItem* FolderList::Item_Of(const QString& folder) const
{
    for (int row = 0; row < count(); ++row)
        if (Folder_Of(item(row)) == folder)
            return item(row);
    return nullptr;
}

bool FolderList::setPath(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    wanted_ = clean;
    const auto read = [clean] {
        FolderNames names;
        names.read = QDir(clean).isReadable() && List_Subfolders(clean, names.names);
        return names;
    };
    const std::optional<FolderNames> names = listing_.Start(read, Folder_List_Wait, [this, clean](const FolderNames& late) {
        if (late.read && wanted_ == clean)
            Show_Folder(clean, late.names);
    });
    if (!names)
        return true;
    if (!names->read)
        return false;
    Show_Folder(clean, names->names);
    return true;
}

void FolderList::Show_Folder(const QString& clean, const QStringList& subfolders)
{
    const bool changed = clean != path_;
    if (changed) {
        if (!path_.isEmpty())
            watcher_.removePath(path_);
        watcher_.addPath(clean);
        pendingRefresh_.stop();
    }
    path_ = clean;
    Show(subfolders);
    if (changed)
        emit pathChanged();
}

void FolderList::Show(const QStringList& subfolders)
{
    subfolders_ = subfolders;
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QStringList parts = path_.split(u'/', Qt::SkipEmptyParts);
    QString walked = QStringLiteral("/");
    auto add = [this](const QIcon& icon, const QString& text, const QString& target, int depth) {
        auto* item = new QListWidgetItem(icon, QString(depth * 2, u' ') + text, this);
        item->setData(Qt::UserRole, target);
    };
    add(open, walked, walked, 0);
    for (int i = 0; i < parts.size(); ++i) {
        walked += (i ? QStringLiteral("/") : QString()) + parts[i];
        add(open, parts[i], walked, i + 1);
    }
    setCurrentRow(count() - 1);
    const QString base = path_ == QStringLiteral("/") ? path_ : path_ + u'/';
    for (const QString& name : subfolders)
        add(closed, name, base + name, int(parts.size()) + 1);
}

void FolderList::contextMenuEvent(QContextMenuEvent* event)
{
    const QListWidgetItem* item = itemAt(event->pos());
    menuFolder_ = item ? item->data(Qt::UserRole).toString() : path_;
    catalogueMenu->exec(event->globalPos());
}
