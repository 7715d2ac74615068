#pragma once
// The graphics interface chooser of the home page: the interfaces that the configurations offer,
// the first one chosen, and the devices. Each choice restarts the service restricted to that
// interface and hands it to the main window again, which rewires the pages and models.
//
// Threads: user-interface thread only; the clock's timer thread only posts the first restart to it.
// Ownership: the service and the main window are borrowed; the selector owns its interface model.

#include <QAbstractItemModel>
#include <QRect>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "service/ServiceClock.h"
#include "ui/DeviceSelectorScrollWidget.h"

class BenchmarkService;

struct ApiItem {
    int api = 0;  // a tfw::ApiDefinition type code
    QString name;
    bool selected = false;
};

// The display name of an interface type code; empty for a code that has no list entry.
QString apiDisplayName(int api);

class ApiModel : public QAbstractItemModel {
public:
    // One item per interface type name, in order; names that are no type name, or whose code has
    // no display name, are skipped with a warning in the log.
    explicit ApiModel(const std::vector<std::string>& apiNames, QObject* parent = nullptr);

    int selectedApi() const { return selectedApi_; }
    const std::vector<ApiItem>& items() const { return items_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Chooses the index's row (any role): every other item is cleared.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    std::vector<ApiItem> items_;
    int selectedApi_ = 0;
};

class ApiSelector : public QWidget, public IDeviceSelectorCallBack {
    Q_OBJECT

public:
    // `mainWindow` is a QtUI::MainWindow or null (then nothing is rewired after a restart). The
    // first restart's delay is measured on `clock`.
    ApiSelector(BenchmarkService* service, QWidget* mainWindow, QWidget* parent = nullptr,
                std::shared_ptr<ServiceClock> clock = systemServiceClock());
    ~ApiSelector() override;

    // The home page's configurations and tests; the device list shows the configurations.
    void setModel(QAbstractItemModel* model);
    void showSelector();
    ApiModel* apiModel() const { return apiModel_.get(); }
    // Whether the service was restarted with a chosen interface (the first restart follows the
    // device list by kFirstRestartDelay); the home page lists that interface's tests from then on.
    bool hasRestartedTheService() const { return restartedTheService; }

    static constexpr std::chrono::milliseconds kFirstRestartDelay{20};

    void onDeviceListReady() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void dataChanged();
    void modelReset();
    void onApiSelected(const QModelIndex& topLeft, const QModelIndex& bottomRight);

private:
    void restart(int api);

    BenchmarkService* service;
    QWidget* mainWindow;
    DeviceSelectorScrollWidget* apiList;
    DeviceSelectorScrollWidget* deviceList;
    std::unique_ptr<ApiModel> apiModel_;
    QRect parentGeometry;
    std::shared_ptr<ServiceClock> clock;
    std::unique_ptr<ServiceTimer> restartTimer;  // stopped before the widget goes
    bool restartedTheService = false;
};
