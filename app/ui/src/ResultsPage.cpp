/*
 * Shows the results of benchmark sessions: a history list of sessions, the grouped results of the
 * selected one, and side panels for a test's description and for a result's details. Selecting a
 * history row puts that session's cursor into the results model, which reaches the result list
 * through the group proxy; clicking a result loads the details model and opens the diagram panel.
 * Each switch between panels goes through showPanel. The service and the three models are handed
 * in by setters and used through plain pointers, and the click and selection handlers that need
 * them return early while one is still null. History rows are made in batches as the user scrolls.
 */
#include "ui/ResultsPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

#include <service/BenchmarkService.h>

#include "FormParts.h"
#include "ui/CursorListModel.h"
#include "ui/DescriptionWidget.h"
#include "ui/Dictionary.h"
#include "ui/GroupProxyModel.h"
#include "ui/ItemScrollWidget.h"
#include "ui/ResultDetailPage.h"
#include "ui/ResultsHistoryItemWidget.h"
#include "ui/ScrollWidget.h"
#include "ui/SelectableScrollWidget.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

// The selectors with # match object names given in setupUi, so a renamed widget loses its look.
// The text of subresultsHiddenButton has the colour of its own background: the button takes up
// room opposite the close button and keeps the title between them centred.
const char* const kStyleSheet =
    "QWidget { outline: hidden; }\n"
    "QWidget#resultsScrollWidgetContainer { border: 1px solid #ddd; }\n"
    "QLabel#bottomLine1 { background-color: #4389b9; }\n"
    "QLabel#bottomLine2 { background-color: #54abe7; }\n"
    "QWidget#topBar,#subresultsTopBar { border: solid #28475c; border-width: 0 0 0 1px; "
    "background-color: #2a5674; }\n"
    "QLabel#sectionTitleLabel,#subresultsTitleLabel { background-color: #2a5674; color: #fff; font-weight: bold; "
    "font-size: 16px; }\n"
    "QPushButton#subresultsCloseButton,#subresultsHiddenButton { background-color: #2a5674; border: none; "
    "min-width: 70px; max-width: 70px; color: #fff; font-weight: normal; font-size: 16px; }\n"
    "QPushButton#subresultsCloseButton:hover { background-color: #2d5c7c; }\n"
    "QPushButton#subresultsCloseButton:pressed { background-color: #27516d; }\n"
    "QPushButton#subresultsHiddenButton { color: #2a5674; }\n";

// History rows are made in batches of this many; each row is this high.
constexpr int kHistoryBatch = 50;
// fillHistory uses this to size its reserve: 44 * 50 / 2 = 1100 pixels of rows beyond the visible
// height. A different row height has to be changed here too, or the reserve no longer equals half
// a batch.
constexpr int kHistoryRowHeight = 44;

// The layout that receives the spacer through addItem owns it. One on each side of a title shares
// the free width equally and so centres the title.
QSpacerItem* expandingSpacer() {
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// The vertical Expanding policy lets the button fill the height of its bar. For the close button
// the text given here is a placeholder that localize replaces.
QPushButton* barButton(QWidget* parent, const char* name) {
    auto* button = named(new QPushButton(QStringLiteral("Close"), parent), name);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    return button;
}

} // namespace

namespace QtUI {

// Holds plain pointers to widgets that the page owns through Qt's parent chain, so destroying the
// form deletes none of them.
struct ResultsPage::Form {
    QWidget* resultsPanel = nullptr;
    QWidget* topBar = nullptr;
    QLabel* sectionTitleLabel = nullptr;
    SelectableScrollWidget* resultsHistoryScrollWidget = nullptr;
    QWidget* resultsScrollWidgetContainer = nullptr;
    ItemScrollWidget* resultsScrollWidget = nullptr;
    DescriptionWidget* descriptionPanel = nullptr;
    QWidget* subresultsPanel = nullptr;
    QPushButton* subresultsHiddenButton = nullptr;
    QLabel* subresultsTitleLabel = nullptr;
    QPushButton* subresultsCloseButton = nullptr;
    ScrollWidget* subresultsScrollWidget = nullptr;
    ResultDetailPage* diagramPanel = nullptr;

    // Builds the widget tree once, from the constructor. The stretch factors set the widths: the
    // results panel has 2 and each side panel 1, and a hidden panel takes no room, so with one
    // side panel open the results get about two thirds of the page. Inside the results panel the
    // history has 1 and the result list 2.
    void setupUi(QWidget* page) {
        page->setObjectName(QStringLiteral("ResultsPage"));
        page->resize(1593, 585);
        page->setMinimumSize(0, 0);
        page->setStyleSheet(QString::fromLatin1(kStyleSheet));
        auto* column = boxLayout(new QVBoxLayout(page), "verticalLayout_2", 0);

        auto* panels = new QHBoxLayout();
        panels->setObjectName(QStringLiteral("horizontalLayout"));
        panels->setSpacing(0);
        const QMargins margins = panels->contentsMargins();
        panels->setContentsMargins(margins.left(), margins.top(), 0, margins.bottom());

        resultsPanel = named(new QWidget(page), "resultsPanel");
        resultsPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* resultsColumn = boxLayout(new QVBoxLayout(resultsPanel), "verticalLayout_3", 0);
        topBar = named(new QWidget(resultsPanel), "topBar");
        topBar->setFixedHeight(44);
        auto* bar = boxLayout(new QHBoxLayout(topBar), "horizontalLayout_6", 10);
        sectionTitleLabel = named(new QLabel(QStringLiteral("Results"), topBar), "sectionTitleLabel");
        bar->addItem(expandingSpacer());
        bar->addWidget(sectionTitleLabel);
        bar->addItem(expandingSpacer());
        resultsColumn->addWidget(topBar);
        auto* lists = boxLayout(new QHBoxLayout(), "horizontalLayout_2", 0);
        resultsHistoryScrollWidget =
            named(new SelectableScrollWidget(resultsPanel), "resultsHistoryScrollWidget");
        resultsScrollWidgetContainer = named(new QWidget(resultsPanel), "resultsScrollWidgetContainer");
        resultsScrollWidgetContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        resultsScrollWidgetContainer->setMinimumSize(0, 0);
        resultsScrollWidgetContainer->setMaximumSize(16777215, 16777215);
        // The one-pixel margins at the sides keep the list off the container's 1px border, which
        // it would otherwise paint over.
        auto* container = boxLayout(new QVBoxLayout(resultsScrollWidgetContainer), "verticalLayout_4", 0, 1, 0, 1, 0);
        resultsScrollWidget = named(new ItemScrollWidget(resultsScrollWidgetContainer), "resultsScrollWidget");
        container->addWidget(resultsScrollWidget);
        lists->addWidget(resultsHistoryScrollWidget, 1);
        lists->addWidget(resultsScrollWidgetContainer, 2);
        resultsColumn->addLayout(lists);
        panels->addWidget(resultsPanel, 2);

        descriptionPanel = named(new DescriptionWidget(page), "descriptionPanel");
        panels->addWidget(descriptionPanel, 1);

        subresultsPanel = named(new QWidget(page), "subresultsPanel");
        auto* subresultsColumn = boxLayout(new QVBoxLayout(subresultsPanel), "verticalLayout_9", 0);
        auto* subresultsTopBar = named(new QWidget(subresultsPanel), "subresultsTopBar");
        subresultsTopBar->setFixedHeight(44);
        auto* subresultsBar = boxLayout(new QHBoxLayout(subresultsTopBar), "horizontalLayout_8", 0);
        subresultsHiddenButton = barButton(subresultsTopBar, "subresultsHiddenButton");
        subresultsTitleLabel = named(new QLabel(QStringLiteral("Test Name"), subresultsTopBar), "subresultsTitleLabel");
        subresultsCloseButton = barButton(subresultsTopBar, "subresultsCloseButton");
        subresultsBar->addWidget(subresultsHiddenButton);
        subresultsBar->addItem(expandingSpacer());
        subresultsBar->addWidget(subresultsTitleLabel);
        subresultsBar->addItem(expandingSpacer());
        subresultsBar->addWidget(subresultsCloseButton);
        subresultsColumn->addWidget(subresultsTopBar);
        subresultsScrollWidget = named(new ScrollWidget(subresultsPanel), "subresultsScrollWidget");
        subresultsColumn->addWidget(subresultsScrollWidget);
        panels->addWidget(subresultsPanel, 1);

        diagramPanel = named(new ResultDetailPage(page), "diagramPanel");
        panels->addWidget(diagramPanel, 1);
        column->addLayout(panels);

        auto* bottomLine1 = named(new QLabel(page), "bottomLine1");
        bottomLine1->setFixedHeight(1);
        auto* bottomLine2 = named(new QLabel(page), "bottomLine2");
        bottomLine2->setFixedHeight(2);
        column->addWidget(bottomLine1);
        column->addWidget(bottomLine2);
    }
};

// Side panels start hidden and the list gets its proxy before any source model exists;
// setResultsModel fills the proxy later. The texts come last, since localize needs the widgets
// that setupUi creates.
ResultsPage::ResultsPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Form>()), groupProxy(std::make_unique<GroupProxyModel>()) {
    ui->setupUi(this);
    ui->subresultsPanel->hide();
    ui->descriptionPanel->hide();
    ui->diagramPanel->hide();
    ui->resultsScrollWidget->setModel(groupProxy.get());
    connect(ui->resultsHistoryScrollWidget, &SelectableScrollWidget::currentItemChanged, this,
            &ResultsPage::onResultListCurrentItemChanged);
    // All three close buttons lead back to the same state, the history beside the results.
    connect(ui->diagramPanel, &ResultDetailPage::closeClicked, this, &ResultsPage::resetPanels);
    connect(ui->descriptionPanel, &DescriptionWidget::closeClicked, this, &ResultsPage::resetPanels);
    connect(ui->subresultsCloseButton, &QPushButton::clicked, this, &ResultsPage::resetPanels);
    connect(ui->resultsScrollWidget, &ItemScrollWidget::resultClicked, this, &ResultsPage::onResultClicked);
    connect(ui->resultsScrollWidget, &ItemScrollWidget::descriptionClicked, this, &ResultsPage::onDescriptionClicked);
    // The position is a fraction from 0 to 1. It is stored because fillHistory also runs after a
    // resize and after a rebuild, when no new position comes with the call.
    connect(ui->resultsHistoryScrollWidget, &ScrollWidget::scrolled, this, [this](double position) {
        historyScrollPosition = position;
        fillHistory();
    });
    connect(ui->resultsHistoryScrollWidget, &ScrollWidget::resized, this, &ResultsPage::fillHistory);
    localize();
}

// The list is a child widget and is deleted by the QWidget base destructor, which runs after the
// members, the proxy among them, are gone. Without this call the list would outlive the model it
// points to.
ResultsPage::~ResultsPage() {
    // The list lets go of the proxy before the proxy goes.
    ui->resultsScrollWidget->setModel(nullptr);
}

void ResultsPage::setBenchmarkService(BenchmarkService* newService) {
    service = newService;
    ui->diagramPanel->setBenchmarkService(newService);
}

void ResultsPage::setSessionsModel(CursorListModel* model) {
    // The old model's connections go first, so its later resets no longer rebuild the history, and
    // setting the same model twice does not connect it twice.
    if (sessionsModel) {
        disconnect(sessionsModel, nullptr, this, nullptr);
    }
    sessionsModel = model;
    connect(model, &QAbstractItemModel::modelReset, this, &ResultsPage::updateSessions);
    // The model may already hold rows, for which no further reset would arrive.
    updateSessions();
}

// The page keeps the source model to give it new cursors, while the list sees its rows through the
// proxy.
void ResultsPage::setResultsModel(CursorListModel* model) {
    resultsModel = model;
    groupProxy->setSourceModel(model);
}

void ResultsPage::setResultDetailsModel(CursorListModel* model) {
    resultDetailsModel = model;
    ui->diagramPanel->setModel(model);
}

// Sets a request that the next updateSessions consumes, so call it before the sessions are
// reloaded. On its own it changes nothing in the list.
void ResultsPage::setSelectNewest() {
    selectNewest = true;
}

void ResultsPage::localize() {
    ui->sectionTitleLabel->setText(Dictionary::translate(QStringLiteral("TabResults")));
    ui->subresultsCloseButton->setText(Dictionary::translate(QStringLiteral("Close")));
    form_parts::fitTopBarButtons({ui->subresultsCloseButton, ui->subresultsHiddenButton});
    ui->descriptionPanel->localize();
    ui->diagramPanel->localize();
}

// Rebuilds the history from the first row after a model reset. The list's signals are held back
// meanwhile, so that the scroll and resize handlers cannot run fillHistory on a half-built list.
void ResultsPage::updateSessions() {
    SelectableScrollWidget* history = ui->resultsHistoryScrollWidget;
    const bool wasBlocked = history->blockSignals(true);
    history->clear();
    historyRowsMade = 0;
    historyScrollPosition = 0.0;
    addHistoryRows(kHistoryBatch);
    // Signals must flow again before a row is selected below, because currentItemChanged is what
    // loads the session's results. Restoring the former state, not plain false, respects a block
    // set by a caller.
    history->blockSignals(wasBlocked);
    // The newest session is taken from row 1, not row 0. With one row or none, nothing is
    // selected.
    if (selectNewest && historyRowsMade > 1) {
        history->setCurrentRow(1);
    }
    // The request ends here even if there was no row to select, so it cannot move the selection at
    // some later reset.
    selectNewest = false;
    fillHistory();
}

// Appends up to count rows, continuing at historyRowsMade, which is both the number of rows made
// and the next model row to read. With 120 sessions and batches of 50, the calls end at 50, 100
// and 120, and a further call adds nothing. Without a model there are no rows.
void ResultsPage::addHistoryRows(int count) {
    SelectableScrollWidget* history = ui->resultsHistoryScrollWidget;
    const int rows = sessionsModel ? sessionsModel->rowCount() : 0;
    const int end = std::min(rows, historyRowsMade + count);
    for (; historyRowsMade < end; ++historyRowsMade) {
        const QModelIndex index = sessionsModel->index(historyRowsMade);
        // Made without a parent, so that the list styles it once when it takes it.
        // The second line marks a session that was cancelled, failed or stored nothing.
        auto* item = new ResultsHistoryItemWidget(Dictionary::translate(index.data(Qt::DisplayRole).toString()),
                                                  Dictionary::translate(index.data(Qt::ToolTipRole).toString()));
        item->setMajorBold(true);
        // The selection handler reads the session id back through this index. A model reset
        // discards rows and indexes together, in updateSessions.
        item->setSessionIndex(index);
        history->addItem(item);
    }
}

void ResultsPage::fillHistory() {
    SelectableScrollWidget* history = ui->resultsHistoryScrollWidget;
    const int rows = sessionsModel ? sessionsModel->rowCount() : 0;
    // Scrolled past four fifths with sessions left over: a slider at 850 of 1000 gives 0.85 and
    // brings the next batch.
    if (historyRowsMade < rows && historyScrollPosition > 0.8) {
        addHistoryRows(kHistoryBatch);
        // The fraction belonged to the shorter list. Left as it was, the next resize would add
        // another batch without any scrolling.
        historyScrollPosition = 0.0;
    }
    // Always half a batch of rows beyond what the list shows.
    while (historyRowsMade < rows &&
           history->contentHeight() < history->height() + kHistoryRowHeight * kHistoryBatch / 2) {
        // Each pass makes at least one row while the model has more, so the loop ends. For a list
        // 500 pixels high it stops at 1600 pixels of content, which one batch of 50 rows of 44
        // pixels (2200) already covers.
        addHistoryRows(kHistoryBatch);
    }
}

void ResultsPage::onResultListCurrentItemChanged(SelectableWidget* current, SelectableWidget*) {
    auto* item = qobject_cast<ResultsHistoryItemWidget*>(current);
    if (!item || !service || !resultsModel) {
        return;
    }
    const std::int64_t id = item->sessionIndex().data(IdRole).toLongLong();
    // For the id -1 rows without results stay in the list; for other sessions they are hidden. The
    // rule is set before the cursor, so the new rows meet it from the start.
    groupProxy->setHideRowsWithoutResults(id != -1);
    resultsModel->setCursor(makeCursorPtr(service->getResultForSession(id)));
}

void ResultsPage::onResultClicked(QModelIndex modelIndex) {
    // The list hands out proxy indexes, but the id is read from the source model. An index that
    // maps to no source row is ignored.
    const QModelIndex source = groupProxy->mapToSource(modelIndex);
    if (!source.isValid() || !service || !resultDetailsModel) {
        return;
    }
    const std::int64_t id = source.data(IdRole).toLongLong();
    const QString title = source.data(Qt::DisplayRole).toString();
    // The id first: rows that are already there rebuild the page, charts included, at once.
    ui->diagramPanel->setResultName(title);
    ui->diagramPanel->setResultId(id);
    resultDetailsModel->setCursor(makeCursorPtr(service->getResultDetails(id)));
    showPanel(ui->diagramPanel);
}

// Works as a toggle: a second click on the described row brings the history back, and showPanel
// then forgets the row, so a third click opens the description again.
void ResultsPage::onDescriptionClicked(QModelIndex modelIndex) {
    if (modelIndex == describedIndex) {
        showPanel(ui->resultsHistoryScrollWidget);
        return;
    }
    ui->descriptionPanel->setTitle(modelIndex.data(Qt::DisplayRole).toString());
    ui->descriptionPanel->setDescription(modelIndex.data(Qt::ToolTipRole).toString());
    QString picture = groupProxy->mapToSource(modelIndex).data(IconTextRole).toString();
    // The panel shows the larger picture, named after the small one: "abc.png" becomes
    // "abc_full.png". A name without ".png" stays as it is.
    picture.replace(QStringLiteral(".png"), QStringLiteral("_full.png"));
    ui->descriptionPanel->setPicture(picture);
    // Set before showPanel, which keeps the index as long as the description panel is the one
    // shown.
    describedIndex = modelIndex;
    showPanel(ui->descriptionPanel);
}

void ResultsPage::resetPanels() {
    showPanel(ui->resultsHistoryScrollWidget);
}

// Each time the page appears it starts again from the history, whichever panel was open when it
// was left.
void ResultsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    resetPanels();
}

// Shows one panel in place of the others. The results stay beside the history or the description,
// but give the whole width to the diagram panel. Since the wanted panel is among those hidden
// first, show has to come after the hiding.
void ResultsPage::showPanel(QWidget* panel) {
    ui->resultsPanel->setVisible(panel != ui->diagramPanel);
    ui->subresultsPanel->hide();
    ui->resultsHistoryScrollWidget->hide();
    ui->descriptionPanel->hide();
    ui->diagramPanel->hide();
    panel->show();
    // isVisibleTo asks about the panel relative to the page, so the answer also holds while the
    // page itself is not on screen.
    if (!ui->descriptionPanel->isVisibleTo(this)) {
        describedIndex = QModelIndex();
    }
}

} // namespace QtUI
