#pragma once
// A push button that paints its normal, hover and pressed pictures and its caption itself,
// taking them from its own style sheet: the first "border-image: url(...)" is the normal
// picture, the first one after "hover" and after "pressed" the other two, "color: " the caption
// colour. The pictures are loaded once per style sheet; a missing rule falls back to the normal
// picture and a picture that does not load paints nothing.
//
// Threads: user-interface thread only.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>

class PushButton : public QPushButton {
    Q_OBJECT

public:
    explicit PushButton(QWidget* parent = nullptr);

    // A round button keeps its caption inside its circle: on one line when it fits, else on two
    // lines broken at the space nearest the middle, and a smaller size when even that is too wide.
    void setFitsInCircle(bool fits) { fitsInCircle = fits; update(); }
    // What the button paints: its lines and their font.
    struct Caption {
        QStringList lines;
        QFont font;
    };
    Caption caption() const;
    // The width a line of the caption may take: all of it, or the part of the circle's diameter
    // that a line through the middle keeps clear of the rim.
    int captionRoom() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Reads the pictures and the caption colour again when the style sheet text changed.
    void refreshLook();

    bool fitsInCircle = false;
    bool pressed = false;
    bool hover = false;
    QString lookSheet;
    bool lookRead = false;
    QPixmap normalPicture;
    QPixmap hoverPicture;
    QPixmap pressedPicture;
    QColor captionColor;
};
