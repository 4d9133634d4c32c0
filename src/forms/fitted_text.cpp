#include "forms/fitted_text.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace {

// QLineEdit's own margins around its text, and the cursor after it.
constexpr int Line_Edit_Margins = 2 + 2 + 1;

int Text_Width(const QFont& font, const QString& text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

}  // namespace

QFont Fitted_Font(const QFont& font, const QString& text, int width)
{
    const int needed = Text_Width(font, text);
    if (needed <= width)
        return font;
    QFont fitted = font;
    // Widths grow nearly in proportion to the size: start just above the
    // proportional guess and step down until the text fits.
    double points = std::ceil(font.pointSizeF() * width / needed * 4 + 1) / 4;
    do {
        points = std::max(points - 0.25, Smallest_Fitted_Points);
        fitted.setPointSizeF(points);
    } while (points > Smallest_Fitted_Points && Text_Width(fitted, text) > width);
    return fitted;
}

int Text_Room(const QLineEdit* box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    return contents.marginsRemoved(box->textMargins()).width() - Line_Edit_Margins;
}

int Text_Room(const QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    return field.width() - Line_Edit_Margins;
}

void Show_Beginning(QLineEdit* box)
{
    auto* combo = qobject_cast<QComboBox*>(box->parentWidget());
    QWidget* shown = combo ? static_cast<QWidget*>(combo) : box;
    const auto show = [box, combo, shown] {
        // A value put in by the program leaves the box unmodified; typing
        // goes on where the operator's cursor is.
        if (!box->isModified())
            box->setCursorPosition(0);
        const int room = combo ? Text_Room(combo) : Text_Room(box);
        shown->setToolTip(Text_Width(box->font(), box->text()) > room ? box->text() : QString());
    };
    QObject::connect(box, &QLineEdit::textChanged, box, show);
    // Putting in the value that the box already holds sends the cursor to
    // its end without a change of text.
    QObject::connect(box, &QLineEdit::cursorPositionChanged, box, [box](int, int now) {
        if (now != 0 && !box->hasFocus() && !box->isModified())
            box->setCursorPosition(0);
    });
    show();
}

void Keep_Text_Whole(QLineEdit* box)
{
    const QFont font = box->font();
    QObject::connect(box, &QLineEdit::textChanged, box, [box, font](const QString& text) {
        box->setFont(Fitted_Font(font, text, Text_Room(box)));
    });
    Show_Beginning(box);
}

void Show_Whole(QLabel* label, const QString& text, const QFont& font)
{
    label->setFont(Fitted_Font(font, text, label->contentsRect().width() - 2 * label->margin()));
    label->setText(text);
}

QString Fitted_Message(const QString& name, const QString& reason, const QFontMetrics& metrics,
                       int width)
{
    const QString tail = QStringLiteral(": ") + reason;
    const QString whole = name + tail;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // Less than a few letters of the name either side of the cut names nothing.
    constexpr int Fewest_Name_Letters = 6;
    const QString shortName =
        metrics.elidedText(name, Qt::ElideMiddle, width - metrics.horizontalAdvance(tail));
    if (shortName.size() >= std::min<qsizetype>(Fewest_Name_Letters, name.size()) && !shortName.isEmpty())
        return shortName + tail;
    return metrics.elidedText(whole, Qt::ElideRight, width);
}

void Show_Number(QLabel* label, const QString& number)
{
    const int room = label->contentsRect().width() - 2 * label->margin();
    const QFont font = label->font();
    QString shown = number;
    const qsizetype point = number.indexOf(u'.');
    // Only decimals go: a figure written with an exponent keeps all of it.
    if (point >= 0 && !number.contains(u'e')) {
        while (shown.size() > point + 2 && Text_Width(font, shown) > room)
            shown.chop(1);
    }
    label->setText(shown);
    label->setToolTip(number);
}
