#pragma once
// The frameless start-up window: what the service is doing, with a progress bar.
// Threads: user-interface thread only.

#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;

class SplashScreen : public QWidget {
    Q_OBJECT

public:
    explicit SplashScreen(QWidget* parent = nullptr);
    ~SplashScreen() override;

    // Title "<application> <version> - <text of key>"; the message shows that text, the detail
    // line the detail unchanged.
    void setMessage(const QString& key, const QString& detail = QString());
    // A negative fraction turns the bar into a busy indicator; otherwise value of 1000.
    void setProgress(double fraction);
    void setSyncProgress(double fraction, std::int64_t bytesTotal, std::int64_t bytesDone);
    // The area of the screen that the logo, the bar and the texts take, in global coordinates:
    // what a box shown over the splash screen must leave free.
    QRect occupiedArea() const;

private:
    struct Form;
    std::unique_ptr<Form> ui;
};
