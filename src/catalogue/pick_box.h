#pragma once

#include <QComboBox>

// An editable combo box that keeps what the operator types: it neither
// completes nor re-cases the text, and typed text never selects an entry.
// Picked() comes only when the operator chooses an entry of the list: from
// the popup, with the arrow keys, or with the wheel while the box has the
// focus. A wheel over the box without the focus changes nothing.
class PickBox : public QComboBox {
    Q_OBJECT
public:
    explicit PickBox(QWidget* parent = nullptr);

signals:
    void Picked();

protected:
    void wheelEvent(QWheelEvent* event) override;
};
