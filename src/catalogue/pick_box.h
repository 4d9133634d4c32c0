#pragma once

#include <QComboBox>

#include <functional>

// An editable combo box that keeps what the operator types: it neither
// completes nor re-cases the text, and typed text never selects an entry.
// Picked() comes only when the operator chooses an entry of the list: from
// the popup, with the arrow keys, or with the wheel while the box has the
// focus. A wheel over the box without the focus changes nothing. Keys and
// wheel step from the entry that matches the text shown.
class PickBox : public QComboBox {
    Q_OBJECT
public:
    explicit PickBox(QWidget* parent = nullptr);

    // The entry the list opens at, from the box's text; without it, or when
    // no entry has that text, the list opens as a combo box's does.
    void Open_List_At(std::function<QString(const QString& text)> entry) { openAt_ = std::move(entry); }
    void showPopup() override;

signals:
    void Picked();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One entry on or back from the text shown, picked as a choice from the
    // list is: the box's own list position may lag behind a bound value.
    void Step(int step);

    std::function<QString(const QString&)> openAt_;
    int wheelAngle_ = 0;
};
