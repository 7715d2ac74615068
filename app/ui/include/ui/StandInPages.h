#pragma once
// Stand-ins for the pages, the API selector and the benchmark page until they are built: empty
// widgets with the members the main window calls, each of which does nothing yet.

#include <QThread>
#include <QWidget>

#include <string>

class BenchmarkService;
class ConfigurationListModel;
class CursorListModel;
class TestListModel;

namespace tfw {
class Graphics;
} // namespace tfw

class ApiSelector : public QWidget {
public:
    ApiSelector(BenchmarkService*, QWidget*, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("apiSelector"));
    }
};

namespace QtUI {

class StandInPage : public QWidget {
public:
    StandInPage(const char* name, QWidget* parent) : QWidget(parent) { setObjectName(QString::fromLatin1(name)); }
    void setBenchmarkService(BenchmarkService*) {}
    void localize() {}
};

class HomePage : public StandInPage {
public:
    explicit HomePage(QWidget* parent) : StandInPage("homePage", parent) {}
    void setConfigurationModel(ConfigurationListModel*) {}
    void setTestListModel(TestListModel*) {}
    // The selector lives in the home page's layout.
    void setApiSelector(ApiSelector* selector) { selector->setParent(this); }
};

class OptionsPage : public StandInPage {
public:
    explicit OptionsPage(QWidget* parent) : StandInPage("optionsPage", parent) {}
    void loggedIn(const QString&) {}
    void loggedOut() {}
    void signedUp() {}
    void focusRegisterUserName() {}
    void focusRegisterEmail() {}
    void focusPassword() {}
};

} // namespace QtUI
