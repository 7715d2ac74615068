#include "ui/InfoDetailWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>

#include "FormParts.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

const char* const kStyleSheet =
    "QWidget { background-color: #fff; }\n"
    "QWidget#mainWidget { border: 2px solid #dadada; }\n"
    "QLabel#verticalLine { background-color: #dadada; }\n";

// The text with a break allowed (a zero-width space) after each dot and underscore and inside a
// camel-case name: "limits.maxTessellation<break>ControlPerVertex...".
QString breakableText(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("(?<=[._])(?=\\S)|(?<=\\p{Ll})(?=\\p{Lu})"));
    return QString(text).replace(breaks, QStringLiteral("\u200b"));
}

// A wrapped text whose column takes its share of the row whatever the text's own width.
QLabel* textLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = named(new QLabel(breakableText(text), parent), name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(10);
    // Attribute texts come from drivers and the system: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    label->setSizePolicy(policy);
    return label;
}

} // namespace

InfoDetailWidget::InfoDetailWidget(const QString& key, const QString& value, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InfoDetailWidget"));
    resize(548, 38);
    setMinimumWidth(30);
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    auto* outer = boxLayout(new QHBoxLayout(this), "horizontalLayout_2", 0);
    auto* mainWidget = named(new QWidget(this), "mainWidget");
    outer->addWidget(mainWidget);
    auto* row = boxLayout(new QHBoxLayout(mainWidget), "horizontalLayout_3", 0, 1, 0, 1, 1);
    auto* keyLabel = textLabel(key, mainWidget, "keyLabel");
    auto* line = named(new QLabel(mainWidget), "verticalLine");
    line->setMaximumWidth(1);
    // A long value (a driver's version text, a list of extensions) wraps in its column instead of
    // widening the column past the other rows' and running out of the panel.
    auto* valueLabel = textLabel(value, mainWidget, "valueLabel");
    row->addWidget(keyLabel, 2);
    row->addWidget(line, 0);
    row->addWidget(valueLabel, 1);
}
