#pragma once
// One row of the results page's history list: a major line (a session's date and time, or the
// best results) over an optional minor line; highlighted while selected.
//
// Threads: user-interface thread only.

#include <QModelIndex>
#include <QString>

#include <memory>

#include "ui/SelectableWidget.h"

class ResultsHistoryItemWidget : public SelectableWidget {
    Q_OBJECT

public:
    // An empty minor text hides its line and centres the major line vertically.
    ResultsHistoryItemWidget(const QString& major, const QString& minor, QWidget* parent = nullptr);
    ~ResultsHistoryItemWidget() override;

    void setMajorBold(bool bold);

    // The row of the sessions model that this item shows.
    void setSessionIndex(const QModelIndex& index) { sessionIndex_ = index; }
    const QModelIndex& sessionIndex() const { return sessionIndex_; }

private slots:
    void onSelected();
    void onDeselected();

private:
    struct Form;
    std::unique_ptr<Form> ui;
    QPersistentModelIndex sessionIndex_;
};
