/*
 * Rebuilds a scrolling list of device rows whenever its model is reset, skipping model entries
 * that are not marked as devices. The API names found on the way are merged into one list without
 * duplicates. As soon as a reset leaves that list non-empty, a waiting callback is told that the
 * devices are ready, and it is told once.
 */
#include "ui/DeviceSelectorScrollWidget.h"

#include <QAbstractItemModel>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/CursorListModel.h"
#include "ui/DeviceWidget.h"

DeviceSelectorScrollWidget::DeviceSelectorScrollWidget(QWidget* parent) : ItemScrollWidget(parent) {
    contentsWidget()->setStyleSheet(QStringLiteral("border-width: 1px;"));
    contentsLayout()->setContentsMargins(2, 2, 2, 2);
}

// CUDA and CL are left out of the copy, so the result can be empty even after the ready callback,
// which modelReset() decides on the unfiltered list.
std::vector<std::string> DeviceSelectorScrollWidget::apiNames() const {
    std::vector<std::string> names;
    std::copy_if(apiNames_.begin(), apiNames_.end(), std::back_inserter(names),
                 [](const std::string& name) { return name != "CUDA" && name != "CL"; });
    return names;
}

// Names keep the order in which they first appear: "GL | VK|GL" adds GL, then VK.
void DeviceSelectorScrollWidget::collectApiNames(const QString& apiText) {
    for (const QString& part : apiText.split(QLatin1Char('|'))) {
        const std::string name = part.simplified().toStdString();
        // A blank part ("GL|", an empty api text) names no interface.
        if (!name.empty() && std::find(apiNames_.begin(), apiNames_.end(), name) == apiNames_.end()) {
            apiNames_.push_back(name);
        }
    }
}

void DeviceSelectorScrollWidget::modelReset() {
    QAbstractItemModel* source = model();
    if (!source) {
        return;
    }
    const BatchUpdate batch(*this);
    removeRows();
    for (int row = 0; row < source->rowCount(); ++row) {
        const QModelIndex index = source->index(row, 0);
        if (!index.data(DeviceRowRole).toBool()) {
            continue;
        }
        collectApiNames(index.data(ApiRole).toString());
        addDeviceRow(index);
    }
    if (deviceSelectorCallBack && !apiNames_.empty()) {
        // The pointer is cleared before the call, so a reset triggered from inside the callback
        // does not notify it a second time.
        IDeviceSelectorCallBack* callBack = deviceSelectorCallBack;
        deviceSelectorCallBack = nullptr;
        callBack->onDeviceListReady();
    }
}

void DeviceSelectorScrollWidget::setupDeviceRow(DeviceWidget* row, const QModelIndex& index) {
    row->setModelIndex(index);
    row->setTitle(index.data(Qt::DisplayRole).toString());
    row->setImageType(index.data(Qt::ToolTipRole).toString());
    row->setComment(index.data(MajorRole).toString());
    row->setChecked(index.data(Qt::CheckStateRole).toInt() == Qt::Checked);
}
