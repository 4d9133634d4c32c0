#pragma once

#include <QComboBox>

// The mounted volumes, each shown by its root path, "/" first. A wheel over
// the list changes the drive only while the list has the focus.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);
    QString drive() const { return currentText(); }
    // Shows the volume that holds `path`.
    void showDriveOf(const QString& path);

protected:
    void wheelEvent(QWheelEvent* event) override;

signals:
    // The operator picked a drive other than the one shown.
    void driveChanged();

private:
    int shownIndex_ = 0;
};
