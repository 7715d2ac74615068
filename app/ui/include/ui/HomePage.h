#pragma once
// The start page: the API selector or, in its place, the large start button and the button that
// opens the test selection; the selection lists the configurations and the grouped tests, and a
// click on a test opens its description beside them.
//
// Threads: user-interface thread only.
// Ownership: the service, the models and the selector are borrowed (the selector is re-parented
// into the page); the page owns its group and concatenation proxies.

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <string>

class ApiSelector;
class BenchmarkService;
class ConcatProxyModel;
class ConfigurationListModel;
class GroupProxyModel;
class TestListModel;

namespace QtUI {

class HomePage : public QWidget {
    Q_OBJECT

public:
    explicit HomePage(QWidget* parent = nullptr);
    ~HomePage() override;

    void setBenchmarkService(BenchmarkService* service);
    // The first source of the page's list.
    void setConfigurationModel(ConfigurationListModel* model);
    // Grouped and appended to the page's list; the previous model's connections are dropped.
    void setTestListModel(TestListModel* model);
    // Places the selector where the buttons were and gives it the page's list.
    void setApiSelector(ApiSelector* selector);

public slots:
    void localize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onStartButtonClicked();
    void onTestSelectButtonClicked();
    void onDescriptionClicked(QModelIndex modelIndex);
    void onCloseDescription();
    void onSetGroupData(QModelIndex index, QVariant value, int role = Qt::CheckStateRole);
    void onRunAloneSelected(std::string testId);
    void onApiSelectorClicked();

private:
    // True when at least one available test is chosen.
    bool hasRunnableSelection() const;
    // Marks or unmarks the list row of the test whose description is shown.
    void highlightDescribedRow(bool on);
    // The round buttons' texts for the state of the test selection: open, they start the chosen
    // tests and close it; closed, they start all tests and open it.
    void nameRoundButtons();
    // The selection's title, elided to the room between its top bar's buttons.
    void showSelectorTitle();

    struct Form;
    std::unique_ptr<Form> ui;
    std::unique_ptr<GroupProxyModel> groupModel;
    std::unique_ptr<ConcatProxyModel> listModel;
    BenchmarkService* service = nullptr;
    ConfigurationListModel* configurationModel = nullptr;
    TestListModel* testListModel = nullptr;
    ApiSelector* apiSelector = nullptr;
    QPersistentModelIndex descriptionIndex;
    bool selectorShown = true;
};

} // namespace QtUI
