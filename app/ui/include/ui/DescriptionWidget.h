#pragma once
// The side panel that describes one test: a title bar with the translated name and a "Close"
// button, then a large picture and the translated description in a scroll area.
//
// Threads: user-interface thread only.

#include <QStringList>
#include <QWidget>

#include <memory>

class DescriptionWidget : public QWidget {
    Q_OBJECT

public:
    explicit DescriptionWidget(QWidget* parent = nullptr);
    ~DescriptionWidget() override;

    void setTitle(const QString& key);
    void setDescription(const QString& key, const QStringList& arguments = {});
    // A picture path stretched over the picture label; a path that does not load leaves it blank.
    void setPicture(const QString& path);

signals:
    void closeClicked();

public slots:
    // Translates the close button again; the page sets the name and description anew.
    void localize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showTitle();

    struct Form;
    std::unique_ptr<Form> ui;
    QString titleKey;
    QString descriptionKey;
    QStringList descriptionArguments;
};
