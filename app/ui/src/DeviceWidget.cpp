/*
 * Shows one selectable device: picture and name on the left, and on the right either a radio
 * button or a comment explaining the row. A click in the right half is turned into a click on the
 * radio button, whose toggled signal leads to the row's own mark, colours and signal. The user can
 * mark a row but not unmark it; clearing the mark is left to code that calls setChecked(), which
 * emits nothing. Colours come from dynamic properties and pictures from style sheets, so both are
 * applied by rewriting the sheets.
 */
#include "ui/DeviceWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "FormParts.h"
#include "ui/Dictionary.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

// The # selectors match the object names given in Form::setupUi(), so a widget renamed there loses
// its styling here.
const char* const kStyleSheet =
    "QWidget { background-color: #fff; }\n"
    "QWidget#contentWidget { border: 1px solid #ddd; }\n"
    "QWidget:disabled { background-color: #eee; }\n"
    "QLabel { font-size: 16px; color: #444; }\n"
    "QLabel#commentLabel { font-size: 12px; color: #444; }\n"
    "QLabel#imageLabel { border-image: url(:/cpu.png) 0 0 0 0 stretch stretch; }\n"
    "QWidget#verticalSpace { background-color: #dddddd; }\n"
    "QRadioButton::indicator { width: 22px; height: 22px; }\n"
    "QRadioButton::indicator:unchecked { border-image: url(:/checkbox_uncheck.png) 0 0 0 0 stretch stretch; }\n"
    "QRadioButton::indicator:checked { border-image: url(:/checkbox_check.png) 0 0 0 0 stretch stretch; }\n";

const char* const kRetinaImageSheet =
    "QLabel#imageLabel {             border-image: url(:/retina_cpu.png) 0 0 0 0 stretch stretch;         }";
const char* const kRetinaRadioSheet =
    "QRadioButton::indicator:unchecked {             border-image: url(:/retina_checkbox_uncheck.png) 0 0 0 0 "
    "stretch stretch;         }                 QRadioButton::indicator:checked {                     "
    "border-image: url(:/retina_checkbox_check.png) 0 0 0 0 stretch stretch;         }";
const char* const kCheckWidgetSheet = "QWidget#checkWidget { background-color: %1 }";
// The marker %1 stands here twice, and one arg() call replaces both, so the two indicator states
// get the same background.
const char* const kCheckedRadioSheet =
    "     QRadioButton::indicator:unchecked {         background-color: %1;         border-image: "
    "url(:/retina_checkbox_uncheck.png) 0 0 0 0 stretch stretch;     }         QRadioButton::indicator:checked {  "
    "       background-color: %1;         border-image: url(:/retina_checkbox_check.png) 0 0 0 0 stretch stretch;  "
    "   }";
const char* const kImageSheet = "QLabel#imageLabel {     border-image: url(:/%1) 0 0 0 0 stretch stretch;     }";

struct ImageKind {
    const char* type;
    const char* picture;
};
// Types are compared whole and with case, so the order of entries does not matter and "CPU-iGPU"
// is not taken for "CPU".
constexpr ImageKind kImageKinds[] = {
    {"ACC", "config_acc"},   {"CPU", "config_cpu"},   {"dGPU", "config_dgpu"},
    {"iGPU", "config_igpu"}, {"mGPU", "config_mgpu"}, {"CPU-iGPU", "config_soc"},
};

} // namespace

// The form holds plain pointers because the widgets are children of the row, and Qt deletes them
// with it.
struct DeviceWidget::Form {
    QWidget* contentWidget = nullptr;
    QWidget* titleWidget = nullptr;
    QWidget* verticalSpace = nullptr;
    QWidget* checkWidget = nullptr;
    QLabel* imageLabel = nullptr;
    QLabel* deviceNameLabel = nullptr;
    QRadioButton* radioButton = nullptr;
    QLabel* commentLabel = nullptr;

    void setupUi(QWidget* form) {
        form->setObjectName(QStringLiteral("DeviceWidget"));
        form->setWindowTitle(QStringLiteral("SelectDeviceWidget"));
        form->resize(635, 54);
        form->setMinimumHeight(54);
        form->setAutoFillBackground(false);
        form->setStyleSheet(QString::fromLatin1(kStyleSheet));
        auto* outer = boxLayout(new QVBoxLayout(form), "verticalLayout_3", 0);
        contentWidget = named(new QWidget(form), "contentWidget");
        contentWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        contentWidget->setMinimumHeight(52);
        outer->addWidget(contentWidget);

        auto* row = boxLayout(new QHBoxLayout(contentWidget), "horizontalLayout_3", 0, 0, 0, 1, 1);
        titleWidget = named(new QWidget(contentWidget), "titleWidget");
        verticalSpace = named(new QWidget(contentWidget), "verticalSpace");
        verticalSpace->setFixedWidth(1);
        checkWidget = named(new QWidget(contentWidget), "checkWidget");
        // Title and check area share a stretch of 1 while the separator keeps its fixed pixel, so
        // the two halves divide the remaining width evenly.
        row->addWidget(titleWidget, 1);
        row->addWidget(verticalSpace);
        row->addWidget(checkWidget, 1);

        auto* title = boxLayout(new QHBoxLayout(titleWidget), "horizontalLayout_4", 5, 5, 5, 20, 5);
        imageLabel = form_parts::fixedLabel(titleWidget, "imageLabel", 40, 40);
        imageLabel->setScaledContents(true);
        deviceNameLabel = named(new QLabel(QStringLiteral("Unknown device"), titleWidget), "deviceNameLabel");
        deviceNameLabel->setWordWrap(true);
        title->addWidget(imageLabel);
        title->addWidget(deviceNameLabel);

        auto* check = boxLayout(new QHBoxLayout(checkWidget), "horizontalLayout_2", 0);
        radioButton = named(new QRadioButton(checkWidget), "radioButton");
        radioButton->setFixedSize(22, 22);
        radioButton->setIconSize(QSize(16, 16));
        radioButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Unchecking from code must work; the row keeps its own mark against user unchecks.
        radioButton->setAutoExclusive(false);
        commentLabel = named(new QLabel(QStringLiteral("Comment"), checkWidget), "commentLabel");
        commentLabel->setAlignment(Qt::AlignCenter);
        commentLabel->setWordWrap(true);
        // Equal expanding spacers at both ends keep the radio button or the comment centred,
        // whichever of the two setRowEnabled() leaves visible.
        check->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        check->addWidget(radioButton);
        check->addWidget(commentLabel);
        check->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    }
};

DeviceWidget::DeviceWidget(QWidget* parent) : QWidget(parent), ui(std::make_unique<Form>()) {
    // The colours are properties so that they can be replaced from outside; setChecked() reads
    // them afresh on each call.
    setProperty("selectColor", QStringLiteral("#d4eafc"));
    setProperty("unselectColor", QStringLiteral("#fff"));
    ui->setupUi(this);
    // The ratio is kept because setImageType() later needs it to choose between the plain and the
    // "retina_" picture names.
    pixelRatio = devicePixelRatio();
    if (pixelRatio > 1) {
        ui->imageLabel->setStyleSheet(QString::fromLatin1(kRetinaImageSheet));
        ui->radioButton->setStyleSheet(QString::fromLatin1(kRetinaRadioSheet));
    }
    // Connected after setupUi(), which creates the button.
    connect(ui->radioButton, &QRadioButton::toggled, this, &DeviceWidget::onRadioButtonToggled);
}

// Defined here, where Form is a complete type, because the unique_ptr needs that to delete it.
DeviceWidget::~DeviceWidget() = default;

void DeviceWidget::setTitle(const QString& title) {
    ui->deviceNameLabel->setText(title);
}

// The text is looked up once, at the time of the call, so after a change of language the key has
// to be set again.
void DeviceWidget::setComment(const QString& key) {
    ui->commentLabel->setText(QtUI::Dictionary::translate(key));
}

// Builds the resource name from prefix, table entry and extension: type "dGPU" at a pixel ratio of
// 2 gives "retina_config_dgpu.png", and at 1 "config_dgpu.png".
void DeviceWidget::setImageType(const QString& type) {
    QString name = pixelRatio > 1 ? QStringLiteral("retina_") : QString();
    for (const ImageKind& kind : kImageKinds) {
        if (type == QLatin1String(kind.type)) {
            name += QLatin1String(kind.picture);
            break;
        }
    }
    name += QStringLiteral(".png");
    form_parts::setSheet(ui->imageLabel, QString::fromLatin1(kImageSheet).arg(name));
}

void DeviceWidget::setChecked(bool checked) {
    {
        // Without the blocker the change would reach onRadioButtonToggled(), which would report a
        // change made by code as a user's choice and would undo an uncheck.
        const QSignalBlocker blocker(ui->radioButton);
        ui->radioButton->setChecked(checked);
    }
    const QString color = property(checked ? "selectColor" : "unselectColor").toString();
    form_parts::setSheet(ui->checkWidget, QString::fromLatin1(kCheckWidgetSheet).arg(color));
    form_parts::setSheet(ui->radioButton, QString::fromLatin1(kCheckedRadioSheet).arg(color));
}

bool DeviceWidget::isChecked() const {
    return ui->radioButton->isChecked();
}

// An enabled row offers the radio button; a disabled one shows the comment in its place. The mark
// itself is not changed.
void DeviceWidget::setRowEnabled(bool enabled) {
    setEnabled(enabled);
    ui->radioButton->setVisible(enabled);
    ui->commentLabel->setVisible(!enabled);
}

// Runs for clicks by the user, since setChecked() blocks the signal. A new mark is coloured and
// then announced, so listeners see the row already in its final state.
void DeviceWidget::onRadioButtonToggled(bool checked) {
    if (checked) {
        setChecked(true);
        emit toggled(true);
        return;
    }
    // A click on a marked row has just cleared the button; it is set back silently, so the colours
    // stay right and listeners hear nothing.
    const QSignalBlocker blocker(ui->radioButton);
    ui->radioButton->setChecked(true);
}

// The area in the row's own coordinates, taken from current widths so that it follows resizing: a
// title 317 wide and a separator of 1 put its left edge at 318.
QRect DeviceWidget::checkArea() const {
    return QRect(QPoint(ui->titleWidget->width() + ui->verticalSpace->width(), 0), ui->checkWidget->size());
}

// The press only records where it landed; the action waits for the release, so dragging out of the
// area before letting go does nothing.
void DeviceWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && checkArea().contains(event->pos())) {
        pressTarget = ui->checkWidget;
    }
}

void DeviceWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressTarget == ui->checkWidget && checkArea().contains(event->pos())) {
        // Going through click() rather than setChecked() makes this behave like a click on the
        // button itself, including the signal and the refusal to uncheck.
        ui->radioButton->click();
    }
}
