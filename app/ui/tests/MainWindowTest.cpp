/*
 * Drives the Qt main window against a scripted benchmark service and checks the widgets, the calls
 * the service recorded, and the exit status. The fixture builds a window for its tests and hands
 * it the service; the command-line tests build their own windows, because runAtStart has to come
 * before the hand-over they examine. Dialogs block inside the call that opens them, so a handler
 * is registered with onNextModal before that call and answers from the nested event loop. Work the
 * window queues is reached by running events, through processEvents or qWaitFor, before the calls
 * are read. The service must outlive the window that points to it.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>
#include <thread>

#include <testfw/GraphicsContext.h>
#include <testfw/api_definition.h>
#include <testfw/descriptor.h>
#include <ui/ExitStatus.h>
#include <ui/MainWindow.h>
#include <ui/testing/LogCapture.h>
#include <ui/testing/ModalWatcher.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>
#include <ui/testing/WindowCapture.h>

namespace {

using ui_testing::onNextModal;

// Records the thread of each processEvents call.
class ThreadRecordingService : public ui_testing::ScriptedBenchmarkService {
public:
    // Notes the thread and the count before forwarding to the scripted service. The request test
    // reads both to tell a call that is merely queued from one delivered on the UI thread.
    void processEvents() override {
        processEventsThread = QThread::currentThread();
        ++processEventsCalls;
        ScriptedBenchmarkService::processEvents();
    }
    // Keeps the address of the context the window passes with a load, then forwards. The pointer
    // is borrowed, not owned, and the next load overwrites it, so a test that needs the earlier
    // context must copy the pointer first.
    void loadTest(GraphicsContext* context, int width, int height) override {
        lentContext = context;
        ScriptedBenchmarkService::loadTest(context, width, height);
    }
    QThread* processEventsThread = nullptr;
    int processEventsCalls = 0;
    GraphicsContext* lentContext = nullptr;
};

// Gives each test a fresh service and a window already attached to it. The window starts hidden,
// so a test that depends on visibility or on mouse input has to show it itself.
class MainWindowTest : public ::testing::Test {
protected:
    // On another platform the skip leaves before the window is made, and gtest then does not run
    // the test body. TearDown still runs, and resetting the empty pointer does nothing.
    void SetUp() override {
        if (!ui_testing::onXcb()) {
            GTEST_SKIP() << "needs the xcb platform";
        }
        ui_testing::loadEnglish(ui_testing::shellEnglish());
        // Set before the window exists, because the window reads entry 12 from the service when
        // initialisation finishes; a later test counts that read as "getConfig 12".
        service.config[12] = "/nonexistent/synchronized";
        window = std::make_unique<QtUI::MainWindow>();
        window->setBenchmarkService(&service);
    }
    void TearDown() override {
        // Destroys the window while the service member is still alive, so whatever the window does
        // with the service on its way out still has a valid target.
        window.reset();
    }

    // Searches the window's whole object tree by object name and gives null when nothing matches.
    // Most callers dereference the result directly, so a renamed widget crashes them instead of
    // failing an expectation; the form test checks the five tab names against null first.
    QPushButton* button(const char* name) { return window->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QWidget* page(const char* name) { return window->findChild<QWidget*>(QString::fromLatin1(name)); }
    // Finds windows that are not children of the main window's form, such as the splash screen and
    // the benchmark page. Hidden top-level widgets are listed too, so a non-null result says that
    // the widget exists, not that it is on screen; callers check isVisible separately.
    static QWidget* topLevel(const char* name) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String(name)) {
                return widget;
            }
        }
        return nullptr;
    }
    // Waits for exposure because the window system maps the window asynchronously. A failed ASSERT
    // leaves just this helper, so the calling test carries on with the failure recorded.
    void showWindow() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Esc through the quit action: other test programs share the X server and may hold the
    // activation that a key press needs (the program tests press the real key on a server of
    // their own).
    QAction* quitAction() { return window->findChild<QAction*>(QStringLiteral("quitAction")); }
    void pressEscape() {
        // Triggering the action bypasses the keyboard, so the binding to Esc is checked here
        // separately; without this line a lost shortcut would go unnoticed.
        ASSERT_EQ(quitAction()->shortcut(), QKeySequence(Qt::Key_Escape));
        quitAction()->trigger();
    }
    // Runs `work` inside the application's own event loop, which QCoreApplication::quit ends.
    // Answers whether the loop was quit (rather than timing out). Nothing of this loop outlives
    // it: the deadline goes with it, and so does a quit request still queued for it (closing
    // the last window posts one), which would otherwise end the next dialog's loop at once and
    // leave every later one returning immediately.
    static bool quitsTheApplication(std::function<void()> work) {
        QTimer deadline;
        deadline.setSingleShot(true);
        // Any non-zero code would do: quit() ends exec() with 0, so 99 marks the loop as ended by
        // the 10 second deadline and the helper answers false.
        QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        deadline.start(10000);
        // A zero timer fires once the loop is running. Called directly, before exec(), a quit made
        // by the work would have no loop to end and the helper would wait for the deadline.
        QTimer::singleShot(0, std::move(work));
        const bool quit = QCoreApplication::exec() == 0;
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        return quit;
    }
    // Whether a nested event loop, as a dialog runs, still waits for its own end.
    static bool nestedLoopRuns() {
        // The loop ends itself after 50 ms with code 7. A quit request still queued would end it
        // earlier with code 0, so the answer is false exactly when something other than the timer
        // stopped it.
        QEventLoop loop;
        QTimer::singleShot(50, &loop, [&loop] { loop.exit(7); });
        return loop.exec() == 7;
    }

    // Declared before the window: members are destroyed in reverse order, so the service goes last
    // even where TearDown has not already reset the window.
    ThreadRecordingService service;
    std::unique_ptr<QtUI::MainWindow> window;
};

TEST_F(MainWindowTest, FormHoldsFiveTabsWithHomeFirst) {
    EXPECT_EQ(window->objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(window->size(), QSize(1280, 768));
    EXPECT_EQ(window->minimumSize(), QSize(1000, 600));
    EXPECT_EQ(window->font().family(), QStringLiteral("Roboto"));
    EXPECT_FALSE(window->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window is centred on the primary screen's full geometry, not on the area left free by
    // panels. On a 1920 x 1080 screen that gives x = (1920 - 1280) / 2 = 320 and y = (1080 - 768)
    // / 2 = 156.
    EXPECT_EQ(window->pos(), QPoint(qRound((screen.width() - 1280) * 0.5), qRound((screen.height() - 768) * 0.5)));
    const char* names[] = {"homeButton", "resultsButton", "compareButton", "infoButton", "settingsButton"};
    const char* texts[] = {"Home", "Results", "Compare", "Info", "Settings"};
    for (int i = 0; i < 5; ++i) {
        QPushButton* tab = button(names[i]);
        ASSERT_NE(tab, nullptr) << names[i];
        EXPECT_EQ(tab->size(), QSize(80, 80));
        EXPECT_TRUE(tab->isCheckable());
        // The checked state is compared for all five tabs, so this covers both that Home is
        // selected and that no other tab is.
        EXPECT_EQ(tab->isChecked(), i == 0) << names[i];
        EXPECT_EQ(tab->text(), QString::fromLatin1(texts[i]));
    }
    for (const char* name : {"centralWidget", "contentPanel", "menu", "homePage", "resultsPage", "comparePage",
                             "infoPage", "optionsPage"}) {
        EXPECT_NE(page(name), nullptr) << name;
    }
    EXPECT_NE(window->findChild<QAction*>(QStringLiteral("quitAction")), nullptr);
    // These are the calls caused by the single setBenchmarkService in SetUp. A higher count means
    // the window reads a list more often per hand-over than it needs to; the best results are
    // expected to be read twice.
    EXPECT_EQ(service.count("getTests"), 1u);
    EXPECT_EQ(service.count("getConfigurations"), 1u);
    EXPECT_EQ(service.count("getSessions"), 1u);
    EXPECT_EQ(service.count("getBestResults"), 2u);
    EXPECT_EQ(service.count("getSystemInfoItems"), 1u);
    // The API selector went into the home page, not onto the screen.
    EXPECT_EQ(topLevel("apiSelector"), nullptr);
}

TEST_F(MainWindowTest, TabClicksShowTheirPage) {
    // isVisible is false for a child of a hidden window, so without showing the window first no
    // page would ever count as visible.
    showWindow();
    struct Step {
        const char* click;
        const char* shown;
    };
    // Results is clicked twice in a row on purpose: a checkable button normally toggles off on a
    // second click, while a tab has to stay checked and keep its page.
    const Step steps[] = {{"resultsButton", "resultsPage"}, {"resultsButton", "resultsPage"},
                          {"settingsButton", "optionsPage"}, {"infoButton", "infoPage"},
                          {"compareButton", "comparePage"}, {"homeButton", "homePage"}};
    const char* buttons[] = {"homeButton", "resultsButton", "compareButton", "infoButton", "settingsButton"};
    const char* pages[] = {"homePage", "resultsPage", "comparePage", "infoPage", "optionsPage"};
    for (const Step& step : steps) {
        QTest::mouseClick(button(step.click), Qt::LeftButton);
        for (int i = 0; i < 5; ++i) {
            // Converted to std::string so that the text is compared; comparing two const char
            // pointers would compare addresses.
            const bool current = std::string(buttons[i]) == step.click;
            EXPECT_EQ(button(buttons[i])->isChecked(), current) << step.click << " " << buttons[i];
            EXPECT_EQ(page(pages[i])->isVisible(), std::string(pages[i]) == step.shown) << step.click << " " << pages[i];
        }
        // The shown page has to sit directly in the content panel, which rules out a page that is
        // visible as a window of its own.
        EXPECT_EQ(page(step.shown)->parentWidget(), page("contentPanel"));
    }
}

TEST_F(MainWindowTest, EscapeAsksAndOnlyYesStopsTheService) {
    showWindow();
    QString question;
    // Registered before the key because the question blocks: pressEscape returns once the box has
    // been answered, and the captured text can be read on the next line.
    onNextModal([&question](QWidget* box) {
        question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        box->findChild<QPushButton*>(QStringLiteral("rejectButton"))->click();
    });
    pressEscape();
    EXPECT_EQ(question, QStringLiteral("Are you sure?"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(service.count("stop"), 0u);

    onNextModal([](QWidget* box) { box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click(); });
    pressEscape();
    EXPECT_FALSE(window->isVisible());
    // Closing and stopping go together: the refused attempt left the count at 0, the accepted one
    // raises it to 1.
    EXPECT_EQ(service.count("stop"), 1u);

    // Confirmed once, a second close does not ask again.
    window->show();
    // No handler is registered for this close, so a second question would have nobody to answer it
    // and would block the test. The service is stopped again with each close, hence the count of
    // 2.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(service.count("stop"), 2u);
}

TEST_F(MainWindowTest, EscapeOnTheSplashAsksToo) {
    // Only the splash screen is shown here, not the main window, so the question has to come up
    // while the main window is hidden.
    window->showSplash();
    QWidget* splash = topLevel("SplashScreen");
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    // The action belongs to the main window; a shortcut works in the widgets the action was added
    // to, so the splash screen needs it in its own list.
    EXPECT_TRUE(splash->actions().contains(quitAction())) << "Esc works on the splash screen too";
    bool asked = false;
    onNextModal([&asked](QWidget* box) {
        asked = true;
        box->findChild<QPushButton*>(QStringLiteral("rejectButton"))->click();
    });
    pressEscape();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(service.count("stop"), 0u);
}

TEST_F(MainWindowTest, MessagesAreTitledByTheirIdentifier) {
    struct Case {
        const char* id;
        const char* body;
        const char* title;
        const char* text;
    };
    // The rows cover three ways to build a message: a known identifier with a fixed text that
    // drops the body, an unknown title where the identifier itself is shown above the escaped
    // body, and a known identifier whose sentence takes the body in as a path.
    const Case cases[] = {
        {"BatteryConnected", "ignored", "Unplug charger", "This test cannot be started with the battery charger plugged in."},
        {"NetworkError", "Cannot reach <server>", "NetworkError", "Cannot reach &lt;server&gt;"},
        {"InvalidCredentials", "Wrong password", "InvalidCredentials", "Wrong password"},
        {"DamagedResults", "/home/u/results.sqlite.damaged-20261217-134512", "Results file damaged",
         "The results file could not be read and was moved to /home/u/results.sqlite.damaged-20261217-134512. A new, "
         "empty results file is used from now on."},
    };
    showWindow();
    for (const Case& c : cases) {
        QString title;
        QString text;
        onNextModal([&](QWidget* box) {
            title = box->windowTitle();
            text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            // A plain message offers nothing to refuse. The missing reject button is what
            // separates it from the confirmation question.
            EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("rejectButton")), nullptr);
            box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
        });
        // Returns after the handler has clicked, so title and text are filled for the comparisons
        // below. The false marks the message as not fatal, and the window must stay open.
        window->showMessage(c.id, c.body, false);
        EXPECT_EQ(title, QString::fromLatin1(c.title)) << c.id;
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.id;
        EXPECT_TRUE(window->isVisible()) << c.id;
    }
    EXPECT_EQ(service.count("stop"), 0u);
}

TEST_F(MainWindowTest, ServerMessageShowsItsTextLiterally) {
    QString title;
    QString text;
    // The server's text is displayed as rich text, so its markup must be escaped while the address
    // still becomes a link. The order matters: escaping after the link was inserted would turn the
    // link's own tags into visible text.
    onNextModal([&](QWidget* box) {
        title = box->windowTitle();
        text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
    });
    window->showServerMessage("<i>Maintenance</i> tonight, see https://status.example");
    EXPECT_EQ(title, QStringLiteral("Data synchronization"));
    EXPECT_EQ(text, QStringLiteral("&lt;i&gt;Maintenance&lt;/i&gt; tonight, see "
                                   "<A href=\"https://status.example\">https://status.example</A>"));
}

TEST_F(MainWindowTest, FatalMessageClosesAfterItsBoxWithoutAsking) {
    showWindow();
    int boxes = 0;
    // A guarded pointer, because the watch may delete itself once it has fired; it is then null
    // and the delete further down does nothing.
    QPointer<QTimer> confirmationWatch;
    onNextModal([&boxes, &confirmationWatch](QWidget* box) {
        ++boxes;
        box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
        // A confirmation box would be the next modal one, asked inside the window's close.
        confirmationWatch = onNextModal([&boxes](QWidget* next) {
            ++boxes;
            // Closes an unexpected confirmation instead of leaving it open, so a regression shows
            // up as a count of 2 and not as a hanging test.
            next->close();
        });
    });
    EXPECT_EQ(window->exitStatus(), QtUI::kExitNormal);
    window->showMessage("InternalError", "The application will close.", true);
    // The window has closed: a confirmation box would have been answered inside that close.
    ui_testing::settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // In the expected case no second box came, and the watch is still waiting. Left alive, it
    // would catch the first modal dialog of a later test and write to the local counter of this
    // one.
    delete confirmationWatch.data();
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(service.count("stop"), 1u);
    EXPECT_EQ(window->exitStatus(), QtUI::kExitInternalError);
}

TEST_F(MainWindowTest, MessagesThatAreNotFatalLeaveTheExitStatusNormal) {
    showWindow();
    onNextModal([](QWidget* box) { box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click(); });
    window->showMessage("NetworkError", "Cannot log in", false);
    EXPECT_EQ(window->exitStatus(), QtUI::kExitNormal);
}

TEST(ExitStatus, OneStatusPerKindOfFatalMessage) {
    // The last row is an identifier without a status of its own; it falls back to the internal
    // error, so a new fatal message still ends with a failure status.
    const std::pair<const char*, QtUI::ExitStatus> cases[] = {
        {"NetworkError", QtUI::kExitNetworkError},  {"OutdatedDialog", QtUI::kExitNetworkError},
        {"SyncErrorDialog", QtUI::kExitDataError},  {"DatabaseError", QtUI::kExitStoreError},
        {"InternalError", QtUI::kExitInternalError}, {"SomethingNew", QtUI::kExitInternalError},
    };
    for (const auto& [id, status] : cases) {
        EXPECT_EQ(QtUI::exitStatusOfFatalMessage(QString::fromLatin1(id)), status) << id;
    }
    // Distinct and non-zero, and a declined synchronisation is none of them.
    const std::set<int> statuses = {QtUI::kExitInternalError, QtUI::kExitNetworkError, QtUI::kExitDataError,
                                    QtUI::kExitStoreError, QtUI::kExitSynchronizationRefused};
    // A set drops duplicates, so five entries from five constants prove that no two share a value.
    EXPECT_EQ(statuses.size(), 5u);
    EXPECT_EQ(statuses.count(QtUI::kExitNormal), 0u);
}

TEST_F(MainWindowTest, SynchronisationQuestionShowsTheSize) {
    QString body;
    onNextModal([&body](QWidget* box) {
        body = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Data synchronization"));
        box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
    });
    window->askSynchronization(500000);
    // The size is given in units of 1024 bytes: 500000 / 1024 = 488.28, shown as 488 kB. Dividing
    // by 1000 would show 500.
    EXPECT_TRUE(body.contains(QStringLiteral("This requires downloading 488 kB. Do you allow this?"))) << body.toStdString();
    EXPECT_EQ(service.count("acceptSynchronization"), 1u);
    EXPECT_EQ(service.count("stop"), 0u);
}

// Under the question the splash screen names the size to synchronise, not the connection;
// the progress counts this synchronisation's bytes (in kB below 1 MB), also when the service
// reports no total, and ends full.
TEST_F(MainWindowTest, SynchronisationProgressCountsThisSynchronisation) {
    window->showSplash();
    QWidget* splash = topLevel("SplashScreen");
    window->showSplashMessage("ConnectingToServer");
    QString statusUnderQuestion;
    // The splash title is read inside the handler because the next progress report replaces it;
    // after the box has closed, the text shown under the question could no longer be checked
    // reliably.
    onNextModal([&](QWidget* box) {
        statusUnderQuestion = splash->windowTitle();
        box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
    });
    // 209920 / 1024 is exactly 205 kB. The window has to remember this size, since the first
    // report below passes a total of 0 and still expects 205 as the total.
    window->askSynchronization(209920);
    EXPECT_EQ(statusUnderQuestion, QStringLiteral("Vantrel 5.0.1 - 205 kB of test data to download"));
    auto* bar = splash->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    window->showSplashProgress(0.0, 0, 0);
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Vantrel 5.0.1 - Synchronizing files 0% (0 / 205 kB)"));
    // 104960 / 1024 = 102.5, shown as 103, so the amount is rounded and not cut off. The bar runs
    // to 1000, which puts a fraction of 0.5 at 500.
    window->showSplashProgress(0.5, 209920, 104960);
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Vantrel 5.0.1 - Synchronizing files 50% (103 / 205 kB)"));
    EXPECT_EQ(bar->value(), 500);
    window->showSplashProgress(0.0, 0, 0);
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Vantrel 5.0.1 - Synchronizing files 50% (103 / 205 kB)"))
        << "a report of nothing after progress does not empty the bar";
    // No report of the full size was sent. Finishing the initialisation itself has to fill the
    // bar, or it would end at 50%.
    window->initializationFinished();
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Vantrel 5.0.1 - Synchronizing files 100% (205 / 205 kB)"));
    EXPECT_EQ(bar->value(), 1000);
}

TEST_F(MainWindowTest, RefusingSynchronisationStopsAndQuits) {
    const bool quit = quitsTheApplication([this] {
        // The handler is registered inside the work, so it is in place when the question opens
        // within the application's loop. Refusing then has to reach quit() for the helper to
        // answer true.
        onNextModal([](QWidget* box) { box->findChild<QPushButton*>(QStringLiteral("rejectButton"))->click(); });
        window->askSynchronization(2621440);
    });
    EXPECT_TRUE(quit);
    EXPECT_EQ(service.count("stop"), 1u);
    EXPECT_EQ(service.count("acceptSynchronization"), 0u);
    EXPECT_EQ(window->exitStatus(), QtUI::kExitSynchronizationRefused);
    QCoreApplication::processEvents();  // a quit still queued is handled here
    EXPECT_TRUE(nestedLoopRuns());
}

TEST_F(MainWindowTest, QuittingWithoutConfirmationStopsAndEndsTheLoop) {
    // With the splash screen up there is a visible window to close, and closing the last one is
    // what posts the additional quit request this test is about.
    window->showSplash();
    const bool quit = quitsTheApplication([this] { window->quitWithoutConfirmation(); });
    EXPECT_TRUE(quit);
    EXPECT_EQ(service.count("stop"), 1u);
    EXPECT_FALSE(topLevel("SplashScreen")->isVisible());
    // Closing the last window queued a second quit; once handled it would end every later
    // dialog's loop at once.
    QCoreApplication::processEvents();
    EXPECT_TRUE(nestedLoopRuns());
}

TEST_F(MainWindowTest, RequestFromAnotherThreadIsDeliveredOnTheUiThread) {
    QThread* requester = nullptr;
    // The request comes from a thread Qt did not start. QThread::currentThread still gives an
    // object for it, whose address is kept for comparison and not dereferenced after the thread
    // has ended.
    std::thread foreign([this, &requester] {
        requester = QThread::currentThread();
        window->requestProcessEvents();
    });
    foreign.join();
    EXPECT_EQ(window->lastServiceThread(), requester);
    // This is certain and not a matter of timing: the UI thread was blocked in join() and has run
    // no events since, so a queued call cannot have arrived yet.
    EXPECT_EQ(service.processEventsCalls, 0) << "only queued";
    // qWaitFor runs the event loop of this thread, which is what delivers the queued request.
    EXPECT_TRUE(QTest::qWaitFor([this] { return service.processEventsCalls == 1; }, 5000));
    EXPECT_EQ(service.processEventsThread, QThread::currentThread());
}

TEST_F(MainWindowTest, InitialisationAndTestsMoveBetweenSplashWindowAndBenchmarkPage) {
    window->showSplash();
    QWidget* splash = topLevel("SplashScreen");
    window->showSplashMessage("ConnectingToServer");
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Vantrel 5.0.1 - Connecting to server"));
    // From 1 MB on the amounts are given in MB: 2097152 / 1048576 = 2 and 1048576 / 1048576 = 1.
    // No question was asked before, so the total comes from the report itself.
    window->showSplashProgress(0.5, 2097152, 1048576);
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Vantrel 5.0.1 - Synchronizing files 50% (1 / 2 MB)"));

    window->initializationFinished();
    EXPECT_EQ(service.count("getConfig 12"), 1u);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_TRUE(window->isVisible());

    tfw::Graphics graphics;
    graphics.fullscreen = true;
    // Announcing a test swaps the windows: the main window hides and the benchmark page takes the
    // whole screen, as the fullscreen flag above asks.
    window->testStarting("gl_5_high", "/images/gl_5_high_loading.png", &graphics, nullptr);
    EXPECT_FALSE(window->isVisible());
    QWidget* benchmarkPage = topLevel("BenchmarkPage");
    ASSERT_NE(benchmarkPage, nullptr);
    EXPECT_EQ(benchmarkPage->geometry(), window->screen()->geometry());
    // Loading and running are separate steps; the run is requested from the service when the
    // window learns that the load is complete.
    window->testLoaded();
    EXPECT_EQ(service.count("runTest"), 1u);
    window->testStarting("gl_5_normal", "/images/gl_5_normal_loading.png", &graphics, nullptr);
    EXPECT_EQ(topLevel("BenchmarkPage"), benchmarkPage) << "one page for the whole sequence";

    // The end of the sequence removes the page, brings the main window back and opens the results
    // tab, though Home was the selected tab before.
    window->testsFinished();
    EXPECT_EQ(topLevel("BenchmarkPage"), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(button("resultsButton")->isChecked());
    EXPECT_TRUE(page("resultsPage")->isVisible());
}

TEST_F(MainWindowTest, TestsAskedAtStartAreTheOnlySelectionAndRunOnceInitialised) {
    using ui_testing::FixtureRow;
    using ui_testing::TestColumns;
    // Cells are matched to columns by position, so their order must not change. The seventh is the
    // checked flag, which this test varies between rows.
    auto row = [](const char* id, int checked) {
        using ui_testing::integer;
        using ui_testing::text;
        return FixtureRow<TestColumns>{{integer(1), text(id), text(""), text(""), text(""), integer(1),
                                        integer(checked), text("group"), text(""), text(""), integer(0), text("GL")}};
    };
    // The stored selection is the exact opposite of what is asked for, so each of the three rows
    // has to be changed before the run.
    service.tests = {row("gl_5_high", 1), row("gl_5_normal", 0), row("vulkan_5_normal", 1)};
    service.configurations = {FixtureRow<ui_testing::ConfigurationColumns>{
        {ui_testing::integer(0), ui_testing::text("GPU"), ui_testing::text(""), ui_testing::text(""),
         ui_testing::text(""), ui_testing::integer(1), ui_testing::integer(1), ui_testing::text("GL")}}};
    // The second name is in no row. It must not keep the listed test from running.
    window->runAtStart({QStringLiteral("gl_5_normal"), QStringLiteral("not_a_test")});
    window->setBenchmarkService(&service);
    window->initializationFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("runSelectedTests"), 0u) << "the interface selector's first restart comes first";
    // The restart hands the window the restarted service's list, whose rows start the run.
    ASSERT_TRUE(QTest::qWaitFor([this] { return service.count("runSelectedTests") == 1; }, 5000));
    const std::vector<std::string> calls = service.calls();
    std::vector<std::string> selection;
    for (const std::string& call : calls) {
        if (call.rfind("setTestSelection", 0) == 0 || call == "runSelectedTests") {
            selection.push_back(call);
        }
    }
    // Rows are set in list order, and the run comes last: started any earlier, it would use a
    // selection that is only partly updated.
    EXPECT_EQ(selection, (std::vector<std::string>{"setTestSelection gl_5_high 0", "setTestSelection gl_5_normal 1",
                                                   "setTestSelection vulkan_5_normal 0", "runSelectedTests"}));
    // If the start call were absent, find would give the end iterator, which is not less than any
    // position, so the check fails in that case as well.
    EXPECT_LT(std::find(calls.begin(), calls.end(), "start 1 512"), std::find(calls.begin(), calls.end(), "runSelectedTests"));

    // The recorded calls are cleared so that the count below covers the repeated initialisation
    // alone. The request made at start is used up by its first run.
    service.clearCalls();
    window->initializationFinished();
    window->setBenchmarkService(&service);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("runSelectedTests"), 0u) << "a later initialisation (a restart) runs nothing again";
}

// A test asked for at start that its list holds but cannot run here (a disabled row, for example
// because its test library is not installed) is reported with its row's reason and left out of
// the run; when none of them can run, nothing runs and no empty session is stored.
TEST_F(MainWindowTest, TestsAskedAtStartThatCannotRunAreReportedAndLeftOut) {
    using ui_testing::FixtureRow;
    using ui_testing::TestColumns;
    using ui_testing::integer;
    using ui_testing::text;
    // The fifth cell holds the reason and is empty for an enabled row; the sixth is the enabled
    // flag. A disabled row here reads "Not installed", the text expected at the end of the log
    // line.
    auto row = [](const char* id, int enabled) {
        return FixtureRow<TestColumns>{{integer(1), text(id), text(""), text(""), text(enabled ? "" : "Not installed"),
                                        integer(enabled), integer(0), text("group"), text(""), text(""), integer(0),
                                        text("GL")}};
    };
    const struct {
        const char* name;
        QStringList asked;
        std::vector<std::string> selection;
    } cases[] = {
        {"one of two", {"gl_5_normal", "gl_5_high"},
         {"setTestSelection gl_5_high 1", "setTestSelection gl_5_normal 0", "runSelectedTests"}},
        {"the only one", {"gl_5_normal"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own service, declared before its window so that it is destroyed after
        // it. The fixture's window and service play no part here.
        ThreadRecordingService asked;
        asked.config[12] = "/nonexistent/synchronized";
        asked.tests = {row("gl_5_high", 1), row("gl_5_normal", 0)};
        asked.configurations = {FixtureRow<ui_testing::ConfigurationColumns>{
            {integer(0), text("GPU"), text(""), text(""), text(""), integer(1), integer(1), text("GL")}}};
        ui_testing::LogCapture log;
        QtUI::MainWindow askedWindow;
        askedWindow.runAtStart(c.asked);
        askedWindow.setBenchmarkService(&asked);
        askedWindow.setBenchmarkService(&asked);
        askedWindow.initializationFinished();
        const std::string refusal = "The test gl_5_normal asked for on the command line cannot run here: Not installed";
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(hexrt::log::Error, refusal) == 1; }, 5000));
        // Gives a wrongly queued run the chance to reach the service before its calls are read;
        // otherwise the empty selection expected in the second case could pass too early.
        QCoreApplication::processEvents();
        std::vector<std::string> selection;
        for (const std::string& call : asked.calls()) {
            if (call.rfind("setTestSelection", 0) == 0 || call == "runSelectedTests") {
                selection.push_back(call);
            }
        }
        EXPECT_EQ(selection, c.selection);
    }
}

// Lists the OpenGL or the Vulkan tests, as the service started for that interface does.
class ListsByInterfaceService : public ThreadRecordingService {
public:
    // Swaps the list before forwarding, so the rows already belong to the new interface when the
    // base class handles the start. Any mask other than exactly VULKAN selects the OpenGL list.
    void start(int apiMask, int computeApiMask) override {
        tests = apiMask == tfw::ApiDefinition::VULKAN ? vulkanTests : glTests;
        ThreadRecordingService::start(apiMask, computeApiMask);
    }
    std::vector<ui_testing::FixtureRow<ui_testing::TestColumns>> glTests;
    std::vector<ui_testing::FixtureRow<ui_testing::TestColumns>> vulkanTests;
};

// Tests of both interfaces asked for at start, the selector showing OpenGL first: each run is
// made under the interface that lists its tests, chosen in the selector as a user would, in the
// order asked; a test that no interface lists is reported and runs nothing.
TEST(MainWindowCommandLineTest, AskedTestsRunUnderTheInterfaceThatListsThem) {
    if (!ui_testing::onXcb()) {
        GTEST_SKIP() << "needs the xcb platform";
    }
    ui_testing::loadEnglish(ui_testing::shellEnglish());
    using ui_testing::FixtureRow;
    using ui_testing::TestColumns;
    using ui_testing::integer;
    using ui_testing::text;
    auto row = [](const char* id) {
        return FixtureRow<TestColumns>{{integer(1), text(id), text(""), text(""), text(""), integer(1), integer(1),
                                        text("group"), text(""), text(""), integer(0), text("")}};
    };
    // Each run as the interface the service was last started with, then the tests selected; and
    // the interface the selector shows at the end: a search for a test that no interface lists
    // ends where it began.
    struct Case {
        const char* name;
        QStringList asked;
        std::vector<std::string> runs;
        const char* refused;
        std::string endsOn;
    };
    const std::string gl = std::to_string(tfw::ApiDefinition::GL);
    const std::string vulkan = std::to_string(tfw::ApiDefinition::VULKAN);
    // Tests of one interface that are asked for together share a run and appear in list order:
    // gl_5_normal and gl_5_high are asked in that order but run as gl_5_high gl_5_normal. The
    // order asked decides the order of the interfaces. Unknown tests add no run, and only the
    // first of two is named in the expected message.
    const Case cases[] = {
        {"a Vulkan test", {"vulkan_5_normal"}, {vulkan + ": vulkan_5_normal"}, nullptr, vulkan},
        {"OpenGL, then Vulkan", {"gl_5_normal", "gl_5_high", "vulkan_5_normal"},
         {gl + ": gl_5_high gl_5_normal", vulkan + ": vulkan_5_normal"}, nullptr, vulkan},
        {"Vulkan, then OpenGL", {"vulkan_5_normal", "gl_5_normal"},
         {vulkan + ": vulkan_5_normal", gl + ": gl_5_normal"}, nullptr, gl},
        {"an unknown test", {"not_a_test"}, {}, "not_a_test", gl},
        {"two unknown tests", {"not_a_test", "nor_this"}, {}, "not_a_test", gl},
        {"OpenGL, then an unknown test", {"gl_5_normal", "not_a_test"}, {gl + ": gl_5_normal"}, "not_a_test", gl},
        {"Vulkan, then an unknown test", {"vulkan_5_normal", "not_a_test"}, {vulkan + ": vulkan_5_normal"},
         "not_a_test", vulkan},
        {"an unknown test, then a Vulkan one", {"not_a_test", "vulkan_5_normal"}, {vulkan + ": vulkan_5_normal"},
         "not_a_test", vulkan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListsByInterfaceService service;
        service.config[12] = "/nonexistent/synchronized";
        service.glTests = {row("gl_5_high"), row("gl_5_normal")};
        service.vulkanTests = {row("vulkan_5_normal")};
        // The list in force before any start, matching the selector, which begins on OpenGL.
        service.tests = service.glTests;
        service.configurations = {FixtureRow<ui_testing::ConfigurationColumns>{
            {integer(0), text("GPU"), text(""), text(""), text(""), integer(1), integer(1), text("GL|VULKAN")}}};
        ui_testing::LogCapture log;
        QtUI::MainWindow window;
        window.runAtStart(c.asked);
        // The second hand-over gives the selector, made by the first, its device list, as the
        // service's later filling of its cursors does.
        window.setBenchmarkService(&service);
        window.setBenchmarkService(&service);
        window.initializationFinished();

        std::vector<std::string> runs;
        std::string interface = "none";
        std::string selected;
        // Kept outside the lambda so that each recorded call is read once, even though the service
        // returns its whole history every time.
        std::size_t callsSeen = 0;
        // Follows the calls up to the next run; the run's end asks for the next step.
        auto nextRun = [&] {
            // Waits until the service has recorded more runs than were collected so far. After 5
            // seconds it gives up and returns false, which ends the loop below and leaves the
            // difference to the comparison of runs.
            const bool ran = QTest::qWaitFor([&] { return service.count("runSelectedTests") > runs.size(); }, 5000);
            const std::vector<std::string> calls = service.calls();
            for (; callsSeen < calls.size() && runs.size() < service.count("runSelectedTests"); ++callsSeen) {
                const std::string& call = calls[callsSeen];
                if (call.rfind("start ", 0) == 0) {
                    // Takes the first number of the call: in "start 1 512" the next space is at
                    // index 7, so substr(6, 1) gives "1".
                    interface = call.substr(6, call.find(' ', 6) - 6);
                } else if (call.rfind("setTestSelection ", 0) == 0 && call.back() == '1') {
                    // The prefix has 17 characters and the flag with its space 2, hence 19:
                    // "setTestSelection gl_5_high 1" has 28, and 28 - 19 = 9 is the length of
                    // gl_5_high. Rows switched off end in 0 and are passed over.
                    selected += " " + call.substr(17, call.size() - 19);
                } else if (call == "runSelectedTests") {
                    // The selected text starts with a space, so the result reads like the expected
                    // "1: gl_5_high gl_5_normal" without further formatting.
                    runs.push_back(interface + ":" + selected);
                    selected.clear();
                }
            }
            if (ran) {
                // Plays the service's report that the run is over. Without it the window would not
                // go on to the tests of the next interface.
                window.testsFinished();
            }
            return ran;
        };
        while (runs.size() < c.runs.size() && nextRun()) {
        }
        EXPECT_EQ(runs, c.runs);
        if (c.refused) {
            const std::string refusal =
                std::string("No graphics interface lists the tests asked for on the command line: ") + c.refused;
            // Also a point of synchronisation: the message appears once the search through the
            // interfaces has ended, so the last start is read after it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return log.count(hexrt::log::Error, refusal) == 1; }, 5000));
        }
        std::string lastStarted = "none";
        for (const std::string& call : service.calls()) {
            if (call.rfind("start ", 0) == 0) {
                lastStarted = call.substr(6, call.find(' ', 6) - 6);
            }
        }
        EXPECT_EQ(lastStarted, c.endsOn);
        // Once the asked tests have run (or none could), a later list runs nothing.
        window.setBenchmarkService(&service);
        QCoreApplication::processEvents();
        // Compared with the expected number of runs, so a case without runs has to stay at 0 after
        // the additional list as well.
        EXPECT_EQ(service.count("runSelectedTests"), c.runs.size());
        if (c.runs.empty()) {
            for (const std::string& call : service.calls()) {
                EXPECT_NE(call.rfind("setTestSelection", 0), 0u) << "the user's selection stays: " << call;
            }
        }
    }
}

// A restart of the service (the graphics interface selector does one) reports its initialisation
// while the load it was asked for before may still be queued on its command thread: that load
// ends the announced test with the lent context, so the context outlives the report.
TEST_F(MainWindowTest, AContextLentBeforeARestartOutlivesTheRestartedInitialisation) {
    window->initializationFinished();
    const tfw::Graphics graphics;
    window->testStarting("gl_5_high", "/images/gl_5_high_loading.png", &graphics, nullptr);
    // Copied now because the load further down overwrites the recorded pointer.
    GraphicsContext* lent = service.lentContext;
    ASSERT_NE(lent, nullptr);

    window->initializationFinished();
    EXPECT_TRUE(window->isVisible());
    // Either outcome is accepted: the page may be gone or may still exist hidden to keep the
    // context alive. It just must not stay on screen.
    QWidget* benchmarkPage = topLevel("BenchmarkPage");
    EXPECT_TRUE(benchmarkPage == nullptr || !benchmarkPage->isVisible()) << "the page is hidden at once";
    // Starts as CONTEXT_NONE, so the final comparison holds only if the thread really read the
    // type from the context.
    int type = GraphicsContext::CONTEXT_NONE;
    // Stands in for the command thread finishing its queued load: it uses the context and lets go
    // of it on that same thread. The join makes the result readable here and ensures the context
    // is no longer in use when the next test is announced.
    std::thread commandThread([lent, &type] {
        type = lent->type();
        lent->doneCurrent();
    });
    commandThread.join();
    EXPECT_EQ(type, GraphicsContext::CONTEXT_GL);

    // The next announcement comes after the service let go of the context: it is replaced.
    window->testStarting("gl_5_normal", "/images/gl_5_normal_loading.png", &graphics, nullptr);
    EXPECT_NE(service.lentContext, nullptr);
    window->testsFinished();
    EXPECT_EQ(topLevel("BenchmarkPage"), nullptr);
    EXPECT_TRUE(window->isVisible());
}

} // namespace
