/*
 * Shows a panel describing one test: a top bar with a centred title and a close button, above a
 * scrolling area with a picture and text. The constructor builds the form, then sets a minimum
 * width from its contents and applies the language. The title is kept as a dictionary key, because
 * the visible text may be shortened to fit; it is worked out anew from the key whenever the panel
 * is shown or resized. Closing is left to the owner, who is told by closeClicked.
 */
#include "ui/DescriptionWidget.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "FormParts.h"
#include "ui/Dictionary.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

// The hidden button has text in the colour of the bar, so it takes up room without being seen.
// Both buttons are held at 70 pixels here, and the selectors depend on the object names set in
// setupUi.
const char* const kStyleSheet =
    "QWidget { background-color: #fff; }\n"
    "QWidget#descriptionTopBar { border: solid #28475c; border-width: 0 0 0 1px; background-color: #2a5674; }\n"
    "QWidget#descriptionScrollAreaWidgetContents { border: solid #ddd; border-width: 0 0 0 1px; }\n"
    "QLabel#descriptionTitleLabel { background-color: #2a5674; color: #fff; font-weight: bold; font-size: 16px; }\n"
    "QPushButton#descriptionCloseButton,#descriptionHiddenButton { background-color: #2a5674; border: none; "
    "min-width: 70px; max-width: 70px; color: #fff; font-weight: normal; font-size: 16px; }\n"
    "QPushButton#descriptionCloseButton:hover { background-color: #2d5c7c; }\n"
    "QPushButton#descriptionCloseButton:pressed { background-color: #27516d; }\n"
    "QPushButton#descriptionHiddenButton { color: #2a5674; }\n"
    "QLabel#descriptionLabel { font-size: 16px; color: #444; }\n"
    "QLabel#testPictureLabel { border-image: url(:/logo.png) 0 0 0 0 stretch stretch; }\n"
    "QScrollBar:vertical { border: none; background: #eee; width: 27px; margin: 10px 10px 10px 10px; }\n"
    "QScrollBar::handle:vertical { border-radius: 3px; background: #ccc; min-height: 340px; }\n"
    "QScrollBar::add-line:vertical { border: none; height: 0px; subcontrol-position: bottom; "
    "subcontrol-origin: margin; }\n"
    "QScrollBar::sub-line:vertical { border: none; height: 0px; subcontrol-position: top; "
    "subcontrol-origin: margin; }\n"
    "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical { border: none; width: 0px; height: 0px; "
    "background: none; }\n"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { border: none; }\n";

// The place marker receives the picture's path in setPicture.
const char* const kPictureSheet = "QLabel#testPictureLabel { border-image: url(%1) 0 0 0 0 stretch stretch; }";

// Both buttons start with the same text and size policy, so that they begin equally wide.
QPushButton* barButton(QWidget* parent, const char* name) {
    auto* button = named(new QPushButton(QStringLiteral("Close"), parent), name);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    button->setFlat(false);
    return button;
}

// Makes a new item on each call, because a layout owns the items added to it and one item cannot
// sit in two places.
QSpacerItem* expandingSpacer() {
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

struct DescriptionWidget::Form {
    QWidget* mainWidget = nullptr;
    QWidget* descriptionTopBar = nullptr;
    QPushButton* descriptionHiddenButton = nullptr;
    QLabel* descriptionTitleLabel = nullptr;
    QPushButton* descriptionCloseButton = nullptr;
    QScrollArea* descriptionScrollArea = nullptr;
    QWidget* descriptionScrollAreaWidgetContents = nullptr;
    QLabel* testPictureLabel = nullptr;
    QLabel* descriptionLabel = nullptr;

    void setupUi(QWidget* form) {
        form->setObjectName(QStringLiteral("DescriptionWidget"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(480, 494);
        form->setStyleSheet(QString::fromLatin1(kStyleSheet));
        auto* outer = boxLayout(new QVBoxLayout(form), "verticalLayout_2", 0);
        mainWidget = named(new QWidget(form), "mainWidget");
        mainWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        outer->addWidget(mainWidget);
        auto* column = boxLayout(new QVBoxLayout(mainWidget), "verticalLayout_4", 0);

        descriptionTopBar = named(new QWidget(mainWidget), "descriptionTopBar");
        descriptionTopBar->setFixedHeight(44);
        auto* bar = boxLayout(new QHBoxLayout(descriptionTopBar), "horizontalLayout_7", 0, 1, 0, 0, 0);
        descriptionHiddenButton = barButton(descriptionTopBar, "descriptionHiddenButton");
        descriptionTitleLabel =
            named(new QLabel(QStringLiteral("Test Name"), descriptionTopBar), "descriptionTitleLabel");
        descriptionCloseButton = barButton(descriptionTopBar, "descriptionCloseButton");
        // The unseen button on the left balances the close button on the right. With equal spacers
        // between them, the title stands in the middle of the bar and not in the middle of what
        // the close button leaves.
        bar->addWidget(descriptionHiddenButton);
        bar->addItem(expandingSpacer());
        bar->addWidget(descriptionTitleLabel);
        bar->addItem(expandingSpacer());
        bar->addWidget(descriptionCloseButton);
        column->addWidget(descriptionTopBar);

        descriptionScrollArea = named(new QScrollArea(mainWidget), "descriptionScrollArea");
        descriptionScrollArea->setFrameShape(QFrame::NoFrame);
        descriptionScrollArea->setLineWidth(0);
        descriptionScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The contents follow the width of the view, so the description wraps to it; with the
        // horizontal scroll bar off, wider contents could not be reached.
        descriptionScrollArea->setWidgetResizable(true);
        // Created without a parent, as the scroll area takes ownership in setWidget below.
        descriptionScrollAreaWidgetContents = named(new QWidget(), "descriptionScrollAreaWidgetContents");
        descriptionScrollAreaWidgetContents->setGeometry(0, 0, 480, 450);
        auto* contents =
            boxLayout(new QVBoxLayout(descriptionScrollAreaWidgetContents), "verticalLayout_6", 0, 1, 0, 0, 0);
        auto* texts = boxLayout(new QVBoxLayout(), "verticalLayout_3", 0);
        auto* pictureRow = boxLayout(new QHBoxLayout(), "horizontalLayout_3", 0, 10, 10, 10, 0);
        testPictureLabel = named(new QLabel(descriptionScrollAreaWidgetContents), "testPictureLabel");
        // The width is fixed, which also gives the panel its minimum width, while the height may
        // shrink from 211 down to 0 when room is short.
        testPictureLabel->setFixedWidth(360);
        testPictureLabel->setMinimumHeight(0);
        testPictureLabel->setMaximumHeight(211);
        testPictureLabel->setScaledContents(true);
        pictureRow->addItem(expandingSpacer());
        pictureRow->addWidget(testPictureLabel);
        pictureRow->addItem(expandingSpacer());
        descriptionLabel = named(new QLabel(QStringLiteral("Test description"), descriptionScrollAreaWidgetContents),
                                 "descriptionLabel");
        descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        descriptionLabel->setWordWrap(true);
        descriptionLabel->setMargin(10);
        descriptionLabel->setScaledContents(false);
        texts->addLayout(pictureRow);
        texts->addWidget(descriptionLabel);
        contents->addLayout(texts);
        // Comes after the layout is in place: Qt needs the contents to have their layout before
        // they are handed to the scroll area.
        descriptionScrollArea->setWidget(descriptionScrollAreaWidgetContents);
        column->addWidget(descriptionScrollArea);
    }
};

DescriptionWidget::DescriptionWidget(QWidget* parent) : QWidget(parent), ui(std::make_unique<Form>()) {
    ui->setupUi(this);
    // The page's share for the panel may be narrower than the picture: the panel keeps the room of
    // its picture and scroll bar, so neither the picture nor the text is cut off at its edge. A
    // minimum of its own holds in any layout, also one that shares by stretch alone.
    QScrollBar* scrollBar = ui->descriptionScrollArea->verticalScrollBar();
    // The scroll bar's width comes from the style sheet, which is applied on polishing; without
    // this call sizeHint could still give the default width.
    scrollBar->ensurePolished();
    setMinimumWidth(ui->descriptionScrollAreaWidgetContents->minimumSizeHint().width() + scrollBar->sizeHint().width());
    connect(ui->descriptionCloseButton, &QPushButton::clicked, this, &DescriptionWidget::closeClicked);
    localize();
}

// Placed after Form's definition, which unique_ptr needs in order to delete it.
DescriptionWidget::~DescriptionWidget() = default;

void DescriptionWidget::setTitle(const QString& key) {
    titleKey = key;
    showTitle();
}

void DescriptionWidget::showTitle() {
    // The name takes the bar's room between its two buttons and no more: a long name is elided, so
    // the panel keeps its share of the page whatever test it describes.
    const QString text = QtUI::Dictionary::translate(titleKey);
    QLabel* label = ui->descriptionTitleLabel;
    const int buttons = std::max(ui->descriptionCloseButton->width(), ui->descriptionHiddenButton->width());
    // The wider button is counted twice because the title is centred between the two. A bar of 480
    // with buttons of 70 leaves 480 - 140 - 4 = 336 pixels for the name.
    const int room = ui->descriptionTopBar->width() - 2 * buttons - 4;
    // Before the panel is visible its widths are not yet settled, so the full text is set and
    // showEvent shortens it later. The full text also stands when no room is left.
    label->setText(isVisible() && room > 0 ? label->fontMetrics().elidedText(text, Qt::ElideRight, room) : text);
}

void DescriptionWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Until setTitle has been called there is no key to translate, and the form's initial text
    // stays.
    if (!titleKey.isNull()) {
        showTitle();
    }
}

void DescriptionWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Needed besides resizeEvent, since a title set while the panel was hidden has not been fitted
    // to the bar.
    if (!titleKey.isNull()) {
        showTitle();
    }
}

void DescriptionWidget::setDescription(const QString& key, const QStringList& arguments) {
    descriptionKey = key;
    descriptionArguments = arguments;
    ui->descriptionLabel->setText(QtUI::Dictionary::translate(key, arguments));
}

// A sheet on the label itself wins over the form's rule, so the given picture replaces the logo
// shown at first. For :/a.png the rule reads url(:/a.png).
void DescriptionWidget::setPicture(const QString& path) {
    form_parts::setSheet(ui->testPictureLabel, QString::fromLatin1(kPictureSheet).arg(path));
}

void DescriptionWidget::localize() {
    ui->descriptionCloseButton->setText(QtUI::Dictionary::translate(QStringLiteral("Close")));
    // The new text may need another width, and the title stays centred only while the unseen
    // button matches the close button, so the two are handled together.
    form_parts::fitCloseButtonAndTwin(ui->descriptionCloseButton, ui->descriptionHiddenButton);
}
