#pragma once
// The main window's information tab: one InfoWidget per system-information item of the device
// on the left; clicking an item that has details opens its attributes on the right, and a second
// click (or the close button) closes them. Disabled items with attributes show them as feature
// marks inside the list instead.
//
// Threads: user-interface thread only; attribute cursors fill later inside
// BenchmarkService::processEvents and reach the page as model resets.
// Ownership: the service and the items model belong to the main window and outlive the page.

#include <QStringList>
#include <QWidget>

#include <memory>

#include "ui/CursorListModel.h"

class BenchmarkService;
class InfoWidget;

namespace QtUI {

class InfoPage : public QWidget {
    Q_OBJECT

public:
    explicit InfoPage(QWidget* parent = nullptr);
    ~InfoPage() override;

    void setBenchmarkService(BenchmarkService* service);
    // The items (from getSystemInfoItems); the list is built at once and on every change.
    void setSystemInfoModel(CursorListModel* model);

public slots:
    void localize();
    void onInfoClicked();
    void onDetailCloseButtonClicked();
    void updateSystemInfo();
    void updateAttributes();

private:
    // Gives every item's icon part the width of the widest title.
    void alignTitleColumns();
    CursorPtr attributesOf(const QModelIndex& item);
    static QStringList shownRowsOf(const CursorListModel* model);
    void toggleDetailPanel();

    struct Form;
    std::unique_ptr<Form> ui;
    InfoWidget* currentItem = nullptr;
    // The item whose attributes are open, kept across a rebuild of the list.
    qlonglong currentItemId = -1;
    BenchmarkService* service = nullptr;
    CursorListModel* systemInfoModel = nullptr;
    QStringList shownRows;
    CursorListModel attributesModel;
};

} // namespace QtUI
