#pragma once
// Stand-ins for the pages and the benchmark page until they are built: empty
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

namespace QtUI {

class StandInPage : public QWidget {
public:
    StandInPage(const char* name, QWidget* parent) : QWidget(parent) { setObjectName(QString::fromLatin1(name)); }
    void setBenchmarkService(BenchmarkService*) {}
    void localize() {}
};

class ResultsPage : public StandInPage {
public:
    explicit ResultsPage(QWidget* parent) : StandInPage("resultsPage", parent) {}
    void setSessionsModel(CursorListModel*) {}
    void setResultsModel(CursorListModel*) {}
    void setResultDetailsModel(CursorListModel*) {}
    void setSelectNewest() {}
};

class ComparePage : public StandInPage {
public:
    explicit ComparePage(QWidget* parent) : StandInPage("comparePage", parent) {}
    void setResultModel(CursorListModel*) {}
    void setCompareModel(CursorListModel*) {}
    void setDuelModel(CursorListModel*) {}
};

class InfoPage : public StandInPage {
public:
    explicit InfoPage(QWidget* parent) : StandInPage("infoPage", parent) {}
    void setSystemInfoModel(CursorListModel*) {}
};

} // namespace QtUI
