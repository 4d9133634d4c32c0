/*
 * Narrows a combo box's drop-down arrow to 9 pixels and lets its edit field take the rest, handing
 * every other control and part to the wrapped style. One instance is built on the first call and
 * parented to the application object.
 */
#include "forms/slim_arrow_style.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleOptionComplex>

namespace {

class SlimArrowStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl part,
                         const QWidget* widget) const override
    {
        if (control != CC_ComboBox || (part != SC_ComboBoxArrow && part != SC_ComboBoxEditField))
            return QProxyStyle::subControlRect(control, option, part, widget);
        constexpr int arrow = 9, frame = 1;
        const QRect r = option->rect;
        // For a box 100 px wide at x 0, the arrow spans 91 to 99 and the field 1 to 90, inset 1 px
        // top and bottom for the frame.
        const QRect rect = part == SC_ComboBoxArrow
                               ? QRect(r.right() - arrow + 1, r.top(), arrow, r.height())
                               : QRect(r.left() + frame, r.top() + frame,
                                       r.width() - arrow - frame, r.height() - 2 * frame);
        return visualRect(option->direction, r, rect);
    }
};

}  // namespace

QStyle* Slim_Arrow_Style()
{
    static SlimArrowStyle* style = [] {
        auto* made = new SlimArrowStyle;
        made->setParent(qApp);
        return made;
    }();
    return style;
}
