/*
 * Shows the system information as a list of rows and, beside it, a panel with the attributes of
 * the row last opened. The list follows systemInfoModel: a reset or data change leads to
 * updateSystemInfo, which rebuilds the rows only when their shown content differs. A click on a
 * row asks the service for its attributes and puts the resulting cursor into attributesModel,
 * whose signals lead to updateAttributes and so fill the panel. currentItem and currentItemId tie
 * the two sides together: the pointer tells a repeated click from a new one, the id finds the open
 * row again after a rebuild. The service should be set before the model, since rows are built as
 * soon as the model arrives.
 */
#include "ui/InfoPage.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <service/BenchmarkService.h>

#include "FormParts.h"
#include "ui/Dictionary.h"
#include "ui/InfoAttributeText.h"
#include "ui/InfoDetailWidget.h"
#include "ui/InfoWidget.h"
#include "ui/ScrollWidget.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

// The # selectors match the object names given in setupUi, so a widget renamed there loses its
// style. detailHiddenButton has text in its background's colour: it can't be seen but still takes
// up room in the bar.
const char* const kStyleSheet =
    "QWidget#mainWidget { background-color: #ffffff; }\n"
    "QWidget#topBar { background-color: #2a5674; }\n"
    "QWidget#detailTopBar { background-color: #2a5674; border: solid #28475c; border-width: 0px 0px 0px 1px; }\n"
    "QWidget#systemInfoDetailsScrollWidgetContainer { border: solid #ddd; border-width: 0px 0px 0px 1px; }\n"
    "QLabel#sectionTitleLabel, QLabel#detailTitleLabel { background-color: #2a5674; color: #fff; "
    "font-weight: bold; font-size: 16px; }\n"
    "QPushButton#detailCloseButton, QPushButton#detailHiddenButton { background-color: #2a5674; border: none; "
    "min-width: 70px; max-width: 70px; color: #fff; font-weight: normal; font-size: 16px; }\n"
    "QPushButton#detailCloseButton:hover { background-color: #2d5c7c; }\n"
    "QPushButton#detailCloseButton:pressed { background-color: #27516d; }\n"
    "QPushButton#detailHiddenButton { color: #2a5674; }\n"
    "QLabel#bottomLine1 { background-color: #4389b9; }\n"
    "QLabel#bottomLine2 { background-color: #54abe7; }\n";

// Used in pairs, one on each side of a title, so that both take an equal share of the free width
// and the title stays centred between them.
QSpacerItem* expandingSpacer() {
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QPushButton* barButton(QWidget* parent, const char* name) {
    auto* button = named(new QPushButton(QStringLiteral("Close"), parent), name);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    return button;
}

QLabel* line(QWidget* parent, const char* name, int height) {
    auto* label = named(new QLabel(parent), name);
    label->setFixedHeight(height);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return label;
}

// The text is read as Latin-1 and is only a start value; localize replaces it where it has a
// translation to set.
QLabel* barTitle(QWidget* parent, const char* name, const char* text) {
    auto* label = named(new QLabel(QString::fromLatin1(text), parent), name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

namespace QtUI {

// Plain pointers to the widgets that the page works with after setup. Their Qt parents own them,
// so destroying the Form deletes no widget.
struct InfoPage::Form {
    QWidget* mainWidget = nullptr;
    QLabel* sectionTitleLabel = nullptr;
    ScrollWidget* systemInfoScrollWidget = nullptr;
    QWidget* detailPanel = nullptr;
    QPushButton* detailHiddenButton = nullptr;
    QLabel* detailTitleLabel = nullptr;
    QPushButton* detailCloseButton = nullptr;
    ScrollWidget* systemInfoDetailsScrollWidget = nullptr;

    void setupUi(QWidget* form) {
        form->setObjectName(QStringLiteral("InfoPage"));
        form->resize(918, 523);
        form->setMinimumSize(0, 0);
        form->setStyleSheet(QString::fromLatin1(kStyleSheet));
        auto* outer = boxLayout(new QVBoxLayout(form), "verticalLayout_2", 0);
        mainWidget = named(new QWidget(form), "mainWidget");
        outer->addWidget(mainWidget);
        outer->addWidget(line(form, "bottomLine1", 1));
        outer->addWidget(line(form, "bottomLine2", 2));

        auto* panels = boxLayout(new QHBoxLayout(mainWidget), "horizontalLayout", 0);
        auto* infoPanel = named(new QWidget(mainWidget), "infoPanel");
        detailPanel = named(new QWidget(mainWidget), "detailPanel");
        // Equal stretch splits the page in halves, about 459 pixels each at a width of 918. A
        // hidden detailPanel takes no space in the layout, so the list then gets the full width.
        panels->addWidget(infoPanel, 1);
        panels->addWidget(detailPanel, 1);

        auto* infoColumn = boxLayout(new QVBoxLayout(infoPanel), "verticalLayout_3", 0);
        auto* topBar = named(new QWidget(infoPanel), "topBar");
        topBar->setFixedHeight(44);
        auto* bar = boxLayout(new QHBoxLayout(topBar), "horizontalLayout_6", 0);
        sectionTitleLabel = barTitle(topBar, "sectionTitleLabel", "System info");
        bar->addItem(expandingSpacer());
        bar->addWidget(sectionTitleLabel);
        bar->addItem(expandingSpacer());
        systemInfoScrollWidget = named(new ScrollWidget(infoPanel), "systemInfoScrollWidget");
        systemInfoScrollWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        infoColumn->addWidget(topBar);
        infoColumn->addWidget(systemInfoScrollWidget);

        auto* detailColumn = boxLayout(new QVBoxLayout(detailPanel), "verticalLayout_4", 0);
        auto* detailTopBar = named(new QWidget(detailPanel), "detailTopBar");
        detailTopBar->setFixedHeight(44);
        auto* detailBar = boxLayout(new QHBoxLayout(detailTopBar), "horizontalLayout_9", 0, 1, 0, 0, 0);
        detailHiddenButton = barButton(detailTopBar, "detailHiddenButton");
        detailTitleLabel = barTitle(detailTopBar, "detailTitleLabel", "Detail");
        detailCloseButton = barButton(detailTopBar, "detailCloseButton");
        // The hidden button mirrors the close button on the other side of the title. Without it
        // the title would be centred in the space left of the close button and not in the whole
        // bar.
        detailBar->addWidget(detailHiddenButton);
        detailBar->addItem(expandingSpacer());
        detailBar->addWidget(detailTitleLabel);
        detailBar->addItem(expandingSpacer());
        detailBar->addWidget(detailCloseButton);
        auto* container = named(new QWidget(detailPanel), "systemInfoDetailsScrollWidgetContainer");
        auto* containerLayout = boxLayout(new QVBoxLayout(container), "verticalLayout_5", 0);
        systemInfoDetailsScrollWidget = named(new ScrollWidget(container), "systemInfoDetailsScrollWidget");
        systemInfoDetailsScrollWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        containerLayout->addWidget(systemInfoDetailsScrollWidget);
        detailColumn->addWidget(detailTopBar);
        detailColumn->addWidget(container);
    }
};

InfoPage::InfoPage(QWidget* parent) : QWidget(parent), ui(std::make_unique<Form>()) {
    ui->setupUi(this);
    ui->detailPanel->hide();
    connect(ui->detailCloseButton, &QPushButton::clicked, this, &InfoPage::onDetailCloseButtonClicked);
    // onInfoClicked only sets a cursor on the model and never calls updateAttributes itself, so
    // the detail list depends on these two connections.
    connect(&attributesModel, &QAbstractItemModel::modelReset, this, &InfoPage::updateAttributes);
    connect(&attributesModel, &QAbstractItemModel::dataChanged, this, &InfoPage::updateAttributes);
    localize();
}

// The item widgets and the attributes model let go of their cursors while the service exists.
InfoPage::~InfoPage() {
    // This has to happen in the destructor's body, where ui still exists: a model signal that
    // reaches updateAttributes still finds the detail list.
    ui->systemInfoScrollWidget->clear();
    attributesModel.setCursor(nullptr);
}

// Setting the service doesn't rebuild the list. Rows built while it is null get no cursor, and a
// later refresh with unchanged rows won't add one.
void InfoPage::setBenchmarkService(BenchmarkService* newService) {
    service = newService;
}

void InfoPage::setSystemInfoModel(CursorListModel* model) {
    systemInfoModel = model;
    connect(model, &QAbstractItemModel::modelReset, this, &InfoPage::updateSystemInfo);
    connect(model, &QAbstractItemModel::dataChanged, this, &InfoPage::updateSystemInfo);
    // A model that is already filled may send no further signal, so the list is built once here.
    updateSystemInfo();
}

// Can run again after a change of language. The detail title is chosen by the application's name,
// compared in lower case; a name that matches neither case leaves the title as it is.
void InfoPage::localize() {
    ui->sectionTitleLabel->setText(Dictionary::translate(QStringLiteral("TabInfo")));
    ui->detailCloseButton->setText(Dictionary::translate(QStringLiteral("Close")));
    form_parts::fitCloseButtonAndTwin(ui->detailCloseButton, ui->detailHiddenButton);
    const QString application = QCoreApplication::applicationName().toLower();
    if (application.contains(QLatin1String("vantrel"))) {
        ui->detailTitleLabel->setText(Dictionary::translate(QStringLiteral("TabGlInfo")));
    } else if (application.contains(QLatin1String("numbrel"))) {
        ui->detailTitleLabel->setText(Dictionary::translate(QStringLiteral("TabClInfo")));
    }
    for (int i = 0; i < ui->systemInfoScrollWidget->count(); ++i) {
        if (auto* item = qobject_cast<InfoWidget*>(ui->systemInfoScrollWidget->itemAt(i))) {
            item->localize();
        }
    }
    // Translated titles can have other widths, so the shared column is measured again.
    alignTitleColumns();
}

// Uses service without a check, so callers must make sure that it is set.
CursorPtr InfoPage::attributesOf(const QModelIndex& item) {
    return makeCursorPtr(service->getSystemInfoAttributes(
        static_cast<std::uint64_t>(item.data(IdRole).toLongLong())));
}

// What a row shows: a refresh that changes none of it leaves the list (and an open item) alone.
QStringList InfoPage::shownRowsOf(const CursorListModel* model) {
    // Each row becomes one string, joined with a control character that isn't expected in the
    // texts, so that "ab" + "c" and "a" + "bc" stay different. The icon isn't part of it: a change
    // of the icon alone causes no rebuild. A null model gives an empty list.
    QStringList rows;
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        rows << QStringList{index.data(Qt::DisplayRole).toString(), index.data(MajorRole).toString(),
                            index.data(MinorRole).toString(), index.data(IdRole).toString(),
                            index.data(AttributesJsonRole).toString(),
                            QString::number(model->flags(index).testFlag(Qt::ItemIsEnabled))}
                    .join(QChar(0x1f));
    }
    return rows;
}

void InfoPage::updateSystemInfo() {
    QStringList rowsNow = shownRowsOf(systemInfoModel);
    if (ui->systemInfoScrollWidget->count() > 0 && rowsNow == shownRows) {
        return;
    }
    shownRows = std::move(rowsNow);
    // Keeps the scroll widget from emitting signals of its own until the rebuild, including the
    // title alignment, is over.
    const QSignalBlocker blocker(ui->systemInfoScrollWidget);
    ui->systemInfoScrollWidget->clear();
    // The old rows have been cleared, so the pointer must not be compared with later senders. The
    // loop below sets it again if the open item is still present.
    currentItem = nullptr;
    if (!systemInfoModel) {
        return;
    }
    const int rows = systemInfoModel->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = systemInfoModel->index(row, 0);
        const QVariant icon = index.data(Qt::DecorationRole);
        auto* item = new InfoWidget(index.data(Qt::DisplayRole).toString(),
                                    icon.canConvert<QIcon>() ? icon.value<QIcon>() : QIcon(),
                                    index.data(MajorRole).toString(), index.data(MinorRole).toString(), this);
        item->setItemIndex(index);
        connect(item, &InfoWidget::clicked, this, &InfoPage::onInfoClicked);
        // A refresh keeps the open item: a click on it closes the attributes as before.
        if (!ui->detailPanel->isHidden() && index.data(IdRole).toLongLong() == currentItemId) {
            // Matched by id because the widget is new. With the panel hidden currentItem stays
            // null, and the next click on that row loads its attributes afresh.
            currentItem = item;
        }
        const bool enabled = systemInfoModel->flags(index).testFlag(Qt::ItemIsEnabled);
        item->setArrowVisible(enabled);
        // A disabled row with attributes gets its cursor right away. For an enabled row the
        // attributes are requested only when it is clicked.
        if (!enabled && !index.data(AttributesJsonRole).toString().isEmpty() && service) {
            item->setCursor(attributesOf(index));
        }
        ui->systemInfoScrollWidget->addItem(item);
    }
    alignTitleColumns();
}

// Works in two passes, as the widest title is known only after all rows are measured: widths of
// 60, 95 and 80 give every row 95.
void InfoPage::alignTitleColumns() {
    std::vector<InfoWidget*> items;
    int widest = 0;
    for (int row = 0; row < ui->systemInfoScrollWidget->count(); ++row) {
        if (auto* item = qobject_cast<InfoWidget*>(ui->systemInfoScrollWidget->itemAt(row))) {
            items.push_back(item);
            widest = std::max(widest, item->titleWidth());
        }
    }
    for (InfoWidget* item : items) {
        item->setTitleWidth(widest);
    }
}

void InfoPage::toggleDetailPanel() {
    // isHidden reports the panel's own state. isVisible would also be false while the page itself
    // isn't shown, and the toggle would then go the wrong way.
    ui->detailPanel->setVisible(ui->detailPanel->isHidden());
}

// Must run as a slot, since sender() is null in a direct call. Clicking row A opens the panel, A
// again closes it, and a third click reopens it with the attributes already loaded; clicking B
// while A is open swaps the content and leaves the panel open.
void InfoPage::onInfoClicked() {
    auto* item = qobject_cast<InfoWidget*>(sender());
    if (!item) {
        return;
    }
    if (item == currentItem) {
        toggleDetailPanel();
        return;
    }
    if (!service) {
        return;
    }
    attributesModel.setCursor(attributesOf(item->itemIndex()));
    ui->detailTitleLabel->setText(Dictionary::translate(item->itemIndex().data(Qt::DisplayRole).toString()));
    currentItem = item;
    currentItemId = item->itemIndex().data(IdRole).toLongLong();
    if (ui->detailPanel->isHidden()) {
        toggleDetailPanel();
    }
}

void InfoPage::onDetailCloseButtonClicked() {
    // currentItem is kept, so a click on the same row reopens the panel without a new request.
    toggleDetailPanel();
}

void InfoPage::updateAttributes() {
    ui->systemInfoDetailsScrollWidget->clear();
    const int rows = attributesModel.rowCount();
    // A device's vendor decides how its packed driver version reads.
    quint32 vendorId = 0;
    // A separate pass, because the vendor's row may come after the version's. For vendor 0x10de
    // the packed version 2246066368 reads as 535.129.3, for another known vendor as 535.516.192;
    // while vendorId is 0 the number is shown unpacked.
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = attributesModel.index(row, 0);
        if (index.data(Qt::DisplayRole).toString() == QLatin1String("vendorID")) {
            vendorId = index.data(ValueRole).toUInt();
        }
    }
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = attributesModel.index(row, 0);
        const QString name = index.data(Qt::DisplayRole).toString();
        ui->systemInfoDetailsScrollWidget->addItem(
            new InfoDetailWidget(attributeTitle(name), attributeValueText(name, index.data(ValueRole), vendorId),
                                 ui->systemInfoDetailsScrollWidget));
    }
}

} // namespace QtUI
