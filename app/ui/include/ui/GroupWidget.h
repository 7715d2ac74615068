#pragma once
// The header row of a group of tests: the translated group name, an optional check box for the
// whole group and, when the tests below have a second column, the titles "Onscreen" and
// "Offscreen". A left click emits clicked(), and on a checkable header first flips the mark and
// emits toggled(checked).
//
// Threads: user-interface thread only.

#include <QModelIndex>
#include <QWidget>

#include <memory>

class GroupWidget : public QWidget {
    Q_OBJECT

public:
    // Every group header is this many pixels high.
    static constexpr int rowHeight = 35;

    // `checkable` shows the check box, `secondColumn` the column titles.
    GroupWidget(const QString& titleKey, bool checkable, bool secondColumn, QWidget* parent = nullptr);
    ~GroupWidget() override;

    void setChecked(bool checked);
    bool isChecked() const { return checked; }

    void setIndex(const QModelIndex& modelIndex) { index = modelIndex; }
    QModelIndex modelIndex() const { return index; }

signals:
    void toggled(bool checked);
    void clicked();

public slots:
    void localize();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Form;
    std::unique_ptr<Form> ui;
    bool checked = true;
    QString titleKey;
    QModelIndex index;
    QWidget* pressedWidget = nullptr;
    int devicePixelRatio_ = 1;
};
