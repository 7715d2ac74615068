#pragma once
// One attribute row of the information page's detail panel: its title and its value, as the page
// words them (InfoAttributeText.h). Every row splits its width between title and value in the
// same ratio, whatever the texts, so that the column line of a table stands at one place all the
// way down; both texts wrap inside their columns, interface names (extensions, limits) after
// their dots and underscores and between the words of a camel-case name.
//
// Threads: user-interface thread only.

#include <QString>
#include <QWidget>

class InfoDetailWidget : public QWidget {
    Q_OBJECT

public:
    InfoDetailWidget(const QString& key, const QString& value, QWidget* parent = nullptr);
};
