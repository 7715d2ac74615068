/*
 * Lets the user pick a test, compares the own device's score with other devices and opens a duel
 * against one of them. Data moves in a chain of three models: the result model fills the test
 * list, choosing a test or typing a filter sets a new cursor on the compare model, and clicking a
 * device sets one on the duel model. Model signals then rebuild the matching list. The chosen
 * test, its unit and the filter are kept as members, because later queries and pages of rows need
 * them.
 */
#include "ui/ComparePage.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

#include <service/BenchmarkService.h>

#include "FormParts.h"
#include "ui/CompareWidget.h"
#include "ui/CursorListModel.h"
#include "ui/Dictionary.h"
#include "ui/DuelWidget.h"
#include "ui/ScrollWidget.h"
#include "ui/SelectableScrollWidget.h"
#include "ui/TestWidget.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

const char* const kListPanelSheet = "QWidget#compareListPanel { border: 1px solid #dadada; }";
// The rules select by object name, so a part renamed in setupUi() or its helpers loses its look.
const char* const kStyleSheet =
    "QWidget#topBar, QWidget#duelTopBar { background-color: #2a5674; }\n"
    "QWidget#searchPanel { border: solid #dadada; border-width: 1px 1px 0px 0px; background-color: #ffffff; }\n"
    "QWidget#deviceHeaderWidget, QLabel#yourDeviceLabel, QLabel#otherDeviceLabel { background-color: #d4eaf9; "
    "font-size: 14px; }\n"
    "QLabel#sectionTitleLabel, QLabel#duelSectionTitleLabel { background-color: #2a5674; color: #fff; "
    "font-weight: bold; font-size: 16px; }\n"
    "QPushButton#duelSectionCloseButton, QPushButton#duelSectionHiddenButton { background-color: #2a5674; "
    "border: none; min-width: 70px; max-width: 70px; color: #fff; font-weight: normal; font-size: 16px; }\n"
    "QPushButton#duelSectionCloseButton:hover { background-color: #2d5c7c; }\n"
    "QPushButton#duelSectionCloseButton:pressed { background-color: #27516d; }\n"
    "QPushButton#duelSectionHiddenButton { color: #2a5674; }\n"
    "QLabel#bottomLine1 { background-color: #4389b9; }\n"
    "QLabel#bottomLine2 { background-color: #54abe7; }\n"
    "QLineEdit#searchLineEdit { font-size: 14px; border: 1px solid #ccc; background-color: #fff; outline: none; }\n"
    "QLabel#loupeLabel { border-image: url(:/loupe.png) 0 0 0 0 stretch stretch; }\n";

const char* const kRetinaLoupeSheet =
    "QLabel#loupeLabel         {             border-image: url(:/retina_loupe.png) 0 0 0 0 stretch stretch;         }";

// Has no parent; the layout that takes it with addItem() owns it.
QSpacerItem* expandingSpacer() {
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Both ends of the duel bar are built here, so that they match in size and the title between them
// stays centred.
QPushButton* barButton(QWidget* parent, const char* name) {
    auto* button = named(new QPushButton(QStringLiteral("Close"), parent), name);
    button->setFlat(true);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    return button;
}

QLabel* line(QWidget* parent, const char* name, int height) {
    auto* label = named(new QLabel(parent), name);
    label->setFixedHeight(height);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return label;
}

// A model row without an icon gives a null icon instead of a failed conversion.
QIcon iconOf(const QVariant& value) {
    return value.canConvert<QIcon>() ? value.value<QIcon>() : QIcon();
}

// The service takes C strings, so callers have to keep the returned string in a variable while its
// c_str() is in use.
std::string utf8(const QVariant& value) {
    return value.toString().toUtf8().toStdString();
}

} // namespace

namespace QtUI {

// Holds the page's widgets as plain pointers. Their Qt parents own them, so destroying the form
// deletes none of them.
struct ComparePage::Form {
    QWidget* mainWidget = nullptr;
    QWidget* comparePanel = nullptr;
    QWidget* topBar = nullptr;
    QLabel* sectionTitleLabel = nullptr;
    SelectableScrollWidget* testListWidget = nullptr;
    QWidget* compareListPanel = nullptr;
    QVBoxLayout* compareListLayout = nullptr;
    ScrollWidget* compareScrollWidget = nullptr;
    QWidget* searchPanel = nullptr;
    QLineEdit* searchLineEdit = nullptr;
    QLabel* loupeLabel = nullptr;
    QWidget* duelPanel = nullptr;
    QWidget* duelTopBar = nullptr;
    QPushButton* duelSectionHiddenButton = nullptr;
    QLabel* duelSectionTitleLabel = nullptr;
    QPushButton* duelSectionCloseButton = nullptr;
    QWidget* deviceHeaderWidget = nullptr;
    QLabel* yourDeviceLabel = nullptr;
    QLabel* otherDeviceLabel = nullptr;
    ScrollWidget* duelScrollWidget = nullptr;

    // Builds from the outside in: each helper needs its panel to exist, and applySheet() comes
    // last because it uses the finished parts.
    void setupUi(QWidget* form) {
        form->setObjectName(QStringLiteral("ComparePage"));
        form->setWindowTitle(QStringLiteral("ComparePage"));
        form->setMinimumSize(0, 0);
        auto* outer = boxLayout(new QVBoxLayout(form), "verticalLayout", 0);
        mainWidget = named(new QWidget(form), "mainWidget");
        outer->addWidget(mainWidget);
        outer->addWidget(line(form, "bottomLine1", 1));
        outer->addWidget(line(form, "bottomLine2", 2));

        auto* panels = boxLayout(new QHBoxLayout(mainWidget), "horizontalLayout_3", 0);
        comparePanel = named(new QWidget(mainWidget), "comparePanel");
        duelPanel = named(new QWidget(mainWidget), "duelPanel");
        // Stretch factors of 2 and 1 give the duel panel about a third of the width: 300 of 900
        // pixels. While the duel panel is hidden, the compare panel has all of it.
        panels->addWidget(comparePanel, 2);
        panels->addWidget(duelPanel, 1);
        setupComparePanel();
        setupDuelPanel();
        applySheet(form);
    }

    // The page's rules go onto the parts they name rather than onto the page: every rule of an
    // ancestor is matched against each label of every bar and duel row, which made a page of
    // bars a quarter slower. The lists' own sheets already give them and their scroll bars
    // this look.
    void applySheet(QWidget* form) {
        const QString sheet = QString::fromLatin1(kStyleSheet);
        for (QWidget* part : {topBar, searchPanel, duelTopBar, deviceHeaderWidget}) {
            part->setStyleSheet(sheet);
        }
        for (const char* name : {"bottomLine1", "bottomLine2"}) {
            // The result is used unchecked, so these names have to be the ones given to line() in
            // setupUi().
            form->findChild<QWidget*>(QString::fromLatin1(name))->setStyleSheet(sheet);
        }
        compareListPanel->setStyleSheet(QString::fromLatin1(kListPanelSheet));
    }

    // Puts the title bar on top and, below it, the test list beside the compare list at 1 to 2.
    // When the test list is hidden, the compare list takes over its space.
    void setupComparePanel() {
        auto* column = boxLayout(new QVBoxLayout(comparePanel), "verticalLayout_6", 0);
        topBar = named(new QWidget(comparePanel), "topBar");
        topBar->setFixedHeight(44);
        auto* bar = boxLayout(new QHBoxLayout(topBar), "horizontalLayout_6", 0);
        sectionTitleLabel = named(new QLabel(QStringLiteral("Compare"), topBar), "sectionTitleLabel");
        sectionTitleLabel->setAlignment(Qt::AlignCenter);
        // Equal expanding spacers on both sides keep the title in the middle.
        bar->addItem(expandingSpacer());
        bar->addWidget(sectionTitleLabel);
        bar->addItem(expandingSpacer());
        column->addWidget(topBar);

        // Created without a parent, since addLayout() below hands it to the column. The widgets in
        // it already belong to comparePanel.
        auto* lists = new QHBoxLayout();
        lists->setObjectName(QStringLiteral("horizontalLayout"));
        lists->setSpacing(0);
        testListWidget = named(new SelectableScrollWidget(comparePanel), "testListWidget");
        compareListPanel = named(new QWidget(comparePanel), "compareListPanel");
        lists->addWidget(testListWidget, 1);
        lists->addWidget(compareListPanel, 2);
        column->addLayout(lists);

        // Kept as a member because the constructor later inserts the own device's row at its top,
        // above the scrolling list.
        compareListLayout = boxLayout(new QVBoxLayout(compareListPanel), "verticalLayout_3", 0, 1, 0, 0, 0);
        compareScrollWidget = named(new ScrollWidget(compareListPanel), "compareScrollWidget");
        compareScrollWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        searchPanel = named(new QWidget(compareListPanel), "searchPanel");
        compareListLayout->addWidget(compareScrollWidget);
        compareListLayout->addWidget(searchPanel);

        auto* search = boxLayout(new QHBoxLayout(searchPanel), "horizontalLayout_2", 0, 10, 10, 1, 10);
        searchLineEdit = named(new QLineEdit(searchPanel), "searchLineEdit");
        searchLineEdit->setMinimumHeight(32);
        searchLineEdit->setPlaceholderText(QStringLiteral("Type here to filter result"));
        loupeLabel = named(new QLabel(searchPanel), "loupeLabel");
        loupeLabel->setMinimumSize(32, 32);
        search->addWidget(searchLineEdit);
        search->addWidget(loupeLabel);
    }

    void setupDuelPanel() {
        auto* column = boxLayout(new QVBoxLayout(duelPanel), "verticalLayout_7", 0);
        duelTopBar = named(new QWidget(duelPanel), "duelTopBar");
        duelTopBar->setFixedHeight(44);
        auto* bar = boxLayout(new QHBoxLayout(duelTopBar), "horizontalLayout_8", 10);
        // The sheet gives its text the same colour as the bar, so it cannot be seen. It balances
        // the close button at the other end, which keeps the title centred.
        duelSectionHiddenButton = barButton(duelTopBar, "duelSectionHiddenButton");
        duelSectionTitleLabel = named(new QLabel(QStringLiteral("Duel"), duelTopBar), "duelSectionTitleLabel");
        duelSectionCloseButton = barButton(duelTopBar, "duelSectionCloseButton");
        bar->addWidget(duelSectionHiddenButton);
        bar->addItem(expandingSpacer());
        bar->addWidget(duelSectionTitleLabel);
        bar->addItem(expandingSpacer());
        bar->addWidget(duelSectionCloseButton);
        column->addWidget(duelTopBar);

        deviceHeaderWidget = named(new QWidget(duelPanel), "deviceHeaderWidget");
        deviceHeaderWidget->setFixedHeight(54);
        auto* header = boxLayout(new QHBoxLayout(deviceHeaderWidget), "horizontalLayout_4", 0, 6, 6, 6, 6);
        yourDeviceLabel = named(new QLabel(QStringLiteral("Your device"), deviceHeaderWidget), "yourDeviceLabel");
        otherDeviceLabel = named(new QLabel(QStringLiteral("Other device"), deviceHeaderWidget), "otherDeviceLabel");
        otherDeviceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Lets a long heading use a second line instead of widening the panel.
        otherDeviceLabel->setWordWrap(true);
        header->addWidget(yourDeviceLabel, 1);
        header->addItem(expandingSpacer());
        header->addWidget(otherDeviceLabel, 1);
        column->addWidget(deviceHeaderWidget);

        duelScrollWidget = named(new ScrollWidget(duelPanel), "duelScrollWidget");
        duelScrollWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        column->addWidget(duelScrollWidget);
    }
};

ComparePage::ComparePage(QWidget* parent) : QWidget(parent), ui(std::make_unique<Form>()) {
    ui->setupUi(this);
    // A sheet set on the label itself takes precedence over the rule it gets from searchPanel, so
    // only the image changes on high-density screens.
    if (devicePixelRatioF() > 1.0) {
        ui->loupeLabel->setStyleSheet(QString::fromLatin1(kRetinaLoupeSheet));
    }
    connect(ui->testListWidget, &SelectableScrollWidget::currentItemChanged, this, &ComparePage::onTestItemChanged);
    // textEdited comes from the user's edits only, not from text set in code.
    connect(ui->searchLineEdit, &QLineEdit::textEdited, this, &ComparePage::onSearchFilter);
    connect(ui->compareScrollWidget, &ScrollWidget::scrolled, this, &ComparePage::onScrolled);
    connect(ui->duelSectionCloseButton, &QPushButton::clicked, this, &ComparePage::onDuelCloseClicked);
    // Stays hidden until onDeviceClicked() opens a duel.
    ui->duelPanel->hide();

    // A score of -1 stands for no result. The row starts without a parent and gets one from the
    // layout it is inserted into; sitting outside the scroll widget, it stays in view while the
    // other devices scroll.
    ownDeviceRow = CompareWidget::create(QStringLiteral("YourDevice"), QString(), -1.0, 0.0, -1.0, QString(),
                                         QIcon(QStringLiteral(":/retina_device.png")), nullptr);
    ui->compareListLayout->insertWidget(0, ownDeviceRow);
    ownDeviceRow->show();

    ui->searchLineEdit->setPlaceholderText(QString());
    // Has to follow the creation of ownDeviceRow, which localize() uses without a check.
    localize();
}

// Defined here because the unique_ptr needs the complete Form in order to delete it.
ComparePage::~ComparePage() = default;

void ComparePage::setBenchmarkService(BenchmarkService* newService) {
    // The page does not take ownership. While no service is set, filtering and clicking a device
    // do nothing.
    service = newService;
}

void ComparePage::setResultModel(CursorListModel* model) {
    resultModel = model;
    // Both signals lead to a full rebuild, so the slot does not look at which rows changed. It
    // runs only through these connections and can therefore use the model without a null check.
    connect(model, &QAbstractItemModel::dataChanged, this, &ComparePage::onResultListUpdated);
    connect(model, &QAbstractItemModel::modelReset, this, &ComparePage::onResultListUpdated);
}

void ComparePage::setCompareModel(CursorListModel* model) {
    compareModel = model;
    connect(model, &QAbstractItemModel::dataChanged, this, &ComparePage::onCompareListUpdated);
    connect(model, &QAbstractItemModel::modelReset, this, &ComparePage::onCompareListUpdated);
}

void ComparePage::setDuelModel(CursorListModel* model) {
    duelModel = model;
    connect(model, &QAbstractItemModel::dataChanged, this, &ComparePage::onDuelListUpdated);
    connect(model, &QAbstractItemModel::modelReset, this, &ComparePage::onDuelListUpdated);
}

void ComparePage::localize() {
    ui->sectionTitleLabel->setText(Dictionary::translate(QStringLiteral("TabCompare")));
    ui->yourDeviceLabel->setText(Dictionary::translate(ui->yourDeviceLabel->text()));
    ui->searchLineEdit->setPlaceholderText(Dictionary::translate(QStringLiteral("Search")));
    ownDeviceRow->localize();
    ui->duelSectionCloseButton->setText(Dictionary::translate(QStringLiteral("Close")));
    form_parts::fitCloseButtonAndTwin(ui->duelSectionCloseButton, ui->duelSectionHiddenButton);
}

bool ComparePage::hasOwnResult(const QModelIndex& index) {
    // Both conditions are needed: the marker text rules a row out whatever its score, and a
    // missing score converts to 0.0 and fails the second test.
    return index.data(MajorRole).toString() != QLatin1String("Results_NA") &&
           index.data(PrimaryScoreRole).toDouble() > 0.0;
}

void ComparePage::onResultListUpdated() {
    ui->testListWidget->clear();
    const int rows = resultModel->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = resultModel->index(row, 0);
        // Only tests with a result of the user's own have anything to compare.
        if (!hasOwnResult(index)) {
            continue;
        }
        auto* test = new TestWidget(index.data(Qt::DisplayRole).toString(), index.data(Qt::ToolTipRole).toString(),
                                    {}, TestWidget::Kind::Selectable, ui->testListWidget->itemParent());
        // A plain QModelIndex does not survive a model reset. Since every reset rebuilds this
        // list, the rows do not go on using old ones.
        test->setIndex(index);
        test->setIcon(iconOf(index.data(Qt::DecorationRole)));
        ui->testListWidget->addItem(test);
    }
    // Reached with an empty model as well as with rows that were all skipped.
    if (ui->testListWidget->count() == 0) {
        showNoTest();
        return;
    }
    ui->testListWidget->setCurrentRow(0);
}

// Without a test of the own device's (the history cleared) nothing is left to compare: the own row
// shows no score and the compare list of the test that was chosen goes, without asking the service.
void ComparePage::showNoTest() {
    // Cleared along with the row, so that a later search does not ask for the test that is gone.
    selectedTest.clear();
    unit.clear();
    ownDeviceRow->setTitle(QStringLiteral("YourDevice"), QStringLiteral(""));
    ownDeviceRow->setScore(-1.0, -1.0);
    ownDeviceRow->setMetric(QString());
    if (compareModel != nullptr) {
        // The null cursor takes the place of a query.
        compareModel->setCursor(nullptr);
    }
}

void ComparePage::onTestItemChanged(SelectableWidget* current, SelectableWidget*) {
    auto* test = qobject_cast<TestWidget*>(current);
    // Covers a null `current` too, since qobject_cast passes null on. Returning before the hide()
    // below leaves the list visible.
    if (!test) {
        return;
    }
    ui->testListWidget->hide();
    const QModelIndex index = test->modelIndex();
    selectedTest = utf8(index.data(Qt::DisplayRole));
    // The own row first, so that compare rows arriving at once measure its new score, and a test
    // without compare rows measures it against the last reference.
    ownDeviceRow->setTitle(index.data(DeviceNameRole).toString(), QStringLiteral(""));
    // Has to be set before the query, because appendCompareRows() gives this unit to each row it
    // creates.
    unit = index.data(PrimaryUnitRole).toString();
    ownDeviceRow->setScore(index.data(PrimaryScoreRole).toDouble(), index.data(SecondaryScoreRole).toDouble());
    ownDeviceRow->setMetric(unit);
    ownDeviceRow->setMaxScore(ownDeviceRow->referenceScore());
    queryCompareResults();
    ui->testListWidget->show();
}

void ComparePage::onSearchFilter(const QString& text) {
    // The filter stays in force when another test is chosen, as both paths go through
    // queryCompareResults().
    filter = text.toUtf8().toStdString();
    queryCompareResults();
}

// The one place that asks for compare rows, always with the current test and filter together. The
// rows do not come back from here: they are shown when the model signals its change.
void ComparePage::queryCompareResults() {
    if (!service || !compareModel) {
        return;
    }
    compareModel->setCursor(makeCursorPtr(service->getCompareResults(selectedTest.c_str(), filter.c_str())));
}

void ComparePage::onCompareListUpdated() {
    // A new list starts at its top: a bar left at the end would clamp to the shorter list's end
    // and page in more rows at once.
    ui->compareScrollWidget->findChild<QScrollArea*>()->verticalScrollBar()->setValue(0);
    // Has to come before appendCompareRows(), which takes the number of rows shown as the place to
    // go on from.
    ui->compareScrollWidget->clear();
    appendCompareRows();
}

// Adds the next page of rows, both for a new list and while scrolling. The number of rows already
// shown is the only record of progress: with a page size of 20 and 45 rows, the calls add 0 to 19,
// 20 to 39, 40 to 44 and then nothing.
void ComparePage::appendCompareRows() {
    ownDeviceRow->hide();
    const int total = compareModel->rowCount();
    const int shown = ui->compareScrollWidget->count();
    double reference = 1000.0;
    if (total >= 1) {
        // The first row's score is the yardstick for all bars, the own one included, so that their
        // lengths can be compared across pages. With no rows, the own row keeps the maximum it
        // had.
        reference = compareModel->index(0, 0).data(PrimaryScoreRole).toDouble();
        ownDeviceRow->setMaxScore(reference);
    }
    const int end = std::min(total, shown + kPageSize);
    for (int row = shown; row < end; ++row) {
        const QModelIndex index = compareModel->index(row, 0);
        auto* device = CompareWidget::create(
            index.data(Qt::DisplayRole).toString(), index.data(ApiRole).toString(),
            index.data(PrimaryScoreRole).toDouble(), reference, index.data(SecondaryScoreRole).toDouble(), unit,
            iconOf(index.data(Qt::DecorationRole)), ui->compareScrollWidget->itemParent());
        // onDeviceClicked() reads the device's name and interface back through this index.
        device->setModelIndex(index);
        connect(device, &CompareWidget::clicked, this, &ComparePage::onDeviceClicked);
        ui->compareScrollWidget->addItem(device);
    }
    ownDeviceRow->show();
}

void ComparePage::onScrolled(double value) {
    // Appends before the very end is reached. Once all rows are shown, further calls add nothing.
    if (value > 0.9) {
        appendCompareRows();
    }
}

void ComparePage::onDeviceClicked() {
    // All rows share this slot, so the sender tells which one was clicked. A direct call has no
    // sender and returns below.
    auto* device = qobject_cast<CompareWidget*>(sender());
    if (!device || !service || !duelModel) {
        return;
    }
    const std::string name = utf8(device->modelIndex().data(Qt::DisplayRole));
    const std::string api = utf8(device->modelIndex().data(ApiRole));
    // The clicked row's interface is passed for both sides, so the own device is compared under
    // the same one as the other device.
    duelModel->setCursor(makeCursorPtr(service->getDuelResults(api.c_str(), "own", api.c_str(), name.c_str())));
    // The test list makes room for the duel panel; onDuelCloseClicked() swaps them back.
    ui->testListWidget->hide();
    ui->duelPanel->show();
}

// A duel side's score or frame rate; the row's null (no result on that side) is the row
// widget's -1.
static double duelFigure(const QModelIndex& index, int role) {
    const QVariant value = index.data(role);
    // A null variant would convert to 0.0 and look like a measured zero.
    return value.isNull() || !value.isValid() ? -1.0 : value.toDouble();
}

// Rebuilds the duel rows and fits the panel to them, tracking the widest row on the way.
void ComparePage::onDuelListUpdated() {
    ui->duelScrollWidget->clear();
    int rowWidth = 0;
    for (int row = 0; row < duelModel->rowCount(); ++row) {
        const QModelIndex index = duelModel->index(row, 0);
        auto* duel = DuelWidget::create(
            index.data(Qt::DisplayRole).toString(), iconOf(index.data(Qt::DecorationRole)),
            duelFigure(index, ScoreARole), duelFigure(index, FpsARole), duelFigure(index, ScoreBRole),
            duelFigure(index, FpsBRole), index.data(UnitRole).toString(), ui->duelScrollWidget->itemParent());
        ui->duelScrollWidget->addItem(duel);
        rowWidth = std::max(rowWidth, duel->minimumSizeHint().width());
    }
    // The panel's third of a small window is narrower than a row: the panel then takes the rows'
    // width and the list's scroll bar, so that the other device's scores stay in sight.
    const QScrollBar* bar = ui->duelScrollWidget->findChild<QScrollArea*>()->verticalScrollBar();
    // A widest row of 380 and a scroll bar of 16 give a minimum of 396. An empty list sets it back
    // to 0, so that an earlier duel does not keep the panel wide.
    ui->duelPanel->setMinimumWidth(rowWidth > 0 ? rowWidth + bar->sizeHint().width() : 0);
}

void ComparePage::onDuelCloseClicked() {
    // Undoes what onDeviceClicked() did. The duel rows stay in the hidden panel until the duel
    // model changes again.
    ui->testListWidget->show();
    ui->duelPanel->hide();
}

void ComparePage::onCompareScrollWidgetResized(QSize size) {
    // The own row lies outside the scroll area and does not shrink when a scroll bar appears
    // there. While the content is taller than the view it is therefore limited by hand, to 574 for
    // a width of 600; otherwise QWIDGETSIZE_MAX lifts the limit.
    const bool scrolls = ui->compareScrollWidget->contentHeight() > ui->compareScrollWidget->height();
    ownDeviceRow->setMaximumWidth(scrolls ? size.width() - 26 : QWIDGETSIZE_MAX);
}

} // namespace QtUI
