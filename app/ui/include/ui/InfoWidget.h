#pragma once
// One item of the information page: icon and title on the left, up to two lines of text on the
// right, or a grid of feature marks (supported / not supported) four to a row with the newest row
// on top, fewer to a row where four names would not fit whole. An item with its open arrow shown emits clicked for a left press and release on its text
// part. Title, texts and feature names are dictionary keys (or plain texts, shown as they are).
//
// Threads: user-interface thread only.
// Ownership: the item owns its feature model and shares the cursor handed to it.

#include <QIcon>
#include <QLabel>
#include <QModelIndex>
#include <QString>
#include <QWidget>

#include <memory>

#include "ui/CursorListModel.h"

class InfoWidget : public QWidget {
    Q_OBJECT

public:
    InfoWidget(const QString& title, const QIcon& icon, const QString& major, const QString& minor,
               QWidget* parent = nullptr);
    ~InfoWidget() override;

    // The item's attributes, shown as feature marks once their rows arrive.
    void setCursor(CursorPtr cursor);
    // The arrow is also what makes the item clickable.
    void setArrowVisible(bool visible);

    // The width the icon part needs for its icon and title; the page gives every item the widest,
    // so that the column lines align and no title runs into its line.
    int titleWidth() const;
    void setTitleWidth(int width);

    void setItemIndex(const QModelIndex& index) { itemIndex_ = index; }
    QModelIndex itemIndex() const { return itemIndex_; }

signals:
    void clicked();

public slots:
    void localize();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void click();
    void updateGadgets();

private:
    // The text part, right of the icon part and its separator line.
    QRect clickArea() const;
    // The marks in rows of as many as fit whole in the item's width, at most four.
    void layoutGadgets();

    struct Form;
    std::unique_ptr<Form> ui;
    CursorListModel gadgetModel;
    QWidget* pressTarget = nullptr;
    QString title;
    QString major;
    QString minor;
    QList<QLabel*> gadgetLabels;
    QList<QLabel*> gadgetMarks;
    QStringList gadgetKeys;
    int gadgetsPerRow = 0;
    QModelIndex itemIndex_;
};
