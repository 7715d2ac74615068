/*
 * Shows a long legal text, either the licence or the privacy statement, and returns the user's
 * answer as the dialog's accepted or rejected result. Both kinds share one layout; the kind
 * decides the dictionary keys, and a separate switch turns the question into plain information
 * with a single button. The widgets are built first with fixed texts, which the translation step
 * then replaces.
 */
#include "ui/EULADialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "FormParts.h"
#include "ui/Dictionary.h"

namespace QtUI {

namespace {

using form_parts::boxLayout;
using form_parts::named;

// The two buttons get their colours through their object names, which setupUi() assigns.
const char* const kDialogStyleSheet = R"(
QWidget#mainWidget { background: #fff; }
QPushButton { border: none; color: #fff; font-size: 14px; }
QPushButton#acceptButton { background: #4389b9; }
QPushButton#rejectButton { background: #342f27; }
)";

// The line buttons and arrows are reduced to nothing, leaving just the handle. A bar 26px wide
// with margins of 10px on both sides leaves 6px for it.
const char* const kTextStyleSheet = R"(
QScrollBar:vertical { border: none; background: #eee; width: 26px; margin: 10px 10px 10px 10px; }
QScrollBar::handle:vertical { border-radius: 3px; background: #ccc; min-height: 340px; }
QScrollBar::add-line:vertical { border: none; height: 0px; subcontrol-position: bottom; subcontrol-origin: margin; }
QScrollBar::sub-line:vertical { border: none; height: 0px; subcontrol-position: top; subcontrol-origin: margin; }
QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical { border: none; background: none; width: 0px; height: 0px; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { border: none; }
)";

QString translated(const char* key) {
    return Dictionary::translate(QString::fromLatin1(key));
}

} // namespace

EULADialog::EULADialog(QWidget* parent, bool infoOnly, Qt::WindowFlags flags, Kind kind)
    : QDialog(parent), infoOnly_(infoOnly), kind_(kind) {
    // Empty flags mean "keep the default". Passing them on would replace the dialog type that
    // QDialog has set, and the window would no longer be a dialog of its own.
    if (flags != Qt::WindowFlags()) {
        setWindowFlags(flags);
    }
    // The order matters: setupUi() creates the buttons that are connected next, and localize()
    // writes to widgets that must already exist.
    setupUi();
    connect(acceptButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(rejectButton, &QPushButton::clicked, this, &QDialog::reject);
    localize();
}

EULADialog::~EULADialog() = default;

// The dialog is created on the heap; a parent deletes it, and without one the caller has to.
EULADialog* EULADialog::createLicenseDialog(QWidget* parent, bool infoOnly, Qt::WindowFlags flags) {
    return new EULADialog(parent, infoOnly, flags, License);
}

EULADialog* EULADialog::createPrivacyDialog(QWidget* parent, bool infoOnly, Qt::WindowFlags flags) {
    return new EULADialog(parent, infoOnly, flags, Privacy);
}

void EULADialog::setupUi() {
    setObjectName(QStringLiteral("EULADialog"));
    resize(760, 480);
    setMinimumSize(760, 480);
    setWindowTitle(QStringLiteral("EULA"));
    setStyleSheet(QString::fromLatin1(kDialogStyleSheet));

    auto* verticalLayout = boxLayout(new QVBoxLayout(this), "verticalLayout", 0);
    auto* mainWidget = named(new QWidget(this), "mainWidget");
    // Has Qt paint this container's background from the style sheet.
    mainWidget->setAttribute(Qt::WA_StyledBackground);
    auto* mainLayout = boxLayout(new QVBoxLayout(mainWidget), "verticalLayout_3", 5, 15, 15, 15, 15);
    textBrowser = named(new QTextBrowser(mainWidget), "textBrowser");
    // The vertical bar stays visible even for a short text, so the wrapping width does not depend
    // on the length. Lines wrap at the widget's edge, which is why the horizontal bar can be
    // switched off.
    textBrowser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textBrowser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textBrowser->setLineWrapMode(QTextEdit::WidgetWidth);
    textBrowser->setStyleSheet(QString::fromLatin1(kTextStyleSheet));

    auto* buttonsWidget = named(new QWidget(mainWidget), "buttonsWidget");
    auto* buttonsLayout = new QHBoxLayout(buttonsWidget);
    buttonsLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    buttonsLayout->setSpacing(0);
    buttonsLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* widget = named(new QWidget(buttonsWidget), "widget");
    auto* widgetLayout = boxLayout(new QHBoxLayout(widget), "horizontalLayout_2", 16);
    acceptButton = named(new QPushButton(QStringLiteral("Accept"), widget), "acceptButton");
    rejectButton = named(new QPushButton(QStringLiteral("Decline"), widget), "rejectButton");
    for (QPushButton* button : {acceptButton, rejectButton}) {
        button->setFixedSize(100, 32);
        widgetLayout->addWidget(button);
    }
    buttonsLayout->addWidget(widget);
    // Item 0 is the spacer; it takes the spare width and pushes the buttons to the right.
    buttonsLayout->setStretch(0, 2);

    mainLayout->addWidget(textBrowser);
    mainLayout->addWidget(buttonsWidget);
    verticalLayout->addWidget(mainWidget);
}

// Can be called again after a change of language, as it sets each text and the visibility of the
// second button anew.
void EULADialog::localize() {
    const bool license = kind_ == License;
    setWindowTitle(translated(license ? "LicenseDialogTitle" : "PrivacyDialogTitle"));
    textBrowser->setText(translated(license ? "LicenseDialogBody" : "PrivacyDialogBody"));
    if (infoOnly_) {
        acceptButton->setText(translated("OK"));
        // With information only there is nothing to decline. The button still gets its text below,
        // and the dialog can still be rejected with the Escape key.
        rejectButton->hide();
    } else {
        // A licence is accepted or declined, while the privacy statement is answered with yes or
        // no; both pairs lead to the same two results.
        acceptButton->setText(translated(license ? "Accept" : "Yes"));
        rejectButton->show();
    }
    rejectButton->setText(translated(license ? "Decline" : "No"));
}

} // namespace QtUI
