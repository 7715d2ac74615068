/*
 * Leaves out the focus rectangle and passes all other primitives on to the wrapped style.
 */
#include "ui/CustomStyle.h"

void CustomStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
