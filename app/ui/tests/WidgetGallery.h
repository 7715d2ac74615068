#pragma once
// The gallery of the shell's shared pieces, in three pages small enough for a 1920 x 1080 screen
// at scale 2: device and group rows with a picture button, test rows in every form and state, and
// the home page's list over a scripted service beside the description panel.

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "HomeListFixture.h"

class DescriptionWidget;

namespace gallery {

// Logical size of every page.
constexpr int kPageWidth = 940;
constexpr int kPageHeight = 520;

// The dictionary texts of the gallery's keys.
void loadTexts();

std::unique_ptr<QWidget> devicesAndGroupsPage();
std::unique_ptr<QWidget> testRowsPage();

// The home list (a configuration, a partly chosen group, a run-alone test) and a description
// panel that shows the test whose description was clicked.
class ListPage : public QWidget {
public:
    ListPage();

    list_fixtures::HomeList home;
    DescriptionWidget* description = nullptr;
};

} // namespace gallery
