#pragma once

#include <QDialog>
#include <memory>

class FolderAdd;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress of adding a folder's songs to the catalogue: a count and
// Cancel. It is up while the files are listed, then runs the add batch by
// batch from the event loop (each batch's files read on a thread of their
// own), then closes and shows one summary.
class FolderAddWindow : public QDialog {
    Q_OBJECT
public:
    // Starts the add; nullptr (after saying why) when the catalogue can't be
    // opened. The window deletes itself when the add is over.
    static FolderAddWindow* Run(QWidget* parent, const QString& folder, bool withSubfolders);
    ~FolderAddWindow() override;

    QLabel* count = nullptr;
    QPushButton* cancel = nullptr;

protected:
    void reject() override;  // Escape or the window's close: cancel

private:
    FolderAddWindow(QWidget* parent, std::unique_ptr<FolderAdd> add);
    void Wait_For_Listing();
    void Step();
    void Wait_For_Batch();
    void Finish();
    void Show_Count();

    std::unique_ptr<FolderAdd> add_;
    QProgressBar* bar_ = nullptr;
    QTimer* listing_ = nullptr;
    QTimer* reading_ = nullptr;
};
