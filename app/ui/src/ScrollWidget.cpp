/*
 * A vertical list of widgets in a scroll area, where an entry may first be a blank of fixed height
 * that fillBlank later swaps for a widget. The items list and the layout run in step: the same
 * index means the same entry in both, with null in items for a blank. insertPosition is the end of
 * the entries, and behind it the layout holds one stretching spacer. Scrolling is reported as a
 * fraction and resizing as a size, so that an owner can add or fill rows on demand.
 */
#include "ui/ScrollWidget.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "FormParts.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

const char* const kStyleSheet =
    "QWidget { background-color: #fff; }\n"
    "QWidget#scrollAreaWidgetContents { border: solid #ddd; border-width: 0px 1px 0px 0px; }\n"
    "QScrollBar:vertical { border-radius: 3px; background: #eee; width: 26px; margin: 10px 10px 10px 10px; }\n"
    "QScrollBar::handle:vertical { border-radius: 3px; background: #ccc; min-height: 340px; }\n"
    "QScrollBar::add-line:vertical { border: none; height: 0px; subcontrol-position: bottom; "
    "subcontrol-origin: margin; }\n"
    "QScrollBar::sub-line:vertical { border: none; height: 0px; subcontrol-position: top; "
    "subcontrol-origin: margin; }\n"
    "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical { border: none; width: 0px; height: 0px; "
    "background: none; }\n"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { border: none; }\n";

} // namespace

ScrollWidget::ScrollWidget(QWidget* parent) : QWidget(parent) {
    setupUi();
    // Entries are inserted before this spacer, so it stays last and pushes a short list to the
    // top. It is not counted in insertPosition, which is why clear leaves it in place.
    itemsLayout->insertSpacerItem(0, new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    connect(scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &ScrollWidget::onSliderValueChanged);
}

ScrollWidget::~ScrollWidget() = default;

void ScrollWidget::setupUi() {
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("ScrollWidget"));
    }
    resize(769, 529);
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    auto* mainLayout = boxLayout(new QVBoxLayout(this), "verticalLayoutMain", 0);
    scrollArea = named(new QScrollArea(this), "scrollArea");
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setFrameShadow(QFrame::Sunken);
    scrollArea->setLineWidth(0);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    contents = named(new QWidget(), "scrollAreaWidgetContents");
    contents->setGeometry(0, 0, 769, 529);
    itemsLayout = boxLayout(new QVBoxLayout(contents), "verticalLayout", 0);
    scrollArea->setWidget(contents);
    mainLayout->addWidget(scrollArea);
}

void ScrollWidget::addItem(QWidget* item) {
    itemsLayout->insertWidget(insertPosition, item);
    ++insertPosition;
    items.append(item);
}

void ScrollWidget::addBlank(int height) {
    itemsLayout->insertSpacerItem(insertPosition, new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed));
    ++insertPosition;
    items.append(nullptr);
}

// Returns false, without touching the item, when the index is out of range or already filled; the
// item then still belongs to the caller.
bool ScrollWidget::fillBlank(int index, QWidget* item) {
    if (!isBlank(index)) {
        return false;
    }
    // takeAt hands the spacer over to the caller, so it must be deleted here. The widget goes in
    // at the same index, which keeps the layout and items in step.
    delete itemsLayout->takeAt(index);
    itemsLayout->insertWidget(index, item);
    items[index] = item;
    // The layout would show it only in a later turn of the event loop, after a paint without it.
    const bool hiddenOnPurpose = item->isHidden() && item->testAttribute(Qt::WA_WState_ExplicitShowHide);
    // A widget that has not been shown yet counts as hidden too. The attribute marks one that was
    // hidden by an explicit call, and that one stays hidden.
    if (contents->isVisible() && !hiddenOnPurpose) {
        item->show();
    }
    return true;
}

// Removes entries from the end and deletes their widgets at once, so pointers to rows kept
// elsewhere are dangling afterwards. For a blank, widget() is null and deleting it does nothing.
void ScrollWidget::clear() {
    while (insertPosition > 0) {
        --insertPosition;
        QLayoutItem* entry = itemsLayout->takeAt(insertPosition);
        delete entry->widget();
        delete entry;
    }
    items.clear();
}

int ScrollWidget::count() const {
    return items.size();
}

// Adds up the present heights of the widgets and the fixed heights of the blanks. The spacer at
// the end is left out, and the layout has no spacing to add.
int ScrollWidget::contentHeight() const {
    int height = 0;
    for (int index = 0; index < items.size(); ++index) {
        const QWidget* item = items[index];
        height += item ? item->height() : itemsLayout->itemAt(index)->sizeHint().height();
    }
    return height;
}

QWidget* ScrollWidget::itemAt(int index) {
    return widgetAt(index);
}

// Gives null for a blank, for the spacer at the end and for an index out of range alike; isBlank
// tells the first case from the others.
QWidget* ScrollWidget::widgetAt(int index) const {
    QLayoutItem* entry = index >= 0 && index < itemsLayout->count() ? itemsLayout->itemAt(index) : nullptr;
    return entry ? entry->widget() : nullptr;
}

bool ScrollWidget::isBlank(int index) const {
    return index >= 0 && index < items.size() && !items[index];
}

// The contents move up as the list scrolls: 200 pixels down, their position is y = -200, and the
// visible part starts at y = 200 in their own coordinates.
QRect ScrollWidget::shownContentsRect() const {
    return QRect(-contents->pos(), scrollArea->viewport()->size());
}

QWidget* ScrollWidget::viewportWidget() const {
    return scrollArea->viewport();
}

void ScrollWidget::onSliderValueChanged(int value) {
    const int maximum = scrollArea->verticalScrollBar()->maximum();
    // A value of 300 with a maximum of 1200 is reported as 0.25. The maximum is 0 when everything
    // fits, and the check avoids dividing by it.
    emit scrolled(maximum > 0 ? static_cast<double>(value) / static_cast<double>(maximum) : 0.0);
}

void ScrollWidget::resizeEvent(QResizeEvent* event) {
    emit resized(event->size());
    event->accept();
}

void ScrollWidget::showEvent(QShowEvent* event) {
    event->accept();
}

void ScrollWidget::hideEvent(QHideEvent* event) {
    event->accept();
}

void ScrollWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        event->accept();
    }
}

// Hides the contents for the lifetime of the object, so that many changes are laid out and painted
// together. Contents that were not visible are left alone, so in nested updates the outermost one
// shows them again. The list must outlive it.
ScrollWidget::BatchUpdate::BatchUpdate(ScrollWidget& list)
    : contents(list.contents), wasShown(list.contents->isVisible()) {
    if (wasShown) {
        contents->hide();
    }
}

ScrollWidget::BatchUpdate::~BatchUpdate() {
    if (wasShown) {
        contents->show();
    }
}
