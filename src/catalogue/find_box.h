#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QToolButton;

// The catalogue window's small find box: a text to find by title. Typing
// asks for the first title that begins with the text; Enter or F3 for the
// next title that holds it; Escape closes the box. Two buttons ask for the
// next record without an artist (F2) or without a year (Shift+F2), and the
// box tells how many records still lack it.
class FindBox : public QFrame {
    Q_OBJECT
public:
    explicit FindBox(QWidget* parent);

    void Open();  // shows the box with its text selected, ready to type
    QLineEdit* text() const { return text_; }
    // Drawn in a warning colour while nothing matches.
    void Show_Found(bool found);
    // How many records lack an artist (or a year); negative when unknown.
    void Show_Left(long long left);
    QLabel* left() const { return left_; }
    QToolButton* noArtist() const { return noArtist_; }
    QToolButton* noYear() const { return noYear_; }

signals:
    void FindStart(const QString& text);
    void FindNext(const QString& text);
    void FindNoArtist();
    void FindNoYear();
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* text_;
    QToolButton* noArtist_;
    QToolButton* noYear_;
    QLabel* left_;
};
