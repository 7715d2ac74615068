/*
 * Builds the main window: one of five pages above a row of five checkable tab buttons, with a
 * separate splash screen and a benchmark page that takes the window's place during a test.
 * setBenchmarkService connects the pages and list models to the service, whose notifications then
 * lead from splash screen to window, to the test and back to the results. requestProcessEvents
 * only queues work, which processEvents does later on the window's own thread. Tests named on the
 * command line are worked off by runTestsAsked, which does one step per call and is called again
 * after list resets and finished runs.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include <hexrt/log.h>

#include <service/BenchmarkService.h>
#include <service/ServiceConfig.h>
#include <testfw/descriptor.h>

#include "ui/ApplicationSetup.h"
#include "ui/Dictionary.h"
#include "ui/MessageBox.h"

namespace QtUI {

namespace {

// The selectors match the object names given in Form::setupUi, so a renamed widget silently loses
// its look. Image and text colour follow the checked state, which is therefore all that marks the
// current tab.
const char* const kStyleSheet =
    "QWidget#menu { background: #342f27; }\n"
    "QWidget#contentWidget { background: #ffffff; }\n"
    "QWidget#resultNameLabel { font: normal 36px/1.5em sans-serif; color: #666; }\n"
    "QPushButton#homeButton,#resultsButton,#compareButton,#infoButton, #settingsButton { border: solid black; "
    "border-width: 1px 0px 0px 1px; color: #fff; font-size: 10px; font-weight: normal; text-align: bottom; "
    "padding: 0px 2px 5px 2px; }\n"
    "QPushButton#homeButton { border-image: url(:/home_base.png) 0 0 0 0 stretch stretch; }\n"
    "QPushButton#homeButton:checked { color: #342f27; border-image: url(:/home_active.png) 0 0 0 0 stretch stretch; "
    "border-width: 0px 0px 0px 0px; }\n"
    "QPushButton#resultsButton { border-image: url(:/results_base.png) 0 0 0 0 stretch stretch; }\n"
    "QPushButton#resultsButton:checked { border-image: url(:/results_active.png) 0 0 0 1 stretch stretch; "
    "border-width: 0px 0px 0px 1px; color: #342f27; }\n"
    "QPushButton#compareButton { border-image: url(:/compare_base.png) 0 0 0 0 stretch stretch; }\n"
    "QPushButton#compareButton:checked { border-image: url(:/compare_active.png) 0 0 0 1 stretch stretch; "
    "border-width: 0px 0px 0px 1px; color: #342f27; }\n"
    "QPushButton#infoButton { border-image: url(:/info_base.png) 0 0 0 0 stretch stretch; }\n"
    "QPushButton#infoButton:checked { border-image: url(:/info_active.png) 0 0 0 1 stretch stretch; "
    "border-width: 0px 0px 0px 1px; color: #342f27; }\n"
    "QPushButton#settingsButton { border-image: url(:/settings_base.png) 1 1 0 1 stretch stretch; "
    "border-width: 1px 1px 0px 1px; color: #fff; }\n"
    "QPushButton#settingsButton:checked { border-image: url(:/settings_active.png) 0 0 0 1 stretch stretch; "
    "border-width: 0px 0px 0px 1px; color: #342f27; }\n";

// The constructor puts a name from kButtonNames in place of <button>, so "home" selects homeButton
// and :/retina_home_base.png. Set on the button itself, it wins over the window's sheet, which
// still supplies borders and text colours.
const char* const kRetinaButtonStyleSheet =
    "QPushButton#<button>Button     {     border-image: url(:/retina_<button>_base.png) 0 0 0 0 stretch stretch;     "
    "}         QPushButton#<button>Button:checked     {     border-image: url(:/retina_<button>_active.png) 0 0 0 0 "
    "stretch stretch;     }";

// The three arrays run in parallel, and the constructor lists the pages in the same order.
// testsFinished also relies on it: index 1 is the results tab.
const char* const kButtonNames[] = {"home", "results", "compare", "info", "settings"};
const char* const kButtonDesignTexts[] = {"Home", "Results", "Compare", "Info", "Settings"};
const char* const kButtonTextKeys[] = {"TabHome", "TabResults", "TabCompare", "TabInfo", "TabSettings"};

} // namespace

// Rounds to a whole number and takes megabytes as soon as they round to 1, which is from half a
// megabyte up: 600000 bytes are 0.57 MB and give "1 MB", 500000 bytes are 0.48 MB and give "488
// kB".
QString downloadSizeText(std::int64_t bytes) {
    const int kilobytes = qRound(double(bytes) / 1024.0);
    const int megabytes = qRound(double(bytes) / 1048576.0);
    return megabytes >= 1 ? QStringLiteral("%1 MB").arg(megabytes) : QStringLiteral("%1 kB").arg(kilobytes);
}

// The pointers own nothing: each object has the window, or a widget inside it, as its parent and
// is deleted with it.
struct MainWindow::Form {
    QAction* quitAction = nullptr;
    QWidget* centralWidget = nullptr;
    QWidget* contentPanel = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    QWidget* menu = nullptr;
    QPushButton* buttons[5] = {};

    void setupUi(QMainWindow* window) {
        // A name given before this call is kept.
        if (window->objectName().isEmpty()) {
            window->setObjectName(QStringLiteral("MainWindow"));
        }
        window->resize(1280, 768);
        // The minimum also bounds onScreenResized: its resize calls cannot make the window smaller
        // than this, however small the screen is.
        window->setMinimumSize(1000, 600);
        // Qt's own largest widget size, which means no upper limit.
        window->setMaximumSize(16777215, 16777215);
        QFont font;
        font.setFamily(QStringLiteral("Roboto"));
        window->setFont(font);
        window->setStyleSheet(QString::fromLatin1(kStyleSheet));
        window->setWindowTitle(QStringLiteral("MainWindow"));

        // The shortcut works only in windows the action is added to; the constructor adds it to
        // this window and to the splash screen.
        quitAction = new QAction(QStringLiteral("quit"), window);
        quitAction->setObjectName(QStringLiteral("quitAction"));
        quitAction->setShortcut(QKeySequence(QStringLiteral("Esc")));

        centralWidget = new QWidget(window);
        centralWidget->setObjectName(QStringLiteral("centralWidget"));
        centralWidget->setMinimumSize(0, 0);
        auto* mainLayout = new QVBoxLayout(centralWidget);
        mainLayout->setObjectName(QStringLiteral("mainVerticalLayout"));
        // Without spacing and margins the page area and the tab row meet edge to edge.
        mainLayout->setSpacing(0);
        mainLayout->setContentsMargins(0, 0, 0, 0);

        contentPanel = new QWidget(centralWidget);
        contentPanel->setObjectName(QStringLiteral("contentPanel"));
        contentPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        contentPanel->setMinimumSize(0, 0);
        contentLayout = new QVBoxLayout(contentPanel);
        contentLayout->setObjectName(QStringLiteral("verticalLayout"));
        contentLayout->setSpacing(0);
        contentLayout->setContentsMargins(0, 0, 0, 0);
        mainLayout->addWidget(contentPanel);

        menu = new QWidget(centralWidget);
        menu->setObjectName(QStringLiteral("menu"));
        // The same height as the fixed 80 by 80 buttons, so that extra window height goes to the
        // content panel.
        menu->setMaximumHeight(80);
        auto* menuLayout = new QHBoxLayout(menu);
        menuLayout->setObjectName(QStringLiteral("horizontalLayout"));
        menuLayout->setSpacing(0);
        menuLayout->setContentsMargins(0, 0, 0, 0);
        // This spacer and its twin after the loop share the free width and so keep the buttons
        // centred.
        menuLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        for (int i = 0; i < 5; ++i) {
            auto* button = new QPushButton(QString::fromLatin1(kButtonDesignTexts[i]), menu);
            // "home" becomes "homeButton", the name both style sheets select by.
            button->setObjectName(QString::fromLatin1(kButtonNames[i]) + QStringLiteral("Button"));
            button->setFixedSize(80, 80);
            button->setIconSize(QSize(16, 16));
            button->setCheckable(true);
            // Only the look of the first tab: its page appears with the click at the end of the
            // constructor's page set-up.
            button->setChecked(i == 0);
            button->setFlat(true);
            menuLayout->addWidget(button);
            buttons[i] = button;
        }
        menuLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        mainLayout->addWidget(menu);

        window->setCentralWidget(centralWidget);
    }
};

// Needs no service: pages and models are created and joined here, and setBenchmarkService later
// brings the contents. The order matters in places: the tab buttons must exist before the pages
// are mapped to them, and their click signals must be connected before the first click is
// simulated.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Form>()) {
    ui->setupUi(this);
    addAction(ui->quitAction);
    // Esc goes through close() and so through the question in closeEvent.
    connect(ui->quitAction, &QAction::triggered, this, &QWidget::close);
    if (devicePixelRatioF() > 1.0) {
        for (int i = 0; i < 5; ++i) {
            ui->buttons[i]->setStyleSheet(
                QString::fromLatin1(kRetinaButtonStyleSheet).replace(QStringLiteral("<button>"), kButtonNames[i]));
        }
    }

    // A window of its own, owned by the unique_ptr. It gets the quit action too, since Esc in the
    // splash screen would not reach an action that belongs to the main window alone.
    splashScreen = std::make_unique<SplashScreen>();
    splashScreen->hide();
    splashScreen->addAction(ui->quitAction);

    homePage = new HomePage(this);
    homePage->setObjectName(QStringLiteral("homePage"));
    resultsPage = new ResultsPage(this);
    resultsPage->setObjectName(QStringLiteral("resultsPage"));
    comparePage = new ComparePage(this);
    comparePage->setObjectName(QStringLiteral("comparePage"));
    infoPage = new InfoPage(this);
    infoPage->setObjectName(QStringLiteral("infoPage"));
    optionsPage = new OptionsPage(this);
    optionsPage->setObjectName(QStringLiteral("optionsPage"));
    // Same order as the buttons: pages[i] belongs to ui->buttons[i].
    QWidget* pages[5] = {homePage, resultsPage, comparePage, infoPage, optionsPage};
    for (int i = 0; i < 5; ++i) {
        pageForButton[ui->buttons[i]] = pages[i];
    }
    for (const auto& [button, page] : pageForButton) {
        // A visible child would appear together with the window, on top of the chosen page,
        // although it is in no layout yet.
        page->hide();
        connect(button, &QPushButton::clicked, this, &MainWindow::menuButtonClicked);
        // The order is that of pageForButton's iteration. menuButtonClicked only compares the
        // entries with the clicked button, so it need not be the tab order.
        menuButtons.push_back(button);
    }
    // With no current button the click below counts as a change of tab. Were the first button
    // already current, menuButtonClicked would return early and no page would be shown.
    currentButton = nullptr;
    ui->buttons[0]->click();

    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int index = 0; index < screens.size(); ++index) {
        // The lambdas keep the index, not the pointer, and onScreenResized looks the screen up
        // again, so a screen that has gone is not touched.
        connect(screens[index], &QScreen::geometryChanged, this, [this, index] { onScreenResized(index); });
        connect(screens[index], &QScreen::availableGeometryChanged, this, [this, index] { onScreenResized(index); });
    }
    // Fits the initial 1280 by 768 to the primary screen. Without one, indexOf gives -1 and the
    // call does nothing.
    onScreenResized(int(screens.indexOf(QGuiApplication::primaryScreen())));

    // The models are attached first and filled later. Three of them, resultDetailsModel,
    // compareModel and duelModel, get no cursor in setBenchmarkService either.
    homePage->setConfigurationModel(&configurationModel);
    homePage->setTestListModel(&testModel);
    resultsPage->setSessionsModel(&sessionsModel);
    resultsPage->setResultsModel(&resultsModel);
    resultsPage->setResultDetailsModel(&resultDetailsModel);
    comparePage->setResultModel(&compareResultsModel);
    comparePage->setCompareModel(&compareModel);
    comparePage->setDuelModel(&duelModel);
    infoPage->setSystemInfoModel(&systemInfoModel);

    localize();
}

// The casts are there because a braced list in a range-for needs one element type: compareModel,
// testModel and configurationModel have types of their own, the others already are CursorListModel
// objects.
MainWindow::~MainWindow() {
    // The models let go of their cursors while the service still exists.
    for (CursorListModel* model : {static_cast<CursorListModel*>(&compareModel), &compareResultsModel, &duelModel,
                                   &resultsModel, &sessionsModel, &systemInfoModel, &resultDetailsModel,
                                   static_cast<CursorListModel*>(&testModel),
                                   static_cast<CursorListModel*>(&configurationModel)}) {
        model->setCursor(nullptr);
    }
    // Deleted while the window's members still exist. Without a service it was never created, and
    // deleting null does nothing.
    delete apiSelector;
}

// The service must not be null, as its lists are read at once. A second call is possible: cursors
// are replaced, the connections are not doubled and the selector is kept.
void MainWindow::setBenchmarkService(BenchmarkService* newService) {
    homePage->setBenchmarkService(newService);
    resultsPage->setBenchmarkService(newService);
    comparePage->setBenchmarkService(newService);
    infoPage->setBenchmarkService(newService);
    optionsPage->setBenchmarkService(newService);
    localize();

    testModel.setBenchmarkService(newService);
    testModel.setCursor(makeCursorPtr(newService->getTests()));
    configurationModel.setBenchmarkService(newService);
    configurationModel.setCursor(makeCursorPtr(newService->getConfigurations()));
    sessionsModel.setCursor(makeCursorPtr(newService->getSessions()));
    // compareResultsModel and resultsModel each get the cursor of a call of their own rather than
    // sharing one.
    compareResultsModel.setCursor(makeCursorPtr(newService->getBestResults()));
    resultsModel.setCursor(makeCursorPtr(newService->getBestResults()));
    systemInfoModel.setCursor(makeCursorPtr(newService->getSystemInfoItems()));

    // Set only after the models are filled; until then processEvents and runTestsAsked do nothing.
    service = newService;
    connect(&Dictionary::instance(), &Dictionary::languageChanged, this, &MainWindow::localize, Qt::UniqueConnection);
    // Queued, so that runTestsAsked runs from the event loop and not in the middle of the model's
    // reset. Unique, so that a later call of this method does not start it twice per reset. The
    // cast is needed because combining the two flags gives an int.
    connect(&testModel, &QAbstractItemModel::modelReset, this, &MainWindow::runTestsAsked,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    // Created once, with the first service. While it exists, runTestsAsked waits for the restart
    // it causes.
    if (!apiSelector) {
        apiSelector = new ApiSelector(newService, this);
        homePage->setApiSelector(apiSelector);
        apiSelector->show();
    }
}

void MainWindow::showSplash() {
    splashScreen->show();
}

// The flag has to be set before close(), or closeEvent would ask. quit() then ends the event loop
// even if the window is hidden, as it is during a test, and closing it would not.
void MainWindow::quitWithoutConfirmation() {
    quitConfirmed = true;
    close();
    QCoreApplication::quit();
}

// Works on the signal's sender, so it must be reached through a button's click and not by a direct
// call.
void MainWindow::menuButtonClicked() {
    auto* sender = qobject_cast<QPushButton*>(QObject::sender());
    QWidget* previousPage = currentButton ? pageForButton[currentButton] : nullptr;
    // Qt has already switched the clicked button off, so it is checked again; page and layout stay
    // as they are.
    if (sender == currentButton) {
        sender->setChecked(true);
        return;
    }
    // The buttons are in no exclusive group, so the others are cleared by hand. The sender is set
    // explicitly too: the first tab starts checked, and the constructor's click has just unchecked
    // it.
    for (QPushButton* button : menuButtons) {
        button->setChecked(button == sender);
    }
    currentButton = sender;
    // The layout holds one page at a time. removeWidget neither hides nor deletes the page, hence
    // the separate hide().
    if (previousPage) {
        previousPage->hide();
        ui->contentLayout->removeWidget(previousPage);
    }
    QWidget* page = pageForButton[sender];
    ui->contentLayout->addWidget(page);
    page->show();
}

// Shrinks the window to leave 100 pixels free in each direction, never enlarges it, and centres
// it. On a 1366 by 768 screen the initial 1280 by 768 becomes 1266 by 668 and moves to (50, 50).
void MainWindow::onScreenResized(int screenIndex) {
    // value() gives null for an index outside the list, where operator[] would not be allowed.
    const QScreen* screen = QGuiApplication::screens().value(screenIndex);
    if (!screen) {
        return;
    }
    const QRect area = screen->geometry();
    if (area.width() - 100 < width()) {
        resize(area.width() - 100, height());
    }
    if (area.height() - 100 < height()) {
        // width() is read anew, as the step before may have changed it.
        resize(width(), area.height() - 100);
    }
    move(qRound((area.width() - width()) * 0.5), qRound((area.height() - height()) * 0.5));
}

// Replaces the design texts of the tabs as well. The constructor and setBenchmarkService call it
// directly, and the dictionary calls it through languageChanged.
void MainWindow::localize() {
    homePage->localize();
    resultsPage->localize();
    comparePage->localize();
    infoPage->localize();
    optionsPage->localize();
    for (int i = 0; i < 5; ++i) {
        ui->buttons[i]->setText(Dictionary::translate(QString::fromLatin1(kButtonTextKeys[i])));
    }
}

// requestProcessEvents invokes it by its name as a string, so renaming it or making it an ordinary
// method breaks the call only at run time.
void MainWindow::processEvents() {
    if (service) {
        service->processEvents();
    }
}

// The question is asked only while quitConfirmed is false. A refusal leaves window and service as
// they were; otherwise the service is stopped before the splash screen closes.
void MainWindow::closeEvent(QCloseEvent* event) {
    const bool confirmed =
        quitConfirmed || showMessageBox(QStringLiteral("Close"), QStringLiteral("ConfirmDialogBody"),
                                        QStringLiteral("Yes"), QStringLiteral("No"), QMessageBox::NoIcon);
    if (!confirmed) {
        event->ignore();
        return;
    }
    // A further close event must not ask again or be refused.
    quitConfirmed = true;
    if (service) {
        service->stop();
    }
    splashScreen->close();
    event->accept();
}

// Empty because the texts follow the dictionary's languageChanged signal, which is connected to
// localize.
void MainWindow::languageChanged() {}

// The id serves as the key of the title and the message as the key of the text, both translated by
// showMessageBox. Some ids also choose the input field to correct, which gets the focus before the
// modal box opens, or replace the texts.
void MainWindow::showMessage(const char* id, const char* message, bool closeAfter) {
    QString title = QString::fromUtf8(id);
    QString body = QString::fromUtf8(message);
    if (title == QLatin1String("UsernameTakenDialog")) {
        optionsPage->focusRegisterUserName();
    } else if (title == QLatin1String("EmailTakenDialog") || title == QLatin1String("InvalidEmailDialog")) {
        optionsPage->focusRegisterEmail();
    } else if (title == QLatin1String("InvalidCredentials")) {
        optionsPage->focusPassword();
    } else if (title == QLatin1String("BatteryConnected")) {
        title = QStringLiteral("BatteryConnectedTitle");
        body = QStringLiteral("BatteryConnectedBody");
    } else if (title == QLatin1String("DamagedResults")) {
        // The message is the path the damaged file was moved to.
        body = Dictionary::translate(QStringLiteral("DamagedResultsBody"));
        // The body is already translated here because the path has to go into the finished text.
        // showMessageBox translates it once more, which relies on text that is no key coming back
        // unchanged.
        body = body.contains(QStringLiteral("%1")) ? body.arg(QString::fromUtf8(message))
                                                   : body + QLatin1Char('\n') + QString::fromUtf8(message);
    }
    // Decided before the box shows: a signal that ends the program while it is up does not turn
    // the failure into a normal quit.
    if (closeAfter && programExitStatus == kExitNormal) {
        // Uses the id, since title may have been replaced above. An exit status set earlier is
        // kept.
        programExitStatus = exitStatusOfFatalMessage(QString::fromUtf8(id));
    }
    showMessageBox(title, body, QStringLiteral("OK"), QMessageBox::NoIcon);
    if (closeAfter) {
        // The user has just read why the program ends, so closeEvent does not ask.
        quitConfirmed = true;
        close();
    }
}

void MainWindow::showServerMessage(const char* message) {
    showMessageBox(Dictionary::translate(QStringLiteral("SyncLotDialogTitle")), QString::fromUtf8(message),
                   Dictionary::translate(QStringLiteral("OK")), QMessageBox::NoIcon);
}

void MainWindow::showSplashMessage(const char* key) {
    splashScreen->setMessage(QString::fromUtf8(key), QString());
    splashScreen->setProgress(-1);
}

// Blocks until the user has answered and needs the service to be set. The size goes into the
// question and the splash screen's status alike: 5242880 bytes read "5 MB" in both.
void MainWindow::askSynchronization(std::int64_t bytes) {
    QString body = Dictionary::translate(QStringLiteral("SyncLotDialogBody"));
    // The dictionary's texts mark the place with %s, while QString::arg looks for %1.
    body.replace(QStringLiteral("%s"), QStringLiteral("%1"));
    // A text without the marker (a missing entry) is shown as it is, without Qt's warning.
    if (body.contains(QStringLiteral("%1"))) {
        body = body.arg(downloadSizeText(bytes));
    }
    const QString title = Dictionary::translate(QStringLiteral("SyncLotDialogTitle"));
    // The splash screen under the question says what it waits for: the size to synchronise.
    bytesToSynchronize = bytes;
    // Starts the count afresh; otherwise showSplashProgress would hold a new transfer at the level
    // the last one reached.
    bytesSynchronized = 0;
    QString status = Dictionary::translate(QStringLiteral("SyncQuestionStatus"));
    status.replace(QStringLiteral("%s"), QStringLiteral("%1"));
    splashScreen->setMessage(status.contains(QStringLiteral("%1")) ? status.arg(downloadSizeText(bytes)) : status,
                             QString());
    splashScreen->setProgress(0);
    if (showMessageBox(title, body, QStringLiteral("OK"), QStringLiteral("Cancel"), QMessageBox::NoIcon)) {
        service->acceptSynchronization();
    } else {
        // A signal closes the box too, and its quit is a normal one.
        if (!quitConfirmed && programExitStatus == kExitNormal) {
            programExitStatus = kExitSynchronizationRefused;
        }
        service->stop();
        QCoreApplication::quit();
    }
}

// Completes a report that lacks a total or a fraction. If 1000 bytes were asked about, a report of
// fraction 0, total 0 and 250 done is shown as 0.25 of 1000; a following one with 100 done still
// shows 250. A positive fraction is passed on unchanged.
void MainWindow::showSplashProgress(double fraction, std::int64_t bytesTotal, std::int64_t bytesDone) {
    // The service may report no total yet (or none any more once its transfer ended): the size of
    // this synchronisation is the one it asked about, and the bytes done never go back.
    if (bytesTotal <= 0 && bytesToSynchronize > 0) {
        bytesTotal = bytesToSynchronize;
    }
    bytesDone = std::max(bytesDone, bytesSynchronized);
    bytesSynchronized = bytesDone;
    if (bytesTotal > 0 && fraction <= 0.0) {
        // Limited to 1, as the bytes done may exceed the size asked about.
        fraction = std::min(1.0, double(bytesDone) / double(bytesTotal));
    }
    splashScreen->setSyncProgress(fraction, bytesTotal, bytesDone);
}

// Runs after the first start and again after restarts of the service. It completes the progress
// display, loads the texts before the window appears, swaps splash screen for window and lets the
// command-line run go on.
void MainWindow::initializationFinished() {
    // A finished synchronisation ends with the whole size done.
    if (bytesToSynchronize > 0) {
        splashScreen->setSyncProgress(1.0, bytesToSynchronize, bytesToSynchronize);
        // Cleared so that a later start without a synchronisation does not show this one's size.
        bytesToSynchronize = 0;
        bytesSynchronized = 0;
    }
    Dictionary::instance().load(QString::fromUtf8(service->getConfig(12)) + QStringLiteral("/localization"));
    // After a restart a load asked for before it may still be queued on the command thread, and
    // it ends the announced test with the page's context: the page is only hidden here. It is
    // deleted at the end of the next sequence or with the window; the next announcement, which
    // the command thread sends after unloading, replaces its context.
    if (benchmarkPage) {
        benchmarkPage->hide();
    }
    splashScreen->hide();
    show();
    runTestsAsked();
}

// Each call does one thing: it returns because something is not ready, chooses another graphics
// interface, or starts one batch of tests. The next call then comes from a list reset,
// initializationFinished, testsFinished or the queued call below.
void MainWindow::runTestsAsked() {
    // The selector's first restart replaces the test list: a run started before it would be
    // stopped with the service. The list of the restarted service arrives after its
    // initialisation.
    if (commandLineRun.isDone() || isRunningCommandLineTests || !service ||
        (apiSelector && !apiSelector->hasRestartedTheService()) || testModel.rowCount() == 0) {
        return;
    }
    QStringList listed;
    for (int row = 0; row < testModel.rowCount(); ++row) {
        // Position in listed equals row in the model; the search for a test's row below depends on
        // it.
        listed << testModel.data(testModel.index(row, 0), Qt::DisplayRole).toString();
    }
    ApiModel* apis = apiSelector ? apiSelector->apiModel() : nullptr;
    // Filled in the order of the ApiModel's items, so that a position in it can serve as the row
    // to check.
    std::vector<int> offeredApis;
    for (const ApiItem& item : apis ? apis->items() : std::vector<ApiItem>{}) {
        offeredApis.push_back(item.api);
    }
    // Without a selector the step is worked out from interface 0 and an empty offer. The call may
    // also finish the run, which is why isDone is asked again below.
    const CommandLineRun::Step step = commandLineRun.next(listed, apis ? apis->selectedApi() : 0, offeredApis);
    // A test that is in no list is not run; the user's selection stays as it was.
    if (!step.unlisted.isEmpty()) {
        hexrt::log::Logger::log(hexrt::log::Error,
                                "No graphics interface lists the tests asked for on the command line: %s",
                                step.unlisted.join(QStringLiteral(", ")).toStdString());
    }
    // Zero means that the interface stays as it is and step.tests can be run now.
    if (step.api != 0) {
        // As a user's choice: the selector restarts the service, whose list comes back here.
        const auto chosen = std::find_if(offeredApis.begin(), offeredApis.end(), [&](int api) { return api == step.api; });
        const char* const choice = commandLineRun.isDone()
                                       ? "Choosing %s again after the tests asked for on the command line"
                                       : "Choosing %s for the tests asked for on the command line";
        hexrt::log::Logger::log(hexrt::log::Info, choice, apiDisplayName(step.api).toStdString());
        apis->setData(apis->index(int(chosen - offeredApis.begin()), 0), true, Qt::CheckStateRole);
        return;
    }
    // A listed test that cannot run here (its row says why) is reported and left out: a run of
    // none would store an empty session.
    QStringList runnable;
    for (const QString& testId : step.tests) {
        const QModelIndex row = testModel.index(int(listed.indexOf(testId)), 0);
        if (testModel.flags(row) & Qt::ItemIsEnabled) {
            runnable << testId;
        } else {
            hexrt::log::Logger::log(hexrt::log::Error, "The test %s asked for on the command line cannot run here: %s",
                                    testId.toStdString(),
                                    Dictionary::translate(row.data(IncompatibilityTextRole).toString()).toStdString());
        }
    }
    // If none of this step's tests can run, the next step is taken through the event loop instead
    // of by recursion. A step without tests ends the chain here; queuing again would repeat
    // forever.
    if (runnable.isEmpty()) {
        if (!step.tests.isEmpty()) {
            QMetaObject::invokeMethod(this, "runTestsAsked", Qt::QueuedConnection);
        }
        return;
    }
    // Goes through the whole list, switching tests on and off, so that an earlier selection does
    // not add tests to the run.
    for (const QString& testId : listed) {
        service->setTestSelection(testId.toUtf8().constData(), runnable.contains(testId));
    }
    hexrt::log::Logger::log(hexrt::log::Info, "Running the tests asked for on the command line: %s",
                            runnable.join(QStringLiteral(", ")).toStdString());
    // Set before the start, so that testsFinished finds it and further list resets do not start a
    // second run.
    isRunningCommandLineTests = true;
    service->runSelectedTests();
}

void MainWindow::loggedIn(const char* userName) {
    optionsPage->loggedIn(QString::fromUtf8(userName));
}

void MainWindow::loggedOut() {
    optionsPage->loggedOut();
}

void MainWindow::signedUp() {
    optionsPage->signedUp();
}

// The benchmark page is created for the first test and reused while it exists;
// initializationFinished may have left a hidden one behind. Full screen takes the screen the
// window is on, otherwise the configured surface size applies, and if that is empty the page keeps
// its size.
void MainWindow::testStarting(const char* testId, const char* picture, const tfw::Graphics* graphics,
                              const tfw::Descriptor*) {
    hide();
    if (!benchmarkPage) {
        benchmarkPage = std::make_unique<BenchmarkPage>();
    }
    benchmarkPage->setBenchmarkService(service);
    if (graphics && graphics->fullscreen) {
        benchmarkPage->setGeometry(screen()->geometry());
    } else if (const QSize surface = parseSurfaceSize(QString::fromUtf8(service->getConfig(CONFIG_TEST_SURFACE)));
               !surface.isEmpty()) {
        benchmarkPage->resize(surface);
    }
    resultsPage->setSelectNewest();
    // Stands in when no graphics settings are given, since startTest is handed an object and not a
    // pointer.
    const tfw::Graphics none;
    benchmarkPage->startTest(testId, picture, graphics ? *graphics : none, serviceThread.load());
}

// The surface is shown before the test starts. The service is told to run even if there is no
// page.
void MainWindow::testLoaded() {
    if (benchmarkPage) {
        benchmarkPage->showRenderSurface();
    }
    service->runTest();
}

void MainWindow::testsFinished() {
    deleteBenchmarkPage();
    // The simulated click brings up the results page; if that tab is current already,
    // menuButtonClicked leaves it checked.
    ui->buttons[1]->click();
    show();
    // Reads and clears the flag in one step, before the queued call, whose guard would otherwise
    // turn it away. After a run the user started, nothing follows.
    if (std::exchange(isRunningCommandLineTests, false)) {
        QMetaObject::invokeMethod(this, "runTestsAsked", Qt::QueuedConnection);
    }
}

// Runs on the caller's thread: it notes that thread for testStarting, which hands it to the
// benchmark page, and leaves the work to the window's event loop. The thread is stored atomically
// because the two sides may be different threads.
void MainWindow::requestProcessEvents() {
    serviceThread.store(QThread::currentThread());
    QMetaObject::invokeMethod(this, "processEvents", Qt::QueuedConnection);
}

void MainWindow::deleteBenchmarkPage() {
    if (benchmarkPage) {
        benchmarkPage->hide();
        benchmarkPage.reset();
    }
}

} // namespace QtUI
