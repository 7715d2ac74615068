#pragma once
// The page the benchmark page shows while a test loads: the test's picture, its name, a
// description for off-screen tests (smaller where its lines would not fit), "<application> is
// loading" and a busy bar.
// Threads: user-interface thread only.

#include <QWidget>

#include <memory>

class LoadingScreen : public QWidget {
    Q_OBJECT

public:
    explicit LoadingScreen(QWidget* parent = nullptr);
    ~LoadingScreen() override;

    // Shows the test's texts through the dictionary and `picturePath` as the background; a
    // picture that does not load leaves the background black.
    void setTest(const QString& testId, const QString& picturePath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitDescription();

    struct Form;
    std::unique_ptr<Form> ui;
};
