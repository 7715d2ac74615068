/*
 * Builds the start page and ties its buttons to the benchmark service and to the list of settings
 * and tests. Three panels stand side by side: the controls, the test list and a description that
 * takes the controls' place while it is open. The models form a chain: the test list feeds the
 * group proxy, which joins the configuration model in the list that the scroll widget shows.
 * Service and models arrive through setters after construction, so the slots that use them check
 * for null first. Whether the test list is visible decides if a start button runs the chosen tests
 * or all of them.
 */
#include "ui/HomePage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <service/BenchmarkService.h>

#include "FormParts.h"
#include "ui/ApiSelector.h"
#include "ui/ConcatProxyModel.h"
#include "ui/CursorListModel.h"
#include "ui/DescriptionWidget.h"
#include "ui/Dictionary.h"
#include "ui/GroupProxyModel.h"
#include "ui/ItemScrollWidget.h"
#include "ui/MessageBox.h"
#include "ui/PushButton.h"
#include "ui/TestWidget.h"

namespace QtUI {

namespace {

// The # selectors match the object names given in setupUi. The 70 px of the two top bar buttons is
// also the default minimum of fitTopBarButtons, which falls back to this sheet when no text needs
// more, so the two numbers have to change together.
const char* const kPageStyleSheet = R"(
QWidget#contentPanel, QWidget#buttonsPanel { background-color: #fff; }
QLabel#bottomLine1 { background-color: #4389b9; }
QLabel#bottomLine2 { background-color: #54abe7; }
QLabel#logoLabel, QLabel#logoLabel2 { border-image: url(:/logo.png) 0 0 0 0 stretch stretch; }
QLabel#buttonBackgroundLabel { border-image: url(:/start_bg.png) 0 0 0 0 stretch stretch; }
QWidget#testSelectionPanel { background-color: #fff; border-left: 1px solid #ddd; }
QWidget#topBar { background-color: #2a5674; }
QLabel#selectorTitleLabel { color: #fff; font-weight: bold; font-size: 16px; }
QPushButton#selectorCloseButton, QPushButton#selectorStartButton {
	background-color: #2a5674; border: none; min-width: 70px; max-width: 70px; color: #fff; font-size: 16px;
}
QPushButton#selectorCloseButton:hover, QPushButton#selectorStartButton:hover { background-color: #2d5c7c; }
QPushButton#selectorCloseButton:pressed, QPushButton#selectorStartButton:pressed { background-color: #27516d; }
QPushButton#selectorStartButton:disabled { color: #54abe7; }
)";

// The picture buttons paint their pictures from their own style sheets.
const char* const kStartButtonStyleSheet = R"(
QPushButton#startButton {
	color: #000; font-size: 28px; border-image: url(:/start.png) 0 0 0 0 stretch stretch;
}
QPushButton#startButton:hover { border-image: url(:/start_hover.png) 0 0 0 0 stretch stretch; }
QPushButton#startButton:pressed { border-image: url(:/start_pressed.png) 0 0 0 0 stretch stretch; }
)";
const char* const kSelectButtonStyleSheet = R"(
QPushButton#selectButton {
	color: #fff; font-size: 20px; border-image: url(:/select.png) 0 0 0 0 stretch stretch;
}
QPushButton#selectButton:hover { border-image: url(:/select_hover.png) 0 0 0 0 stretch stretch; }
QPushButton#selectButton:pressed { border-image: url(:/select_pressed.png) 0 0 0 0 stretch stretch; }
)";

const char* const kApiSelectButtonStyleSheet =
    "QPushButton {\n\tbackground-color: #54abe7;\n\tborder: none;\n\tmin-height: 40px; max-height: 40px;\n\tcolor: "
    "#ffffff;\n}\n";

// Creates the widget as well, unlike form_parts::named, which only names an existing one. The
// parent owns the result.
template <typename T>
T* named(const char* name, QWidget* parent) {
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void noMargins(QLayout* layout, const char* name) {
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
}

QString translated(const char* key) {
    return Dictionary::translate(QString::fromLatin1(key));
}

} // namespace

// Plain pointers into the page's widget tree: Qt deletes the widgets through their parents, not
// through this struct.
struct HomePage::Form {
    QWidget* contentPanel = nullptr;
    QWidget* controlPanel = nullptr;
    QWidget* buttonsWidget = nullptr;
    QLabel* buttonBackgroundLabel = nullptr;
    PushButton* startButton = nullptr;
    PushButton* selectButton = nullptr;
    QLabel* logoLabel = nullptr;
    QFrame* apiSelectorContent = nullptr;
    QVBoxLayout* apiSelectorLayout = nullptr;
    QPushButton* apiSelectButton = nullptr;
    QLabel* versionLabel = nullptr;
    QWidget* testSelectionPanel = nullptr;
    QPushButton* selectorCloseButton = nullptr;
    QWidget* topBar = nullptr;
    QLabel* selectorTitleLabel = nullptr;
    QPushButton* selectorStartButton = nullptr;
    ItemScrollWidget* testSelectScrollWidget = nullptr;
    DescriptionWidget* descriptionPanel = nullptr;

    void setupUi(QWidget* page) {
        page->setObjectName(QStringLiteral("HomePage"));
        page->setWindowTitle(QStringLiteral("HomePage"));
        page->resize(1169, 789);
        page->setAutoFillBackground(false);
        page->setStyleSheet(QString::fromLatin1(kPageStyleSheet));

        auto* pageLayout = new QVBoxLayout(page);
        noMargins(pageLayout, "verticalLayout_2");
        contentPanel = named<QWidget>("contentPanel", page);
        contentPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* contentLayout = new QHBoxLayout(contentPanel);
        noMargins(contentLayout, "horizontalLayout");

        controlPanel = named<QWidget>("controlPanel", contentPanel);
        auto* controlOuter = new QHBoxLayout(controlPanel);
        noMargins(controlOuter, "horizontalLayout_2");
        auto* controlColumn = new QVBoxLayout();
        controlColumn->setObjectName(QStringLiteral("verticalLayout"));
        controlColumn->setSpacing(0);
        // Equal expanding spacers on both sides keep the column of controls in the middle of its
        // panel.
        controlOuter->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        controlOuter->addLayout(controlColumn);
        controlOuter->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

        buttonsWidget = named<QWidget>("buttonsWidget", controlPanel);
        // This widget has no layout; its children stand at fixed positions, so it must stay large
        // enough for them. The background, for example, reaches to 79 + 245 = 324 across and 137 +
        // 245 = 382 down, inside 350 by 388.
        buttonsWidget->setMinimumSize(350, 388);
        // Created before the buttons because later siblings are stacked on top: made after them,
        // it would cover them and take their clicks.
        buttonBackgroundLabel = named<QLabel>("buttonBackgroundLabel", buttonsWidget);
        buttonBackgroundLabel->setGeometry(79, 137, 245, 245);
        buttonBackgroundLabel->setFixedSize(245, 245);
        startButton = named<PushButton>("startButton", buttonsWidget);
        startButton->setStyleSheet(QString::fromLatin1(kStartButtonStyleSheet));
        startButton->setGeometry(89, 147, 166, 166);
        startButton->setIconSize(QSize(16, 16));
        startButton->setFlat(false);
        startButton->setFitsInCircle(true);
        selectButton = named<PushButton>("selectButton", buttonsWidget);
        selectButton->setStyleSheet(QString::fromLatin1(kSelectButtonStyleSheet));
        // Overlaps the start button, which ends at x 255 and y 313 while this one begins at 223
        // and 280. Being created later it lies on top, so the shared corner is its own.
        selectButton->setGeometry(223, 280, 92, 92);
        QFont selectFont = selectButton->font();
        selectFont.setWeight(50);
        selectButton->setFont(selectFont);
        selectButton->setIconSize(QSize(20, 20));
        selectButton->setCheckable(true);
        selectButton->setChecked(true);
        selectButton->setDefault(false);
        selectButton->setFlat(false);
        selectButton->setFitsInCircle(true);
        logoLabel = named<QLabel>("logoLabel", buttonsWidget);
        logoLabel->setGeometry(65, 2, 244, 82);
        logoLabel->setFixedSize(244, 82);

        apiSelectorContent = named<QFrame>("apiSelectorContent", controlPanel);
        apiSelectorContent->setFrameShape(QFrame::StyledPanel);
        apiSelectorContent->setFrameShadow(QFrame::Raised);
        apiSelectorContent->setMinimumHeight(100);
        // Stays empty until setApiSelector puts the selector into it.
        apiSelectorLayout = new QVBoxLayout(apiSelectorContent);
        noMargins(apiSelectorLayout, "verticalLayout_3");

        apiSelectButton = named<QPushButton>("apiSelectButton", controlPanel);
        apiSelectButton->setStyleSheet(QString::fromLatin1(kApiSelectButtonStyleSheet));
        apiSelectButton->setText(Dictionary::translate(QStringLiteral("Select")));
        versionLabel = named<QLabel>("versionLabel", controlPanel);
        versionLabel->setMinimumHeight(30);
        versionLabel->setAlignment(Qt::AlignCenter);

        // This spacer and the one below the selector grow with the window, so the round buttons
        // float in the height while the select button and the version stay at the bottom.
        controlColumn->addItem(new QSpacerItem(347, 110, QSizePolicy::Minimum, QSizePolicy::Expanding));
        controlColumn->addWidget(buttonsWidget);
        controlColumn->addWidget(apiSelectorContent);
        controlColumn->addItem(new QSpacerItem(347, 100, QSizePolicy::Minimum, QSizePolicy::Expanding));
        controlColumn->addWidget(apiSelectButton);
        controlColumn->addWidget(versionLabel);

        testSelectionPanel = named<QWidget>("testSelectionPanel", contentPanel);
        testSelectionPanel->setAttribute(Qt::WA_StyledBackground);
        auto* selectionLayout = new QVBoxLayout(testSelectionPanel);
        noMargins(selectionLayout, "verticalLayout_4");
        // Leaves one pixel for the panel's left border from the style sheet. noMargins has just
        // set all margins to zero, so this must follow it.
        selectionLayout->setContentsMargins(1, 0, 0, 0);
        topBar = named<QWidget>("topBar", testSelectionPanel);
        topBar->setAttribute(Qt::WA_StyledBackground);
        topBar->setFixedHeight(44);
        auto* topBarLayout = new QHBoxLayout(topBar);
        topBarLayout->setObjectName(QStringLiteral("horizontalLayout_6"));
        // showSelectorTitle reads this spacing back when it works out the title's room.
        topBarLayout->setSpacing(10);
        topBarLayout->setContentsMargins(0, 0, 0, 0);
        selectorCloseButton = named<QPushButton>("selectorCloseButton", topBar);
        selectorCloseButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        selectorTitleLabel = named<QLabel>("selectorTitleLabel", topBar);
        selectorStartButton = named<QPushButton>("selectorStartButton", topBar);
        selectorStartButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        topBarLayout->addWidget(selectorCloseButton);
        topBarLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        topBarLayout->addWidget(selectorTitleLabel);
        topBarLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        topBarLayout->addWidget(selectorStartButton);
        testSelectScrollWidget = named<ItemScrollWidget>("testSelectScrollWidget", testSelectionPanel);
        testSelectScrollWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        selectionLayout->addWidget(topBar);
        selectionLayout->addWidget(testSelectScrollWidget);

        descriptionPanel = named<DescriptionWidget>("descriptionPanel", contentPanel);
        // The list and the description share the page by their stretch alone: a long test name
        // never widens its panel.
        testSelectionPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        descriptionPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

        // Stretches of 1, 2 and 1. With the description open and the controls hidden, a page 1200
        // px wide gives the list 800 and the description 400, as long as their minimum sizes allow
        // it.
        contentLayout->addWidget(controlPanel, 1);
        contentLayout->addWidget(testSelectionPanel, 2);
        contentLayout->addWidget(descriptionPanel, 1);
        pageLayout->addWidget(contentPanel);

        // The names matter, since the page's style sheet colours the two lines by them. They are
        // added after contentPanel and so lie along the page's lower edge.
        for (auto [name, height] : {std::pair{"bottomLine1", 1}, std::pair{"bottomLine2", 2}}) {
            auto* line = named<QLabel>(name, page);
            line->setFixedHeight(height);
            line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            line->setPixmap(QPixmap(QStringLiteral(":/res/homePage.png")));
            pageLayout->addWidget(line);
        }
        // Hidden explicitly, so that isHidden is already true when the constructor's localize asks
        // nameRoundButtons for the captions.
        testSelectionPanel->hide();
        descriptionPanel->hide();
    }
};

HomePage::HomePage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Form>()), groupModel(std::make_unique<GroupProxyModel>()),
      listModel(std::make_unique<ConcatProxyModel>()) {
    ui->setupUi(this);
    // Both start buttons share one slot, as do the select and close buttons below; the slots tell
    // the cases apart by the list panel's visibility, not by the sender.
    connect(ui->startButton, &QPushButton::clicked, this, &HomePage::onStartButtonClicked);
    connect(ui->selectorStartButton, &QPushButton::clicked, this, &HomePage::onStartButtonClicked);
    connect(ui->selectButton, &QPushButton::clicked, this, &HomePage::onTestSelectButtonClicked);
    connect(ui->selectorCloseButton, &QPushButton::clicked, this, &HomePage::onTestSelectButtonClicked);
    connect(ui->testSelectScrollWidget, &ItemScrollWidget::descriptionClicked, this, &HomePage::onDescriptionClicked);
    connect(ui->descriptionPanel, &DescriptionWidget::closeClicked, this, &HomePage::onCloseDescription);
    connect(groupModel.get(), &GroupProxyModel::setGroupData, this, &HomePage::onSetGroupData);
    ui->testSelectScrollWidget->setModel(listModel.get());
    // The page gets no event of its own when only the bar changes its width, for instance when a
    // neighbouring panel opens, so it watches the bar.
    ui->topBar->installEventFilter(this);
    localize();
}

bool HomePage::eventFilter(QObject* watched, QEvent* event) {
    // Show is needed besides Resize because the title is left whole while the bar is hidden. The
    // event is only observed and still reaches the bar.
    if (watched == ui->topBar && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        showSelectorTitle();
    }
    return QWidget::eventFilter(watched, event);
}

void HomePage::showSelectorTitle() {
    // The title takes the bar's room between its buttons and no more: beside the open interface
    // selector in a small window the list is narrow, and a long title is elided there.
    const QString text = translated("SelectTests");
    QLabel* label = ui->selectorTitleLabel;
    // The bar's layout has five items, two buttons, two spacers and the title, hence four gaps of
    // 10 px. In a bar of 400 px with buttons of 70 px, 400 - 140 - 40 = 220 px remain for the
    // title.
    const int spacings = 4 * ui->topBar->layout()->spacing();
    const int room =
        ui->topBar->width() - ui->selectorCloseButton->width() - ui->selectorStartButton->width() - spacings;
    label->setText(ui->topBar->isVisible() && room > 0 ? label->fontMetrics().elidedText(text, Qt::ElideRight, room)
                                                       : text);
}

// Defaulted here because unique_ptr needs the complete Form to delete it, and Form is defined only
// in this source.
HomePage::~HomePage() = default;

void HomePage::setBenchmarkService(BenchmarkService* newService) {
    service = newService;
    localize();
}

void HomePage::setConfigurationModel(ConfigurationListModel* model) {
    configurationModel = model;
    listModel->addSourceModel(model);
}

void HomePage::setTestListModel(TestListModel* model) {
    if (testListModel) {
        // Keeps a replaced model from still opening the question of onRunAloneSelected.
        disconnect(testListModel, nullptr, this, nullptr);
    }
    // The grouped tests join the list once; a later model only replaces the group proxy's source.
    if (!testListModel) {
        listModel->addSourceModel(groupModel.get());
    }
    testListModel = model;
    groupModel->setSourceModel(model);
    // Queued, because the slot opens a message box: it runs after the emitting model has returned
    // to the event loop, not in the middle of the model's work.
    connect(model, &TestListModel::runAloneSelected, this, &HomePage::onRunAloneSelected, Qt::QueuedConnection);
}

void HomePage::setApiSelector(ApiSelector* selector) {
    // The selector takes the place of the round buttons in the same column; onApiSelectorClicked
    // later swaps the two.
    ui->buttonsWidget->hide();
    apiSelector = selector;
    selector->setParent(ui->apiSelectorContent);
    ui->apiSelectorLayout->addWidget(selector);
    selector->setModel(listModel.get());
    // setParent hides a widget, so it has to be shown again explicitly.
    selector->show();
    // Unique, so that a second call of this method does not connect the slot twice: one click
    // would then open the selector and close it again.
    connect(ui->apiSelectButton, &QPushButton::clicked, this, &HomePage::onApiSelectorClicked, Qt::UniqueConnection);
}

// Runs from the constructor and again with each new service. The top bar's texts come before
// fitTopBarButtons, which measures them, and the title follows because its room depends on the
// buttons.
void HomePage::localize() {
    ui->versionLabel->setText(QCoreApplication::applicationVersion());
    nameRoundButtons();
    ui->selectorCloseButton->setText(translated("Close"));
    ui->selectorStartButton->setText(translated("Start"));
    form_parts::fitTopBarButtons({ui->selectorCloseButton, ui->selectorStartButton});
    showSelectorTitle();
    ui->descriptionPanel->localize();
}

void HomePage::onStartButtonClicked() {
    if (!service) {
        return;
    }
    // An open list means that the user is choosing, so only the selection runs; with the list
    // closed the same button runs everything.
    if (ui->testSelectionPanel->isVisible()) {
        // With nothing chosen a run would only make an empty session: the user is told instead.
        if (!hasRunnableSelection()) {
            showMessageBox(QStringLiteral("NoTestSelectedTitle"), QStringLiteral("NoTestSelectedBody"),
                           QStringLiteral("OK"), QMessageBox::Information);
            return;
        }
        service->runSelectedTests();
    } else {
        service->runAllTests();
    }
}

// Stops at the first test that is both enabled and checked. A checked test that is disabled does
// not count, and without a model the answer is no, so the user gets the message instead of a run.
bool HomePage::hasRunnableSelection() const {
    if (!testListModel) {
        return false;
    }
    for (int row = 0; row < testListModel->rowCount(); ++row) {
        const QModelIndex index = testListModel->index(row, 0);
        if (index.flags().testFlag(Qt::ItemIsEnabled) && index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
            return true;
        }
    }
    return false;
}

void HomePage::nameRoundButtons() {
    // isHidden looks at the panel's own flag. isVisible would also be false while the page itself
    // is not on screen yet, and an open list would then get the wrong captions.
    const bool selecting = !ui->testSelectionPanel->isHidden();
    ui->startButton->setText(translated(selecting ? "Start" : "StartAll"));
    ui->selectButton->setText(translated(selecting ? "Close" : "SelectTests"));
}

void HomePage::onTestSelectButtonClicked() {
    if (ui->testSelectionPanel->isVisible()) {
        // Enabled whatever the selection's state was, since with the list closed this button runs
        // all tests.
        ui->startButton->setEnabled(true);
        ui->testSelectionPanel->hide();
        // Follows the hide, as the captions are chosen by the panel's state; the other branch
        // likewise names the buttons after showing it.
        nameRoundButtons();
        highlightDescribedRow(false);
        // An open description had replaced the controls. Hiding it without bringing them back
        // would leave neither on the page.
        if (ui->descriptionPanel->isVisible()) {
            ui->descriptionPanel->hide();
            ui->controlPanel->show();
        }
    } else {
        // While the list is open both start buttons do the same, so the round one takes over the
        // enabled state of the one in the bar.
        ui->startButton->setEnabled(ui->selectorStartButton->isEnabled());
        ui->testSelectionPanel->show();
        ui->testSelectScrollWidget->show();
        nameRoundButtons();
    }
}

void HomePage::highlightDescribedRow(bool on) {
    if (!descriptionIndex.isValid()) {
        return;
    }
    // The cast gives null for a missing row or one of another widget type, and nothing is
    // highlighted then.
    if (auto* row = qobject_cast<TestWidget*>(ui->testSelectScrollWidget->itemAt(descriptionIndex.row()))) {
        row->setHighlighted(on);
    }
}

// A click on the row already described flips between description and controls; a click on another
// row loads its texts and picture and makes sure that the description is open.
void HomePage::onDescriptionClicked(QModelIndex modelIndex) {
    if (descriptionIndex.isValid() && modelIndex == descriptionIndex) {
        // Read once before anything changes, because all three calls below depend on the old
        // state: if the description was shown, it goes, the controls return and the row loses its
        // highlight.
        const bool descriptionShown = ui->descriptionPanel->isVisible();
        ui->descriptionPanel->setVisible(!descriptionShown);
        ui->controlPanel->setVisible(descriptionShown);
        highlightDescribedRow(!descriptionShown);
        return;
    }
    // Has to run before descriptionIndex is overwritten, or the row described before would keep
    // its highlight.
    highlightDescribedRow(false);
    ui->descriptionPanel->setTitle(modelIndex.data(Qt::DisplayRole).toString());
    ui->descriptionPanel->setDescription(modelIndex.data(Qt::ToolTipRole).toString());
    // An icon named "a.png" becomes "a_full.png"; a name without ".png" is passed on unchanged.
    ui->descriptionPanel->setPicture(
        modelIndex.data(IconTextRole).toString().replace(QStringLiteral(".png"), QStringLiteral("_full.png")));
    descriptionIndex = modelIndex;
    if (ui->descriptionPanel->isHidden()) {
        ui->descriptionPanel->show();
        ui->controlPanel->hide();
    }
    highlightDescribedRow(true);
}

// descriptionIndex is kept, so the next click on the same row takes the short branch of
// onDescriptionClicked and reopens the panel without loading it again.
void HomePage::onCloseDescription() {
    highlightDescribedRow(false);
    ui->descriptionPanel->hide();
    ui->controlPanel->show();
}

void HomePage::onSetGroupData(QModelIndex index, QVariant value, int) {
    // The header of tests that cannot run (a group whose first test is unavailable) selects nothing.
    if (service && index.flags().testFlag(Qt::ItemIsEnabled)) {
        // Only Qt::Checked selects the group; any other value, partially checked included, clears
        // it. The UTF-8 bytes are a temporary that lives until this call ends, so the pointer must
        // not be kept beyond it.
        service->setGroupSelection(index.data(GroupRole).toString().toUtf8().constData(),
                                   value.toInt() == Qt::Checked);
    }
}

void HomePage::onRunAloneSelected(std::string testId) {
    // The model pointer is tested after the answer, not before the question, so it is the one
    // current once the box has closed. A refusal changes nothing.
    if (showMessageBox(QStringLiteral("StabilityTestTitle"), QStringLiteral("StabilityTestBody"),
                       QStringLiteral("OK"), QStringLiteral("Cancel"), QMessageBox::Question) &&
        testListModel) {
        testListModel->selectRunAlone(std::move(testId));
    }
}

void HomePage::onApiSelectorClicked() {
    if (!apiSelector) {
        return;
    }
    // The flag records which of the two, selector or round buttons, fills the column, and each
    // branch swaps them together with the caption for the next click.
    if (selectorShown) {
        // close only hides a widget unless Qt::WA_DeleteOnClose is set. The selector must not have
        // that attribute, since the same object is shown again at the next click.
        apiSelector->close();
        ui->apiSelectorContent->hide();
        ui->buttonsWidget->show();
        ui->apiSelectButton->setText(Dictionary::translate(QStringLiteral("Select API and device")));
        selectorShown = false;
    } else {
        ui->buttonsWidget->hide();
        apiSelector->showSelector();
        ui->apiSelectButton->setText(Dictionary::translate(QStringLiteral("Ok")));
        ui->apiSelectorContent->show();
        selectorShown = true;
    }
}

} // namespace QtUI
