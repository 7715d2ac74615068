#pragma once
// A push button that paints its normal, hover and pressed pictures and its caption itself,
// taking them from its own style sheet: the first "border-image: url(...)" is the normal
// picture, the first one after "hover" and after "pressed" the other two, "color: " the caption
// colour. The pictures are loaded once per style sheet; a missing rule falls back to the normal
// picture and a picture that does not load paints nothing.
//
// Threads: user-interface thread only.

#include <QColor>
#include <QPixmap>
#include <QPushButton>

class PushButton : public QPushButton {
    Q_OBJECT

public:
    explicit PushButton(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Reads the pictures and the caption colour again when the style sheet text changed.
    void refreshLook();

    bool pressed = false;
    bool hover = false;
    QString lookSheet;
    bool lookRead = false;
    QPixmap normalPicture;
    QPixmap hoverPicture;
    QPixmap pressedPicture;
    QColor captionColor;
};
