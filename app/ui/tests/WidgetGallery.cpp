/*
 * Builds the gallery's three pages from the shell's own widgets, filled with fixed sample data.
 * Many rows are given dictionary keys such as "cascade" or "high", so loadTexts should run before
 * a page is built. Two pages are plain functions that share the helpers page, device and test, and
 * hand the finished widget to the caller. The third is a class, because its list works on models
 * that must live as long as the page.
 */
#include "WidgetGallery.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

#include <ui/DescriptionWidget.h>
#include <ui/DeviceWidget.h>
#include <ui/GroupWidget.h>
#include <ui/PushButton.h>
#include <ui/TestWidget.h>
#include <ui/testing/UiDictionaryFixture.h>

namespace gallery {

using namespace list_fixtures;

// A key that a page newly uses needs its text here. The "%1" in cascade_desc is the place for the
// "1080p" that test() passes along.
void loadTexts() {
    ui_testing::loadEnglish({
        {QStringLiteral("Close"), QStringLiteral("Close")},
        {QStringLiteral("Onscreen"), QStringLiteral("Onscreen")},
        {QStringLiteral("Offscreen"), QStringLiteral("Offscreen")},
        {QStringLiteral("Results_NA"), QStringLiteral("N/A")},
        {QStringLiteral("Missing_battery"), QStringLiteral("Needs a battery")},
        {QStringLiteral("Incompatible_api"), QStringLiteral("NOT SUPPORTED")},
        {QStringLiteral("high"), QStringLiteral("High tier")},
        {QStringLiteral("low"), QStringLiteral("Low tier")},
        {QStringLiteral("cascade"), QStringLiteral("Cascade")},
        {QStringLiteral("cascade_desc"),
         QStringLiteral("A canyon at dusk with volumetric light, shadows from every lamp and a long camera flight "
                        "through the gorge, rendered at %1.")},
        {QStringLiteral("a1"), QStringLiteral("Cascade High")},
        {QStringLiteral("a1_desc"), QStringLiteral("The canyon scene with every effect at full quality.")},
        {QStringLiteral("a2"), QStringLiteral("Cascade Medium")},
        {QStringLiteral("a2_desc"), QStringLiteral("The canyon scene at medium settings.")},
        {QStringLiteral("b1"), QStringLiteral("Battery Loop")},
        {QStringLiteral("b1_desc"), QStringLiteral("Runs alone, until the battery is low.")},
    });
}

namespace {

// Returns a widget without a parent, which the callers put into a unique_ptr at once. The layout
// handed back through column belongs to that widget and must not be deleted separately.
QWidget* page(QVBoxLayout** column) {
    auto* widget = new QWidget();
    widget->setFixedSize(kPageWidth, kPageHeight);
    // The selector names the page itself, since a rule for plain QWidget would also colour the
    // rows inside it. It takes effect only while it matches the object name set below.
    widget->setStyleSheet(QStringLiteral("QWidget#galleryPage { background-color: #f4f4f4; }"));
    widget->setObjectName(QStringLiteral("galleryPage"));
    *column = new QVBoxLayout(widget);
    (*column)->setSpacing(4);
    (*column)->setContentsMargins(6, 6, 6, 6);
    return widget;
}

// The row has no parent until the caller adds it to the page's layout, which makes the page its
// owner. The comment may be a dictionary key, such as "Missing_battery", or empty.
DeviceWidget* device(const char* title, const char* comment, bool checked, bool enabled) {
    auto* row = new DeviceWidget();
    row->setTitle(QString::fromLatin1(title));
    row->setComment(QString::fromLatin1(comment));
    row->setImageType(QStringLiteral("dGPU"));
    row->setChecked(checked);
    row->setRowEnabled(enabled);
    return row;
}

// Both arrows start hidden, so a page that wants one turns it on itself, as the results row does.
TestWidget* test(TestWidget::Kind kind = TestWidget::Kind::Selection) {
    auto* row = new TestWidget(QStringLiteral("cascade"), QStringLiteral("cascade_desc"), {QStringLiteral("1080p")},
                               kind);
    row->setIcon(QIcon(QStringLiteral(":/logo.png")));
    row->setOnscreenArrowVisible(false);
    row->setOffscreenArrowVisible(false);
    return row;
}

} // namespace

std::unique_ptr<QWidget> devicesAndGroupsPage() {
    QVBoxLayout* column = nullptr;
    std::unique_ptr<QWidget> widget(page(&column));
    column->addWidget(device("Discrete Card (GL | VULKAN)", "", true, true));
    column->addWidget(device("Integrated Chip (GL)", "", false, true));
    column->addWidget(device("Laptop Chip (GL)", "Missing_battery", false, false));
    auto* uncheckedGroup = new GroupWidget(QStringLiteral("low"), true, true);
    uncheckedGroup->setChecked(false);
    column->addWidget(new GroupWidget(QStringLiteral("high"), true, true));
    column->addWidget(uncheckedGroup);
    column->addWidget(new GroupWidget(QStringLiteral("high"), true, false));
    column->addWidget(new GroupWidget(QStringLiteral("low"), false, false));
    auto* button = new PushButton();
    button->setObjectName(QStringLiteral("startButton"));
    button->setFixedSize(200, 60);
    button->setText(QStringLiteral("START"));
    button->setStyleSheet(QStringLiteral(
        "QPushButton#startButton { color: #fff; font-weight: normal; font-size: 20px; border-image: "
        "url(:/logo.png) 0 0 0 0 stretch stretch; } QPushButton#startButton:hover { border-image: "
        "url(:/home_base.png) 0 0 0 0 stretch stretch; }"));
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(button);
    buttons->addStretch();
    column->addLayout(buttons);
    // The stretch takes the height left over, so the rows stay together at the top.
    column->addStretch();
    return widget;
}

std::unique_ptr<QWidget> testRowsPage() {
    QVBoxLayout* column = nullptr;
    std::unique_ptr<QWidget> widget(page(&column));

    column->addWidget(test());
    TestWidget* unchecked = test();
    unchecked->setOnscreenChecked(false);
    unchecked->setOffscreenCheckVisible(false);
    column->addWidget(unchecked);
    TestWidget* incompatible = test();
    incompatible->setIncompatibility(QStringLiteral("Incompatible_api"));
    incompatible->setEnabled(false);
    column->addWidget(incompatible);

    TestWidget* results = test();
    // This row swaps the check panel for the result panel, with one measured result and one that
    // is not available.
    results->setCheckPanelVisible(false);
    results->setResultPanelVisible(true);
    results->setOnscreenResult(QStringLiteral("2431 points"), QStringLiteral("41.2 fps"));
    results->setOffscreenResult(QStringLiteral("Results_NA"), QString());
    results->setOnscreenArrowVisible(true);
    column->addWidget(results);

    // Two rows of the same kind follow, one selected and one not, so both looks can be compared.
    TestWidget* selected = test(TestWidget::Kind::Selectable);
    selected->select();
    column->addWidget(selected);
    column->addWidget(test(TestWidget::Kind::Selectable));
    column->addStretch();
    return widget;
}

// The layout makes home.list a child of this page although it lives inside the home member. That
// works because members are destroyed before the QWidget base deletes its children, and a
// destroyed widget removes itself from its parent.
ListPage::ListPage() {
    setFixedSize(kPageWidth, kPageHeight);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch factor gives the list the width that the fixed description panel leaves.
    row->addWidget(&home.list, 1);
    description = new DescriptionWidget(this);
    // The panel at its narrowest, as a small window gives it: the picture and the scroll bar's room.
    description->setFixedWidth(description->minimumWidth());
    row->addWidget(description);
    // In the "high" group a1 is chosen and a2 is not, which gives the group its partly chosen
    // state.
    home.load({configurationRow(0, "Discrete Card", "GL", true), configurationRow(1, "Integrated Chip", "GL", false)},
              {testRow("a1", "high", 1), testRow("a2", "high", 0), testRow("b1", "low", 0, true, true),
               testRow("c1", "low", 0, false)});
    home.list.setModel(&home.concat);
    // With the panel as the context object, the connection ends when the panel is destroyed. The
    // title and text come from the clicked index itself, so the handler needs no knowledge of the
    // rows.
    QObject::connect(&home.list, &ItemScrollWidget::descriptionClicked, description, [this](const QModelIndex& index) {
        description->setTitle(index.data(Qt::DisplayRole).toString());
        description->setDescription(index.data(Qt::ToolTipRole).toString());
    });
}

} // namespace gallery
