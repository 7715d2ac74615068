#pragma once
// The application style: Qt's default style without focus rectangles.

#include <QProxyStyle>

class CustomStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
