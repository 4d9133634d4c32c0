#pragma once

#include <QFrame>

class QLineEdit;

// The catalogue window's small find box: a text to find by title. Typing
// asks for the first title that begins with the text; Enter or F3 for the
// next title that holds it; Escape closes the box.
class FindBox : public QFrame {
    Q_OBJECT
public:
    explicit FindBox(QWidget* parent);

    void Open();  // shows the box with its text selected, ready to type
    QLineEdit* text() const { return text_; }
    // Drawn in a warning colour while nothing matches.
    void Show_Found(bool found);

signals:
    void FindStart(const QString& text);
    void FindNext(const QString& text);
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* text_;
};
