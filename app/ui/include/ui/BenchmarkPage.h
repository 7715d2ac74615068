#pragma once
// The top-level window tests run in: the loading screen, then the render surface with the
// graphics context lent to the service. Esc stops, Space skips, closing the window or the pointer
// leaving it stops; the display stays awake while the page is visible.
// Threads: user-interface thread only; the context is used by the service's command thread from
// loadTest until the test has ended.

#include <QWidget>

#include <memory>
#include <string>

#include "service/ServiceClock.h"

class BenchmarkService;
class GraphicsContext;
class LoadingScreen;
class QAction;
class QStackedWidget;
class QTimer;
class QThread;

namespace tfw {
class Graphics;
}

namespace QtUI {

class BenchmarkPage : public QWidget {
    Q_OBJECT

public:
    // The loading screen counts its seconds on `loadingClock`.
    explicit BenchmarkPage(std::shared_ptr<ServiceClock> loadingClock = systemServiceClock());
    ~BenchmarkPage() override;

    // Borrowed; set before every startTest.
    void setBenchmarkService(BenchmarkService* service);
    // Shows the loading screen, replaces the surface and context by those of the first API of
    // `graphics` and asks the service to load the test into them.
    void startTest(const std::string& testId, const std::string& picture, const tfw::Graphics& graphics,
                   QThread* serviceThread);
    // The test has loaded: its surface replaces the loading screen; one stop or skip is accepted.
    void showRenderSurface();

    QAction* skipAction() const { return skip; }
    QAction* stopAction() const { return stop; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void onSkipTriggered();
    void onStopTriggered();
    void avoidSleep();

private:
    QWidget* makeControlPanel();
    QWidget* makeNativeSurface();
    // Stops the tests when one runs; answers whether it did.
    bool stopRunning();

    BenchmarkService* service = nullptr;
    QAction* skip = nullptr;
    QAction* stop = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    LoadingScreen* loadingScreen = nullptr;
    QWidget* renderWidget = nullptr;
    std::unique_ptr<GraphicsContext> context;
    QTimer* keepAwakeTimer = nullptr;
    bool running = false;
};

} // namespace QtUI
