/*
 * Builds a window with two lists, one of graphics APIs and one of devices, and restarts the
 * benchmark service with the API that is chosen. onDeviceListReady turns the names from the device
 * list into an ApiModel, checks its first entry and lets a timer do the first restart. Later
 * choices come through the model's dataChanged signal to onApiSelected, which reads the chosen API
 * back from the model and calls restart. A restart stops the service, starts it again and hands it
 * to the main window anew. setModel also saves the parent's geometry, which closeEvent needs to
 * undo the widening.
 */
#include "ui/ApiSelector.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

#include <hexrt/log.h>
#include <service/BenchmarkService.h>
#include <testfw/api_definition.h>

#include "ui/CursorListModel.h"
#include "ui/Dictionary.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kSelectorWidth = 700;
constexpr int kAnyComputeApi = 512;

const char* const kSelectorStyleSheet = "QLabel#logoLabel\n{\n\tborder-image: url(:/logo.png) 0 0 0 0 stretch stretch;\n}";
const char* const kHeadingStyleSheet = "color: #727272; font-size: 15px; font-weight: bold;";

// The text is translated once, when the label is made. The parent owns the label.
QLabel* heading(const char* text, QWidget* parent) {
    auto* label = new QLabel(QtUI::Dictionary::translate(QString::fromLatin1(text)), parent);
    label->setStyleSheet(QString::fromLatin1(kHeadingStyleSheet));
    return label;
}

} // namespace

// An empty result means that the API has no list entry; ApiModel relies on this to leave such an
// API out.
QString apiDisplayName(int api) {
    switch (api) {
    case tfw::ApiDefinition::GL: return QStringLiteral("OpenGL");
    case tfw::ApiDefinition::DX: return QStringLiteral("DirectX 11");
    case tfw::ApiDefinition::METAL: return QStringLiteral("Metal");
    case tfw::ApiDefinition::CL: return QStringLiteral("OpenCL");
    case tfw::ApiDefinition::CUDA: return QStringLiteral("Cuda");
    case tfw::ApiDefinition::VULKAN: return QStringLiteral("Vulkan");
    case tfw::ApiDefinition::DX12: return QStringLiteral("DirectX 12");
    default: return {};
    }
}

// Keeps the order of the names and leaves out those it cannot show, so a row number counts
// accepted entries only: of three names with an unknown second one, the third gets row 1.
ApiModel::ApiModel(const std::vector<std::string>& apiNames, QObject* parent) : QAbstractItemModel(parent) {
    for (const std::string& name : apiNames) {
        int api = 0;
        try {
            // An unknown name is reported by a std::runtime_error, which costs only this entry; an
            // exception of another type would leave the constructor.
            api = tfw::ApiDefinition::typeFromString(name);
        } catch (const std::runtime_error& error) {
            hexrt::log::Logger::log(hexrt::log::Warning, "API selector skips '%s': %s", name, std::string(error.what()));
            continue;
        }
        const QString displayName = apiDisplayName(api);
        if (displayName.isEmpty()) {
            hexrt::log::Logger::log(hexrt::log::Warning, "API selector skips '%s': no list entry", name);
            continue;
        }
        items_.push_back(ApiItem{api, displayName, false});
    }
}

int ApiModel::rowCount(const QModelIndex& parent) const {
    // A flat list: the rows have no children.
    return parent.isValid() ? 0 : int(items_.size());
}

int ApiModel::columnCount(const QModelIndex&) const {
    return 1;
}

// The range check lets callers ask for a row that may not exist: they get an invalid index, which
// data and setData then refuse.
QModelIndex ApiModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= rowCount() || column != 0) {
        return {};
    }
    return createIndex(row, column);
}

QModelIndex ApiModel::parent(const QModelIndex&) const {
    return {};
}

// checkIndex also turns down an index of another model or a row past the end, so the row can go
// straight into items_ without a further check.
QVariant ApiModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    const ApiItem& item = items_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return item.name;
    case Qt::CheckStateRole: return item.selected ? Qt::Checked : Qt::Unchecked;
    case DeviceRowRole: return true;
    default: return {};
    }
}

Qt::ItemFlags ApiModel::flags(const QModelIndex&) const {
    return Qt::NoItemFlags;
}

// Works like a radio group: the old mark is cleared before the new one is set, and the role is
// ignored. The signal spans the whole list because the row that lost its mark changed too; with
// four rows, choosing row 2 reports rows 0 to 3. selectedApi_ must be set before the signal, since
// onApiSelected reads it from there.
bool ApiModel::setData(const QModelIndex& index, const QVariant& value, int) {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return false;
    }
    for (ApiItem& item : items_) {
        item.selected = false;
    }
    ApiItem& chosen = items_[std::size_t(index.row())];
    chosen.selected = value.toBool();
    selectedApi_ = chosen.api;
    emit QAbstractItemModel::dataChanged(this->index(0, 0), this->index(rowCount() - 1, 0));
    return true;
}

// The timer is made from this->clock because the parameter of the same name has already been moved
// from. The member clock must therefore be declared before restartTimer.
ApiSelector::ApiSelector(BenchmarkService* service, QWidget* mainWindow, QWidget* parent,
                         std::shared_ptr<ServiceClock> clock)
    : QWidget(parent), service(service), mainWindow(mainWindow), clock(std::move(clock)),
      restartTimer(this->clock->makeTimer()) {
    setObjectName(QStringLiteral("ApiSelector"));
    setWindowTitle(QStringLiteral("Form"));
    resize(386, 320);
    setStyleSheet(QString::fromLatin1(kSelectorStyleSheet));

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    auto* logoLabel = new QLabel(frame);
    logoLabel->setObjectName(QStringLiteral("logoLabel"));
    logoLabel->setFixedSize(244, 82);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout->addWidget(logoLabel);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(frame);

    apiList = new DeviceSelectorScrollWidget(this);
    apiList->setObjectName(QStringLiteral("apiList"));
    deviceList = new DeviceSelectorScrollWidget(this);
    deviceList->setObjectName(QStringLiteral("deviceList"));
    verticalLayout->addWidget(heading("Select API", this));
    verticalLayout->addWidget(apiList);
    verticalLayout->addWidget(heading("Select Device", this));
    verticalLayout->addWidget(deviceList);
    setFixedWidth(kSelectorWidth);
}

ApiSelector::~ApiSelector() = default;

void ApiSelector::setModel(QAbstractItemModel* model) {
    deviceList->setModel(model);
    if (QWidget* parent = parentWidget()) {
        // Saved before the width is fixed, so that closeEvent can give it back: a parent 1000
        // pixels wide goes to 700 here and to 1000 again on closing.
        parentGeometry = parent->geometry();
        parent->setFixedWidth(kSelectorWidth);
    }
    deviceList->setDeviceSelectorCallBack(this);
    // The unique connection keeps the slots from running twice when the same model is set again.
    connect(model, &QAbstractItemModel::dataChanged, this, &ApiSelector::dataChanged, Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::modelReset, this, &ApiSelector::modelReset, Qt::UniqueConnection);
}

// Sets both widths again, because closeEvent has shrunk the selector to 10 pixels and given the
// parent its former width.
void ApiSelector::showSelector() {
    if (QWidget* parent = parentWidget()) {
        setFixedWidth(kSelectorWidth);
        parent->setFixedWidth(kSelectorWidth);
    }
    show();
}

void ApiSelector::closeEvent(QCloseEvent* event) {
    setFixedWidth(10);
    hide();
    if (QWidget* parent = parentWidget()) {
        parent->setFixedWidth(parentGeometry.width());
    }
    QWidget::closeEvent(event);
}

void ApiSelector::onDeviceListReady() {
    auto model = std::make_unique<ApiModel>(deviceList->apiNames());
    if (model->rowCount() == 0) {
        hexrt::log::Logger::log(hexrt::log::Warning, "API selector: no graphics API to choose");
        apiModel_ = std::move(model);
        apiList->setModel(apiModel_.get());
        return;
    }
    // The first entry is chosen before dataChanged is connected; otherwise this call would restart
    // the service at once instead of after the delay.
    model->setData(model->index(0, 0), true, Qt::CheckStateRole);
    // The list gets the new model before the assignment to apiModel_ destroys the previous one, so
    // it is not left with a dangling pointer.
    apiList->setModel(model.get());
    apiModel_ = std::move(model);
    connect(apiModel_.get(), &QAbstractItemModel::dataChanged, this, &ApiSelector::onApiSelected);
    // Made on this thread: posted from a timer thread, or at once by a clock that calls back here.
    restartTimer->start(kFirstRestartDelay, std::chrono::milliseconds(0), [this] {
        // The API is read when the restart runs, not when the timer is set, so a choice made
        // during the delay is the one that gets started.
        QMetaObject::invokeMethod(this, [this] { restart(apiModel_->selectedApi()); }, Qt::AutoConnection);
    });
}

void ApiSelector::dataChanged() {}

void ApiSelector::modelReset() {}

// The indexes span the whole list and do not tell which row was chosen, so the model is asked.
void ApiSelector::onApiSelected(const QModelIndex&, const QModelIndex&) {
    restart(apiModel_->selectedApi());
}

void ApiSelector::restart(int api) {
    hexrt::log::Logger::log(hexrt::log::Info, "API selector restarts the service with %s (%d)",
                            apiDisplayName(api).toStdString(), api);
    // Set before the outcome is known: it tells that a restart was tried, not that it worked.
    restartedTheService = true;
    // A failed stop or start leaves the service as it is; the pages are rewired in any case.
    try {
        // Stop and start have a try block each, so that a failed stop does not keep the start from
        // being tried.
        service->stop();
    } catch (const std::exception& error) {
        hexrt::log::Logger::log(hexrt::log::Warning, "API selector: stopping the service failed: %s",
                                std::string(error.what()));
    }
    try {
        service->start(api, kAnyComputeApi);
    } catch (const std::exception& error) {
        hexrt::log::Logger::log(hexrt::log::Warning, "API selector: starting the service failed: %s",
                                std::string(error.what()));
    }
    // The cast gives null for a missing window or one of another class, and the rewiring is then
    // left out.
    if (auto* window = qobject_cast<QtUI::MainWindow*>(mainWindow)) {
        window->setBenchmarkService(service);
    }
}
