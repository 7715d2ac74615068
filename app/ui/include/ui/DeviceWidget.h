#pragma once
// One row of the device (graphics configuration) selector: the device kind's picture, its name,
// and a check mark that chooses it or, on a row that cannot be chosen, a translated comment.
// A row cannot be unchecked by the user; `toggled(true)` is emitted only when the user checks it.
//
// Threads: user-interface thread only.

#include <QModelIndex>
#include <QWidget>

#include <memory>

class DeviceWidget : public QWidget {
    Q_OBJECT

public:
    explicit DeviceWidget(QWidget* parent = nullptr);
    ~DeviceWidget() override;

    // Shown unchanged.
    void setTitle(const QString& title);
    // A dictionary key.
    void setComment(const QString& key);
    // "ACC", "CPU", "dGPU", "iGPU", "mGPU" or "CPU-iGPU" choose the picture config_<kind>.png.
    void setImageType(const QString& type);
    // Sets the mark and its look without a signal.
    void setChecked(bool checked);
    bool isChecked() const;
    // Enabled rows show the check mark, disabled ones the comment on a grey background.
    void setRowEnabled(bool enabled);

    void setModelIndex(const QModelIndex& index) { modelIndex_ = index; }
    QModelIndex modelIndex() const { return modelIndex_; }

signals:
    void toggled(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private slots:
    void onRadioButtonToggled(bool checked);

private:
    QRect checkArea() const;

    struct Form;
    std::unique_ptr<Form> ui;
    QWidget* pressTarget = nullptr;
    int pixelRatio = 1;
    QModelIndex modelIndex_;
};
