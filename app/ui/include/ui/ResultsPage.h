#pragma once
// The results tab: on the left the history (a best-results row, then one row per stored session,
// newest first), beside it the results of the chosen row as a grouped list. A long history makes
// its rows a batch at a time, as the list is scrolled towards its end. A result opens its
// detail page (values and charts); its description area opens the test's description panel,
// which a second click on the same description closes again. The page always opens in the
// history view.
//
// Threads: user-interface thread only.
// Ownership: the service and the three models are not owned and must outlive the page's use of
// them; the page owns its group proxy and widgets.

#include <QModelIndex>
#include <QWidget>

#include <memory>

class BenchmarkService;
class CursorListModel;
class GroupProxyModel;
class SelectableWidget;

namespace QtUI {

class ResultsPage : public QWidget {
    Q_OBJECT

public:
    explicit ResultsPage(QWidget* parent = nullptr);
    ~ResultsPage() override;

    void setBenchmarkService(BenchmarkService* service);
    // Rebuilds the history now and at every reset of the model.
    void setSessionsModel(CursorListModel* model);
    void setResultsModel(CursorListModel* model);
    void setResultDetailsModel(CursorListModel* model);
    // The next rebuild of the history selects the newest session (set when a test run starts).
    void setSelectNewest();

public slots:
    void localize();
    void onResultListCurrentItemChanged(SelectableWidget* current, SelectableWidget* previous);
    void onResultClicked(QModelIndex modelIndex);
    void onDescriptionClicked(QModelIndex modelIndex);
    void resetPanels();
    void updateSessions();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    // Adds history rows while the list is scrolled near its end or not yet filled.
    void fillHistory();

private:
    struct Form;

    void showPanel(QWidget* panel);
    void addHistoryRows(int count);

    std::unique_ptr<Form> ui;
    std::unique_ptr<GroupProxyModel> groupProxy;
    BenchmarkService* service = nullptr;
    CursorListModel* sessionsModel = nullptr;
    CursorListModel* resultsModel = nullptr;
    CursorListModel* resultDetailsModel = nullptr;
    QPersistentModelIndex describedIndex;
    bool selectNewest = false;
    // History rows are made as the list needs them: rows of the sessions model made so far.
    int historyRowsMade = 0;
    // The history list's scroll position as last reported, 0 (top) to 1 (end).
    double historyScrollPosition = 0.0;
};

} // namespace QtUI
