#pragma once
// Small helpers for forms built in code: named widgets and layouts with fixed spacing and margins.

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace form_parts {

// The width of a test row's check and result cells; the group headers' column titles and check box
// stand over them.
constexpr int kRowCellWidth = 110;

template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

template <typename Layout>
Layout* boxLayout(Layout* box, const char* name, int spacing, int left = 0, int top = 0, int right = 0, int bottom = 0) {
    box->setObjectName(QString::fromLatin1(name));
    box->setSpacing(spacing);
    box->setContentsMargins(left, top, right, bottom);
    return box;
}

inline QLabel* fixedLabel(QWidget* parent, const char* name, int width, int height) {
    auto* label = named(new QLabel(parent), name);
    label->setFixedSize(width, height);
    return label;
}

// A vertical separator line one pixel wide.
inline QLabel* verticalLine(QWidget* parent, const char* name) {
    auto* line = named(new QLabel(parent), name);
    line->setFixedWidth(1);
    line->setIndent(0);
    return line;
}

// Sets a style sheet only when it differs: every new sheet restyles the widget and its children.
inline void setSheet(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) {
        widget->setStyleSheet(sheet);
    }
}

// "retina_" + name on screens whose device pixel ratio is above 1.
inline QString pictureFor(const QString& name, int devicePixelRatio) {
    return devicePixelRatio > 1 ? QStringLiteral("retina_") + name : name;
}

// The buttons of a dark top bar are 70 px wide (their style sheet's width) unless a text needs more:
// then all of them, the invisible counterweight included, take the widest text's width, so the
// title stays centred and no language's text is clipped.
inline void fitTopBarButtons(std::initializer_list<QPushButton*> buttons, int minimum = 70) {
    constexpr int kPadding = 14;
    int width = minimum;
    for (QPushButton* button : buttons) {
        button->setStyleSheet(QString());
        button->ensurePolished();
        width = std::max(width, button->fontMetrics().horizontalAdvance(button->text()) + kPadding);
    }
    const QString sheet = QStringLiteral("QPushButton { min-width: %1px; max-width: %1px; }").arg(width);
    for (QPushButton* button : buttons) {
        setSheet(button, width > minimum ? sheet : QString());
    }
}

// A bar's invisible twin of its close button, which keeps the title centred, takes the close
// button's text, so that both are as wide and the twin holds no untranslated text.
inline void fitCloseButtonAndTwin(QPushButton* close, QPushButton* twin) {
    twin->setText(close->text());
    fitTopBarButtons({close, twin});
}

} // namespace form_parts
