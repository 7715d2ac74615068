#pragma once
// The page the benchmark page shows while a test loads: the test's picture, its name, a
// description for off-screen tests, "<application> is loading" and a busy bar. The texts take the
// room the page gives them and never widen it: each is made smaller where it would not fit, and
// elided where it does not fit even at its smallest size. Once a test has been loading for a few
// seconds (the warm-up of a first run takes many), the loading line says that the scene is being
// prepared and for how many seconds so far. The seconds count from setTest; while the screen is
// hidden its line is left alone, and it is brought up to date when the screen shows again.
// Threads: user-interface thread only; the clock's timer thread only posts the tick to it.

#include <QWidget>

#include <memory>

#include "service/ServiceClock.h"

class LoadingScreen : public QWidget {
    Q_OBJECT

public:
    // The seconds of loading are counted on `clock`.
    explicit LoadingScreen(QWidget* parent = nullptr, std::shared_ptr<ServiceClock> clock = systemServiceClock());
    ~LoadingScreen() override;

    // Shows the test's texts through the dictionary and `picturePath` as the background; a
    // picture that does not load leaves the background black.
    void setTest(const QString& testId, const QString& picturePath);
    // The loading line after `seconds` of loading; the screen's clock calls it every second.
    void showWaited(int seconds);

    // The seconds of loading after which the loading line says what is happening.
    static constexpr int kExplainAfterSeconds = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitTexts();
    void tick();
    // Ticks on each whole second from the start of the load, the first after `delay`.
    void startTicking(std::chrono::milliseconds delay);

    struct Form;
    std::unique_ptr<Form> ui;
    // The texts as the dictionary gives them; the labels show them fitted.
    QString testName;
    QString description;
    QString loadingText;
    std::shared_ptr<ServiceClock> clock;
    std::unique_ptr<ServiceTimer> ticker;  // stopped before the widget goes
    ServiceClock::TimePoint loadingSince;
    bool hasTest = false;
};
