#pragma once
// The application's top-level window and the user interface's side of the benchmark service:
// five pages behind a bottom tab menu, the splash screen, the benchmark page while tests run,
// and the list models over the service's cursors. It turns the service's callbacks into
// dialogs, page switches and splash updates.
//
// Threads: user-interface thread, except requestProcessEvents (any thread), which only posts a
// queued processEvents. Ownership: the service is not owned and must outlive the window's use
// of it; the splash screen is a top-level window of its own, closed and deleted with the window.

#include <QMainWindow>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include <service/BenchmarkServiceCallback.h>

#include "ui/BenchmarkPage.h"
#include "ui/ApiSelector.h"
#include "ui/CommandLineRun.h"
#include "ui/ComparePage.h"
#include "ui/CursorListModel.h"
#include "ui/ExitStatus.h"
#include "ui/HomePage.h"
#include "ui/InfoPage.h"
#include "ui/OptionsPage.h"
#include "ui/ResultsPage.h"
#include "ui/SplashScreen.h"

class QPushButton;
class QThread;

namespace QtUI {

class MainWindow : public QMainWindow, public BenchmarkServiceCallback {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void setBenchmarkService(BenchmarkService* service);
    // Shows only the splash screen; the window follows when initialisation finished.
    void showSplash();
    // Closes without asking and ends the event loop, as a confirmed close does.
    void quitWithoutConfirmation();
    // Once the service has initialised with the interface the selector chose, these tests are
    // run in their order, as the test list's Start runs them: those that the shown list holds
    // are selected alone and run, and for the others the selector chooses each interface in turn
    // until one lists them (see CommandLineRun). Tests that no interface lists are dropped with
    // an error in the log; tests that are listed but cannot run here are skipped as there.
    void runAtStart(const QStringList& testIds) { commandLineRun = CommandLineRun(testIds); }
    // What the program ends with: kExitNormal unless a fatal message was shown (its kind, also
    // when a signal ends the program while the message is up) or the user declined the
    // synchronisation.
    ExitStatus exitStatus() const { return programExitStatus; }
    // The thread that last asked for event processing; none before the first request.
    QThread* lastServiceThread() const { return serviceThread.load(); }

    void languageChanged() override;
    void showMessage(const char* id, const char* message, bool closeAfter) override;
    void showServerMessage(const char* message) override;
    void showSplashMessage(const char* key) override;
    void askSynchronization(std::int64_t bytes) override;
    void showSplashProgress(double fraction, std::int64_t bytesTotal, std::int64_t bytesDone) override;
    void initializationFinished() override;
    void loggedIn(const char* userName) override;
    void loggedOut() override;
    void signedUp() override;
    void testStarting(const char* testId, const char* picture, const tfw::Graphics* graphics,
                      const tfw::Descriptor* descriptor) override;
    void testLoaded() override;
    void testsFinished() override;
    void requestProcessEvents() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void menuButtonClicked();
    void onScreenResized(int screen);
    void localize();
    void processEvents();
    void runTestsAsked();

private:
    struct Form;

    void deleteBenchmarkPage();

    std::unique_ptr<Form> ui;
    BenchmarkService* service = nullptr;
    // Written by whichever thread asks for event processing.
    std::atomic<QThread*> serviceThread{nullptr};
    bool quitConfirmed = false;
    // The first failure the program will end with.
    ExitStatus programExitStatus = kExitNormal;
    // The size the service asked to synchronise (0 before any question): the progress counts it
    // while the service reports no total, and the bar ends full when the synchronisation is done.
    std::int64_t bytesToSynchronize = 0;
    std::int64_t bytesSynchronized = 0;
    CommandLineRun commandLineRun;
    // Between a run of command-line tests and its end: the next step waits for it.
    bool isRunningCommandLineTests = false;
    std::vector<QPushButton*> menuButtons;
    std::map<QPushButton*, QWidget*> pageForButton;
    QPushButton* currentButton = nullptr;
    ApiSelector* apiSelector = nullptr;
    std::unique_ptr<SplashScreen> splashScreen;
    HomePage* homePage = nullptr;
    ResultsPage* resultsPage = nullptr;
    ComparePage* comparePage = nullptr;
    InfoPage* infoPage = nullptr;
    OptionsPage* optionsPage = nullptr;
    // Its context is lent to the command thread: deleted only when a sequence finished or with
    // the window (the service stopped first), never while a queued load may still use it.
    std::unique_ptr<BenchmarkPage> benchmarkPage;
    CursorListModel compareModel;
    CursorListModel compareResultsModel;
    CursorListModel duelModel;
    CursorListModel resultsModel;
    CursorListModel sessionsModel;
    CursorListModel systemInfoModel;
    CursorListModel resultDetailsModel;
    TestListModel testModel;
    ConfigurationListModel configurationModel;
};

// The download size as the synchronisation question shows it: whole MB from 1 MB, else kB.
QString downloadSizeText(std::int64_t bytes);

} // namespace QtUI
