#pragma once
// One attribute row of the information page's detail panel: its title and its value, as the page
// words them (InfoAttributeText.h).
//
// Threads: user-interface thread only.

#include <QString>
#include <QWidget>

class InfoDetailWidget : public QWidget {
    Q_OBJECT

public:
    InfoDetailWidget(const QString& key, const QString& value, QWidget* parent = nullptr);
};
