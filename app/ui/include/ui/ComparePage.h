#pragma once
// The main window's comparison tab. The left column lists the tests with own results; choosing
// one lists other devices' top results for it as bars, 25 at a time as the list scrolls, under a
// fixed row with the own result and above a search field that filters by device name. Clicking a
// device opens the duel panel, which sets the own device against it test by test.
//
// Threads: user-interface thread only; cursors fill later inside BenchmarkService::processEvents
// and reach the page as model resets.
// Ownership: the service and the three models belong to the main window and outlive the page.

#include <QModelIndex>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

class BenchmarkService;
class CompareWidget;
class CursorListModel;
class SelectableWidget;

namespace QtUI {

class ComparePage : public QWidget {
    Q_OBJECT

public:
    explicit ComparePage(QWidget* parent = nullptr);
    ~ComparePage() override;

    void setBenchmarkService(BenchmarkService* service);
    // The user's best results (from getBestResults), the compare list and the duel list.
    void setResultModel(CursorListModel* model);
    void setCompareModel(CursorListModel* model);
    void setDuelModel(CursorListModel* model);

    // Rows of the compare list shown at once and added per page.
    static constexpr int kPageSize = 25;

public slots:
    void localize();

private slots:
    void onResultListUpdated();
    void onCompareListUpdated();
    void onDuelListUpdated();
    void onDeviceClicked();
    void onTestItemChanged(SelectableWidget* current, SelectableWidget* previous);
    void onSearchFilter(const QString& text);
    void onDuelCloseClicked();
    void onScrolled(double value);
    // Lines the own row up with rows beside a scroll bar; nothing connects it.
    void onCompareScrollWidgetResized(QSize size);

private:
    void showNoTest();
    // True for a best-results row that holds a result of the own device (a score above 0).
    static bool hasOwnResult(const QModelIndex& index);
    void appendCompareRows();
    void queryCompareResults();

    struct Form;
    std::unique_ptr<Form> ui;
    BenchmarkService* service = nullptr;
    CursorListModel* resultModel = nullptr;
    CursorListModel* compareModel = nullptr;
    CursorListModel* duelModel = nullptr;
    QString unit;
    std::string selectedTest;
    std::string filter;
    CompareWidget* ownDeviceRow = nullptr;
};

} // namespace QtUI
