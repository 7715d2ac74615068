/*
 * Shows one list entry as a row of fixed height, with a major text, an optional minor text below
 * it and an arrow that starts hidden. The constructor builds the widgets through setupUi before it
 * fills in the texts, since those labels must exist first. After that the selected and deselected
 * signals of SelectableWidget drive the look: each handler reads a colour from a property of the
 * item and repaints the container with it.
 */
#include "ui/ResultsHistoryItemWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "FormParts.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

// Set on the item, the sheet also reaches its children. The rules with an id outrank the plain
// QLabel rule, so the major text is 14px and the minor 12px, both still in #444.
const char* const kStyleSheet =
    "QWidget#mainWidget { background-color: #fff; border: 1px solid #ddd; }\n"
    "QLabel { font-size: 16px; color: #444; }\n"
    "QLabel#arrowLabel { border-image: url(:/arrow.png) 0 0 0 0 stretch stretch; }\n"
    "QLabel#majorLabel { font-size: 14px; }\n"
    "QLabel#minorLabel { font-size: 12px; }\n";

} // namespace

// Plain pointers without ownership; Qt deletes the widgets along with the item.
struct ResultsHistoryItemWidget::Form {
    QWidget* mainWidget = nullptr;
    QWidget* containerWidget = nullptr;
    QLabel* majorLabel = nullptr;
    QLabel* minorLabel = nullptr;
    QLabel* arrowLabel = nullptr;

    void setupUi(QWidget* item) {
        item->setObjectName(QStringLiteral("ResultsHistoryItemWidget"));
        item->resize(410, 44);
        item->setMinimumSize(0, 44);
        // 16777215 is Qt's largest widget size, meaning no limit: the width is free while the
        // height stays at 44.
        item->setMaximumSize(16777215, 44);
        item->setStyleSheet(QString::fromLatin1(kStyleSheet));
        // The handlers read these properties anew at each change of selection, so a different
        // colour set from outside shows from the next change on.
        item->setProperty("selectColor", QStringLiteral("#d4eafc"));
        item->setProperty("unselectColor", QStringLiteral("#fff"));

        auto* outer = boxLayout(new QHBoxLayout(item), "horizontalLayout", 0);
        mainWidget = named(new QWidget(item), "mainWidget");
        outer->addWidget(mainWidget);
        auto* mainLayout = boxLayout(new QHBoxLayout(mainWidget), "horizontalLayout_5", 0, 0, 0, 1, 1);
        containerWidget = named(new QWidget(mainWidget), "containerWidget");
        mainLayout->addWidget(containerWidget);
        auto* containerLayout = boxLayout(new QHBoxLayout(containerWidget), "horizontalLayout_3", 0, 0, 0, 5, 0);
        auto* texts = new QVBoxLayout();
        texts->setObjectName(QStringLiteral("verticalLayout"));
        const QMargins margins = texts->contentsMargins();
        // Replaces the left margin alone and keeps the other three as the style gives them.
        texts->setContentsMargins(16, margins.top(), margins.right(), margins.bottom());
        majorLabel = named(new QLabel(QStringLiteral("major"), containerWidget), "majorLabel");
        // Major text sits at the bottom of its half and minor text at the top of its own, so the
        // two lines meet in the middle.
        majorLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        majorLabel->setWordWrap(true);
        minorLabel = named(new QLabel(QStringLiteral("minor"), containerWidget), "minorLabel");
        minorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        minorLabel->setWordWrap(true);
        texts->addWidget(majorLabel);
        texts->addWidget(minorLabel);
        containerLayout->addLayout(texts);
        arrowLabel = form_parts::fixedLabel(containerWidget, "arrowLabel", 22, 22);
        containerLayout->addWidget(arrowLabel);
    }
};

ResultsHistoryItemWidget::ResultsHistoryItemWidget(const QString& major, const QString& minor, QWidget* parent)
    : SelectableWidget(parent), ui(std::make_unique<Form>()) {
    ui->setupUi(this);
    ui->majorLabel->setText(major);
    ui->minorLabel->setText(minor);
    if (minor.isEmpty()) {
        ui->minorLabel->hide();
        // With the minor label hidden the major one has the whole height, so bottom alignment
        // would leave it too low.
        ui->majorLabel->setAlignment(Qt::AlignVCenter);
    }
    ui->arrowLabel->hide();
    connect(this, &SelectableWidget::selected, this, &ResultsHistoryItemWidget::onSelected);
    connect(this, &SelectableWidget::deselected, this, &ResultsHistoryItemWidget::onDeselected);
}

ResultsHistoryItemWidget::~ResultsHistoryItemWidget() = default;

void ResultsHistoryItemWidget::setMajorBold(bool bold) {
    // Each call replaces the label's own sheet, so false undoes an earlier true. The 14px size
    // comes from the item's sheet and is kept.
    ui->majorLabel->setStyleSheet(bold ? QStringLiteral("QLabel#majorLabel { font-weight: bold; } ")
                                       : QStringLiteral("QLabel#majorLabel { font-weight: normal; } "));
}

void ResultsHistoryItemWidget::onSelected() {
    // The QWidget selector also matches the labels inside the container, so their background
    // changes with it; the border belongs to mainWidget and stays. With the default property the
    // sheet reads "QWidget { background-color: #d4eafc; }".
    form_parts::setSheet(ui->containerWidget, QStringLiteral("QWidget { background-color: %1; }")
                                                  .arg(property("selectColor").toString()));
}

void ResultsHistoryItemWidget::onDeselected() {
    form_parts::setSheet(ui->containerWidget, QStringLiteral("QWidget { background-color: %1; }")
                                                  .arg(property("unselectColor").toString()));
}
