#pragma once
// One stored result: its translated name in large type, a "title: value unit" line per value row
// of the result details model and a chart per chart row (a row without "major"), each chart fed
// by the service's chart cursor for the result and the row's "_id".
//
// Threads: user-interface thread only.
// Ownership: the service and the details model are not owned and must outlive the page's use of
// them; the page owns its value lines and charts.

#include <QWidget>

#include <cstdint>
#include <memory>

class BenchmarkService;
class CursorListModel;

class ResultDetailPage : public QWidget {
    Q_OBJECT

public:
    explicit ResultDetailPage(QWidget* parent = nullptr);
    ~ResultDetailPage() override;

    void setBenchmarkService(BenchmarkService* service);
    // Rebuilds the page at each reset or data change of the model.
    void setModel(CursorListModel* model);
    // The result whose charts the page asks for.
    void setResultId(std::int64_t id);
    void setResultName(const QString& key);

signals:
    void closeClicked();

public slots:
    void localize();
    void update();

private:
    struct Form;
    std::unique_ptr<Form> ui;
    BenchmarkService* service = nullptr;
    CursorListModel* model = nullptr;
    std::int64_t resultId = 0;
};
