#pragma once

#include "common/away_work.h"
#include "tag_editor/sound_files.h"

#include <QFileSystemWatcher>
#include <QListView>
#include <QStringListModel>
#include <QTimer>

// The sound files of one folder. The list follows the folder: what other
// programs add, remove or rename there shows up by itself.
class FileList : public QListView {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Returns false, changing nothing, when the folder cannot be read. A
    // folder that does not answer at once (a share) is shown when it does,
    // unless another was asked for meanwhile: true then.
    bool setPath(const QString& folder);
    // Reads the folder again, keeping the selected name when it is still there
    // and the scroll position.
    void Refresh();
    QString fileName() const;  // the selected file's name
    QStringList names() const { return model_.stringList(); }
    // Selects the named file; none when it is not listed.
    void select(const QString& name);

signals:
    void doubleClicked(const QString& name);

private:
    void Show_Folder(const QString& folder, const QStringList& names);
    void Show_Refreshed(const QStringList& names);

    QStringListModel model_;
    QString path_;
    QFileSystemWatcher watcher_;
    QTimer pendingRefresh_;
    QString wanted_;  // the folder last asked for
    AwayWork<FolderNames> listing_{this};
    AwayWork<FolderNames> refreshing_{this};
};
