#pragma once
// The device list of the API selector: only the configuration rows of its model, as selectable
// device rows, and the graphics interface names that those rows offer.
//
// Threads: user-interface thread only.

#include <string>
#include <vector>

#include "ui/ItemScrollWidget.h"

// The API selector's side: told once that the device list has found interface names.
class IDeviceSelectorCallBack {
public:
    virtual ~IDeviceSelectorCallBack() = default;
    virtual void onDeviceListReady() = 0;
};

class DeviceSelectorScrollWidget : public ItemScrollWidget {
public:
    explicit DeviceSelectorScrollWidget(QWidget* parent = nullptr);

    // Not owned; called at the first reset that finds an interface name, then forgotten.
    void setDeviceSelectorCallBack(IDeviceSelectorCallBack* callBack) { deviceSelectorCallBack = callBack; }
    // The graphics interface names in order of first appearance, without the compute interfaces
    // "CUDA" and "CL".
    std::vector<std::string> apiNames() const;

private:
    void modelReset() override;
    void setupDeviceRow(DeviceWidget* row, const QModelIndex& index) override;
    void collectApiNames(const QString& apiText);

    std::vector<std::string> apiNames_;
    IDeviceSelectorCallBack* deviceSelectorCallBack = nullptr;
};
