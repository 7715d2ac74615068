/*
 * Builds a fixed-height header bar in code, with a translated title, a check mark and, on request,
 * two column titles. The check mark is a plain label whose picture is swapped through its style
 * sheet, while the checked member holds the state. setChecked changes both without a signal; a
 * left press followed by a release flips the state through it and then emits toggled and clicked.
 * localize fetches the texts by key again, so it can be called whenever the translations change.
 */
#include "ui/GroupWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "FormParts.h"
#include "ui/Dictionary.h"

using form_parts::boxLayout;
using form_parts::named;
using form_parts::verticalLine;

namespace {

// The # selectors match the object names given in setupUi: a widget renamed in one place only
// loses its look without any error.
const char* const kStyleSheet =
    "QWidget { background-color: #54abe7; }\n"
    "QWidget:disabled { background-color: #ccc; }\n"
    "QWidget#groupWidget { border: solid #ddd; border-width: 0 0 1px 0; }\n"
    "QLabel { font-weight: normal; font-size: 16px; }\n"
    "QLabel#groupLabel { color: #fff; }\n"
    "QLabel#groupLabel:disabled { color: #eee; }\n"
    "QLabel#spacerLabel { background-color: #eee; }\n"
    "QLabel#verticalLine0,#verticalLine1 { background-color: #83c2ee; }\n"
    "QLabel#verticalLine0:disabled,#verticalLine1:disabled { background-color: #aaa; }\n"
    "QLabel#onscreenLabel,#offscreenLabel { color: #fff; }\n"
    "QLabel#checkLabel { border-image: url(:/group_checkbox_check.png) 0 0 0 0 stretch stretch; }\n";

// Between the check box and the title's right edge when the column titles stand there.
constexpr int kCheckRightMargin = 21;

// %1 takes the picture's file name. Set on the label itself, this sheet wins over the check mark
// rule that the label inherits from kStyleSheet.
const char* const kCheckSheet = "QLabel#checkLabel { border-image: url(:/%1) 0 0 0 0 stretch stretch; }";

} // namespace

// Plain pointers to widgets that belong to the Qt parent tree; destroying this struct deletes none
// of them.
struct GroupWidget::Form {
    QWidget* mainWidget = nullptr;
    QWidget* groupWidget = nullptr;
    QHBoxLayout* title = nullptr;
    QLabel* groupLabel = nullptr;
    QLabel* checkLabel = nullptr;
    QLabel* verticalLine0 = nullptr;
    QWidget* onOffscreenWidget = nullptr;
    QLabel* onscreenLabel = nullptr;
    QLabel* offscreenLabel = nullptr;

    void setupUi(QWidget* form) {
        form->setObjectName(QStringLiteral("GroupWidget"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(763, 35);
        form->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
        // Overrides the height of 35 given to resize above.
        form->setFixedHeight(rowHeight);
        form->setStyleSheet(QString::fromLatin1(kStyleSheet));
        auto* outer = boxLayout(new QVBoxLayout(form), "verticalLayout", 0);
        mainWidget = named(new QWidget(form), "mainWidget");
        outer->addWidget(mainWidget);
        auto* mainColumn = boxLayout(new QVBoxLayout(mainWidget), "verticalLayout_3", 0, 0, 0, 1, 0);
        groupWidget = named(new QWidget(mainWidget), "groupWidget");
        groupWidget->setFixedHeight(rowHeight);
        mainColumn->addWidget(groupWidget);
        // The bottom margin of 1 keeps the children off the one pixel border that the style sheet
        // draws under groupWidget.
        auto* row = boxLayout(new QHBoxLayout(groupWidget), "horizontalLayout_7", 0, 0, 0, 0, 1);

        auto* titleBox = new QHBoxLayout();
        titleBox->setObjectName(QStringLiteral("horizontalLayout"));
        titleBox->setSpacing(0);
        const QMargins defaults = titleBox->contentsMargins();
        titleBox->setContentsMargins(0, defaults.top(), 0, defaults.bottom());
        auto* titleWidget = named(new QWidget(groupWidget), "widget");
        titleWidget->setMinimumSize(0, 0);
        title = boxLayout(new QHBoxLayout(titleWidget), "horizontalLayout_3", 0, 14, 0, kCheckRightMargin, 0);
        groupLabel = named(new QLabel(QStringLiteral("Group name"), titleWidget), "groupLabel");
        groupLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        groupLabel->setMargin(0);
        checkLabel = form_parts::fixedLabel(titleWidget, "checkLabel", 22, 22);
        checkLabel->setScaledContents(true);
        checkLabel->setAlignment(Qt::AlignCenter);
        title->addWidget(groupLabel);
        // Takes up all spare width, which pushes the check mark to the right edge.
        title->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        title->addWidget(checkLabel);
        titleBox->addWidget(titleWidget);
        row->addLayout(titleBox);

        verticalLine0 = verticalLine(groupWidget, "verticalLine0");
        row->addWidget(verticalLine0);

        onOffscreenWidget = named(new QWidget(groupWidget), "onOffscreenWidget");
        onOffscreenWidget->setMinimumSize(0, 0);
        auto* columns = boxLayout(new QHBoxLayout(onOffscreenWidget), "horizontalLayout_5", 0);
        onscreenLabel = named(new QLabel(QStringLiteral("Onscreen"), onOffscreenWidget), "onscreenLabel");
        onscreenLabel->setAlignment(Qt::AlignCenter);
        offscreenLabel = named(new QLabel(QStringLiteral("Offscreen"), onOffscreenWidget), "offscreenLabel");
        offscreenLabel->setAlignment(Qt::AlignCenter);
        // With both columns at 110 px and the line of 1 px between them, this part is at least 221
        // px wide.
        onscreenLabel->setMinimumWidth(form_parts::kRowCellWidth);
        offscreenLabel->setMinimumWidth(form_parts::kRowCellWidth);
        columns->addWidget(onscreenLabel);
        columns->addWidget(verticalLine(onOffscreenWidget, "verticalLine1"));
        columns->addWidget(offscreenLabel);
        row->addWidget(onOffscreenWidget);
    }
};

GroupWidget::GroupWidget(const QString& titleKey, bool checkable, bool secondColumn, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Form>()), titleKey(titleKey) {
    ui->setupUi(this);
    // Has to be set before setChecked, which picks the normal or the high-resolution picture by
    // it.
    devicePixelRatio_ = devicePixelRatio();
    setChecked(true);
    // Besides hiding the mark this decides whether a click toggles: mouseReleaseEvent asks for the
    // label's visibility.
    ui->checkLabel->setVisible(checkable);
    ui->onOffscreenWidget->setVisible(secondColumn);
    ui->verticalLine0->setVisible(secondColumn);
    if (!secondColumn) {
        // The header's right edge is the tests' check cell's: the box stands centred over theirs.
        QMargins margins = ui->title->contentsMargins();
        // (110 - 22) / 2 = 44 px, in place of the 21 px used beside the column titles.
        margins.setRight((form_parts::kRowCellWidth - ui->checkLabel->width()) / 2);
        ui->title->setContentsMargins(margins);
    }
    localize();
}

GroupWidget::~GroupWidget() = default;

// Emits nothing, so code that copies a model's state into the header does not set off the toggled
// handlers.
void GroupWidget::setChecked(bool state) {
    checked = state;
    const QString picture = form_parts::pictureFor(
        state ? QStringLiteral("group_checkbox_check.png") : QStringLiteral("group_checkbox_uncheck.png"),
        devicePixelRatio_);
    form_parts::setSheet(ui->checkLabel, QString::fromLatin1(kCheckSheet).arg(picture));
}

void GroupWidget::localize() {
    ui->groupLabel->setText(QtUI::Dictionary::translate(titleKey));
    ui->onscreenLabel->setText(QtUI::Dictionary::translate(QStringLiteral("Onscreen")));
    ui->offscreenLabel->setText(QtUI::Dictionary::translate(QStringLiteral("Offscreen")));
}

void GroupWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Marks that a press began here; a release without it is ignored. The base class is not
        // called, so the press stays accepted and goes no further up to the parent.
        pressedWidget = this;
    }
}

void GroupWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedWidget) {
        return;
    }
    // isVisibleTo leaves the state of the header's own parents out and so answers whether the
    // constructor left the mark shown.
    if (ui->checkLabel->isVisibleTo(this)) {
        setChecked(!checked);
        // Sent before clicked, so a clicked handler already finds the new state. A handler of
        // either signal must not delete the header directly, since its members are still used
        // afterwards.
        emit toggled(checked);
    }
    emit clicked();
    pressedWidget = nullptr;
}
