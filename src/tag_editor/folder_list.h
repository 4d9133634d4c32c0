#pragma once

#include <QListWidget>

// The current folder's path, one open folder a line, then its subfolders.
// Double-clicking a line makes that folder current.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Returns false, changing nothing, when the folder cannot be read.
    bool setPath(const QString& folder);

signals:
    void pathChanged();

private:
    QString path_;
};
