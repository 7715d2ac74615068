/*
 * Draws one row of information: an icon and title on the left, a dividing line, and on the right a
 * major and a minor text or a grid of names with marks. The grid comes from a model: setCursor
 * hands it a cursor, its signals lead to updateGadgets, which makes the labels, and layoutGadgets
 * arranges them, again after a resize. Title, texts and gadget names are kept untranslated, so
 * localize can write them afresh. A click on the right part is reported only while the arrow is
 * switched on.
 */
#include "ui/InfoWidget.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "ElidedLabel.h"
#include "FormParts.h"
#include "ui/Dictionary.h"
#include "ui/InfoAttributeText.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

const char* const kStyleSheet =
    "QWidget { background-color: #fff; }\n"
    "QWidget#mainWidget { border: 1px solid #ddd; }\n"
    "QLabel#verticalLine { background-color: #ddd; }\n"
    "QLabel#majorLabel { font-size: 14px; color: #444; }\n"
    "QLabel#minorLabel { font-size: 12px; color: #828282; }\n"
    "QLabel#titleLabel { font-size: 16px; color: #54abe7; }\n"
    "QLabel#openArrowLabel { border-image: url(:/arrow.png) 0 0 0 0 stretch stretch; }\n";

// A widget's own sheet wins over an inherited one, so this plain QLabel selector replaces the
// picture that the form's sheet gives the arrow by its object name.
const char* const kRetinaArrowSheet = "QLabel { border-image: url(:/retina_arrow.png) 0 0 0 0 stretch stretch; }";
const char* const kMarkSheet = "QLabel { border-image: url(:/%1) 0 0 0 0 stretch stretch; }";
constexpr int kMarksPerRow = 4;
// Between the title and the column line.
constexpr int kTitleRightMargin = 16;

QString gadgetText(const QString& key) {
    return QtUI::Dictionary::translate(key) + QLatin1Char(':');
}

} // namespace

// Holds plain pointers and deletes nothing: the widgets and layouts belong to the Qt parents that
// setupUi gives them.
struct InfoWidget::Form {
    QWidget* mainWidget = nullptr;
    QWidget* iconPanel = nullptr;
    QLabel* titleIcon = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* verticalLine = nullptr;
    QWidget* infoPanel = nullptr;
    QLabel* majorLabel = nullptr;
    QLabel* minorLabel = nullptr;
    QWidget* gadgetWidget = nullptr;
    QVBoxLayout* gadgetLayout = nullptr;
    QLabel* openArrowLabel = nullptr;

    void setupUi(QWidget* form) {
        form->setObjectName(QStringLiteral("InfoWidget"));
        form->resize(751, 61);
        form->setMinimumHeight(61);
        form->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        form->setAutoFillBackground(false);
        form->setStyleSheet(QString::fromLatin1(kStyleSheet));
        auto* outer = boxLayout(new QVBoxLayout(form), "verticalLayout_3", 0);
        mainWidget = named(new QWidget(form), "mainWidget");
        outer->addWidget(mainWidget);

        auto* row = boxLayout(new QHBoxLayout(mainWidget), "horizontalLayout_2", 0, 0, 0, 1, 1);
        iconPanel = named(new QWidget(mainWidget), "iconPanel");
        verticalLine = form_parts::verticalLine(mainWidget, "verticalLine");
        infoPanel = named(new QWidget(mainWidget), "infoPanel");
        // With stretch 0 the icon panel and the line keep their own widths, and the info panel
        // takes the rest of the row.
        row->addWidget(iconPanel, 0);
        row->addWidget(verticalLine, 0);
        row->addWidget(infoPanel, 1);

        auto* iconColumn = boxLayout(new QVBoxLayout(iconPanel), "verticalLayout_4", 0);
        auto* iconRow = new QHBoxLayout();
        iconRow->setObjectName(QStringLiteral("horizontalLayout"));
        iconRow->setSpacing(20);
        const QMargins margins = iconRow->contentsMargins();
        iconRow->setContentsMargins(16, margins.top(), kTitleRightMargin, margins.bottom());
        titleIcon = form_parts::fixedLabel(iconPanel, "titleIcon", 40, 40);
        titleLabel = named(new QLabel(QStringLiteral("Title"), iconPanel), "titleLabel");
        iconRow->addWidget(titleIcon);
        iconRow->addWidget(titleLabel);
        iconColumn->addLayout(iconRow);

        auto* infoRow = boxLayout(new QHBoxLayout(infoPanel), "horizontalLayout_4", 10, 0, 0, 8, 0);
        auto* infoWidget = named(new QWidget(infoPanel), "infoWidget");
        openArrowLabel = form_parts::fixedLabel(infoPanel, "openArrowLabel", 22, 22);
        openArrowLabel->setAlignment(Qt::AlignCenter);
        infoRow->addWidget(infoWidget);
        infoRow->addWidget(openArrowLabel);

        auto* texts = boxLayout(new QVBoxLayout(infoWidget), "verticalLayout", 4, 22, 8, 0, 6);
        // A value longer than its column is elided: it neither widens the column past the other
        // rows' nor runs out of the row.
        majorLabel = named(new ElidedLabel(QStringLiteral("major"), infoWidget), "majorLabel");
        minorLabel = named(new ElidedLabel(QStringLiteral("minor"), infoWidget), "minorLabel");
        gadgetWidget = named(new QWidget(infoWidget), "gadgetWidget");
        gadgetWidget->setMinimumSize(0, 0);
        gadgetLayout = boxLayout(new QVBoxLayout(gadgetWidget), "verticalLayout_6", 0);
        texts->addWidget(majorLabel);
        texts->addWidget(minorLabel);
        texts->addWidget(gadgetWidget);
    }
};

InfoWidget::InfoWidget(const QString& title, const QIcon& icon, const QString& major, const QString& minor,
                       QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Form>()), title(title), major(major), minor(minor) {
    ui->setupUi(this);
    // The arrow picture is picked once, from the pixel ratio at construction.
    if (devicePixelRatioF() > 1.0) {
        ui->openArrowLabel->setStyleSheet(QString::fromLatin1(kRetinaArrowSheet));
    }
    ui->titleIcon->setPixmap(icon.pixmap(ui->titleIcon->size(), QIcon::Normal, QIcon::Off));
    ui->minorLabel->setVisible(!minor.isEmpty());
    ui->majorLabel->setVisible(!major.isEmpty());
    // The grid starts hidden when there is a text to show; updateGadgets shows it as soon as the
    // model has rows.
    ui->gadgetWidget->setVisible(major.isEmpty() && minor.isEmpty());
    ui->openArrowLabel->hide();
    // Replaces the sample texts of setupUi. The gadget lists are still empty, so only the three
    // fixed labels are written.
    localize();
    connect(&gadgetModel, &QAbstractItemModel::dataChanged, this, &InfoWidget::updateGadgets);
    connect(&gadgetModel, &QAbstractItemModel::modelReset, this, &InfoWidget::updateGadgets);
}

// The model lets go of its cursor before the rows it would report to are gone.
InfoWidget::~InfoWidget() {
    gadgetModel.setCursor(nullptr);
}

void InfoWidget::setCursor(CursorPtr cursor) {
    gadgetModel.setCursor(std::move(cursor));
}

// The width the icon and title ask for. It comes from the panel's layout, so it stays the natural
// width even after setTitleWidth has fixed the panel to another one.
int InfoWidget::titleWidth() const {
    return ui->iconPanel->sizeHint().width();
}

void InfoWidget::setTitleWidth(int width) {
    ui->iconPanel->setFixedWidth(width);
}

// The arrow is more than decoration: mouseReleaseEvent and click emit nothing while it is hidden.
void InfoWidget::setArrowVisible(bool visible) {
    ui->openArrowLabel->setVisible(visible);
}

void InfoWidget::localize() {
    ui->titleLabel->setText(QtUI::Dictionary::translate(title));
    ui->majorLabel->setText(QtUI::itemText(major));
    ui->minorLabel->setText(QtUI::itemText(minor));
    // gadgetKeys[i] is the key behind gadgetLabels[i]; the two lists must grow together and in the
    // same order.
    for (int i = 0; i < gadgetLabels.size(); ++i) {
        gadgetLabels[i]->setText(gadgetText(gadgetKeys[i]));
    }
}

// Makes a name label and a mark for each model row and appends them to three lists that share one
// index. Without rows the grid's visibility is left alone. Placing the widgets is left to
// layoutGadgets.
void InfoWidget::updateGadgets() {
    const int rows = gadgetModel.rowCount();
    if (rows > 0) {
        ui->gadgetWidget->show();
    }
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = gadgetModel.index(row, 0);
        const QString key = index.data(Qt::DisplayRole).toString();
        auto* name = new ElidedLabel(gadgetText(key), ui->gadgetWidget);
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        gadgetLabels.append(name);
        gadgetKeys.append(key);

        auto* mark = new QLabel(ui->gadgetWidget);
        mark->setFixedSize(14, 14);
        mark->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        mark->setAlignment(Qt::AlignCenter);
        const bool supported = index.data(ValueRole).toBool();
        mark->setStyleSheet(QString::fromLatin1(kMarkSheet)
                                .arg(supported ? QStringLiteral("support.png") : QStringLiteral("notsupport.png")));
        gadgetMarks.append(mark);
    }
    // layoutGadgets returns early when the count per row is unchanged. Its count is at least 1, so
    // 0 forces a new arrangement that takes in the new labels.
    gadgetsPerRow = 0;
    layoutGadgets();
}

// Chooses how many gadgets fit side by side and rebuilds the rows only when that number changes,
// since this runs on each resize.
void InfoWidget::layoutGadgets() {
    if (gadgetLabels.isEmpty()) {
        return;
    }
    constexpr int kSpacing = 5;
    int widest = 0;
    for (QLabel* name : gadgetLabels) {
        // One gadget needs its name, the 14-pixel mark and two spacings: a name 76 wide gives 76 +
        // 10 + 14 = 100. The widest one sets the measure for the whole grid.
        widest = std::max(widest, name->sizeHint().width() + 2 * kSpacing + 14);
    }
    // Until the item is shown its width is not the one it will have: four to a row.
    const int room = ui->gadgetWidget->width();
    // With a widest gadget of 100, a room of 350 gives 3 to a row, 1000 gives 10 cut to 4, and 50
    // gives 0 raised to 1, which also keeps the modulo below from dividing by zero.
    const int perRow = isVisible() ? std::clamp(room / std::max(widest, 1), 1, kMarksPerRow) : kMarksPerRow;
    if (perRow == gadgetsPerRow) {
        return;
    }
    gadgetsPerRow = perRow;
    // Deleting a row's layout deletes its items but not the labels and marks, which are children
    // of gadgetWidget and are placed again below.
    while (QLayoutItem* item = ui->gadgetLayout->takeAt(0)) {
        delete item;
    }
    QHBoxLayout* rowLayout = nullptr;
    for (int i = 0; i < gadgetLabels.size(); ++i) {
        if (i % perRow == 0) {
            rowLayout = new QHBoxLayout();
            rowLayout->setSpacing(kSpacing);
            // Inserting at 0 puts each new row above the earlier ones: six gadgets at four to a
            // row show the last two on top and the first four beneath.
            ui->gadgetLayout->insertLayout(0, rowLayout);
        }
        rowLayout->addWidget(gadgetLabels[i]);
        rowLayout->addWidget(gadgetMarks[i]);
        // A full row and the last, perhaps shorter, row end in a spacer that takes up the spare
        // width, so the gadgets stay together at the left.
        if ((i + 1) % perRow == 0 || i + 1 == gadgetLabels.size()) {
            rowLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Preferred));
        }
    }
}

void InfoWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutGadgets();
}

// The info panel's area in this widget's coordinates, worked out from the widths of the two parts
// to its left.
QRect InfoWidget::clickArea() const {
    return QRect(QPoint(ui->iconPanel->width() + ui->verticalLine->width(), 0), ui->infoPanel->size());
}

// Only remembers where the press began. The base class is not called, so the event stays accepted
// and does not go on to the parent.
void InfoWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && clickArea().contains(event->pos())) {
        pressTarget = ui->infoPanel;
    }
}

void InfoWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Press and release must both fall in the info area, so dragging in or out is no click.
    // isHidden() asks about the arrow's own setting, not whether it can be seen on screen at the
    // moment.
    if (clickArea().contains(event->pos()) && pressTarget == ui->infoPanel && !ui->openArrowLabel->isHidden()) {
        emit clicked();
    }
    // Forgotten after any left release, so that an old press cannot pair with a later release.
    pressTarget = nullptr;
}

// Does in code what a mouse click does, under the same condition on the arrow.
void InfoWidget::click() {
    if (!ui->openArrowLabel->isHidden()) {
        emit clicked();
    }
}
