#include "ui/TestWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ElidedLabel.h"
#include "FormParts.h"
#include "TextFit.h"
#include "ui/Dictionary.h"

using form_parts::fixedLabel;
using form_parts::boxLayout;
using form_parts::named;
using form_parts::verticalLine;

namespace {

const char* const kStyleSheet =
    "QWidget { background-color: #fff; }\n"
    "QWidget#mainWidget { border: 1px solid #ddd; }\n"
    "QWidget:disabled { background-color: #eee; }\n"
    "QLabel#verticalLine0,#verticalLine1,#verticalLine2,#verticalLine3 { background-color: #ddd; }\n"
    "QLabel#titleLabel { font-size: 16px; color: #444; }\n"
    "QLabel#descriptionLabel { font-size: 14px; color: #828282; }\n"
    "QLabel#incompatibleLabel { font-size: 11px; }\n"
    "QLabel#onscreenMajorLabel,#offscreenMajorLabel { font-size: 14px; font-weight: bold; color: #444; }\n"
    "QLabel#onscreenMinorLabel,#offscreenMinorLabel { font-size: 10px; color: #444; }\n"
    "QLabel#onscreenCheckLabel,#offscreenCheckLabel { background-color: transparent; "
    "border-image: url(:/checkbox_uncheck.png) 0 0 0 0 stretch stretch; }\n"
    "QLabel#openArrowLabel,#onscreenArrowLabel,#offscreenArrowLabel { "
    "border-image: url(:/arrow.png) 0 0 0 0 stretch stretch; }\n";

const char* const kRetinaArrowSheet =
    "QLabel { border-image: url(:/retina_arrow.png) 0 0 0 0 stretch stretch; }";
// The picture is the label's own sheet: a rule for it in the cell's sheet loses to the row's own
// rule for the label when the row was made inside a styled list, and the box would show empty.
const char* const kOnscreenCheckSheet = "QWidget#onscreenCheckWidget { background-color: %1 }";
const char* const kOffscreenCheckSheet = "QWidget#offscreenCheckWidget { background-color: %1 }";
const char* const kCheckPictureSheet = "QLabel { border-image: url(:/%1) 0 0 0 0 stretch stretch; }";
const char* const kDescriptionPanelSheet = "QWidget { background-color: %1; }";

// A description is cut to this many widths of its label before it is fitted: the three lines a
// row holds at the smallest size, less what word breaks leave free.
constexpr double kDescriptionLines = 2.75;
// The sheet's size, and smaller ones for a description whose lines at that size do not fit under
// the title (the lines of some scripts' fonts, Japanese, are higher than those of Latin ones) or
// in a list narrowed by the interface selector beside it.
constexpr text_fit::PixelSizes kDescriptionSizes{14, 12};
// The same for the title: a long name (an off-screen test's at a high resolution) shrinks before
// it is elided.
constexpr text_fit::PixelSizes kTitleSizes{16, 13};
// Check and result cells share one width so that they line up under the group headers' titles.
constexpr int kCellMinimumWidth = form_parts::kRowCellWidth;
// The title and the description give way to the cells in a list narrower than a row's design width
// (the interface selector beside the list in a small window): they are elided down to this, so the
// check boxes stay inside the list.
constexpr int kTextMinimumWidth = 48;
// Between a result cell's texts and its edges, as the description panel keeps around its own.
constexpr int kCellMargin = 5;
// A list's result cells share one width, at most this: a longer renderer name is elided rather
// than narrowing every description.
constexpr int kResultCellMaximumWidth = 2 * form_parts::kRowCellWidth;

} // namespace

struct TestWidget::Form {
    QWidget* mainWidget = nullptr;
    QWidget* descriptionPanel = nullptr;
    QLabel* testIconLabel = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
    QVBoxLayout* texts = nullptr;
    QLabel* openArrowLabel = nullptr;
    QLabel* verticalLine0 = nullptr;
    QWidget* checkPanel = nullptr;
    QWidget* onscreenCheckWidget = nullptr;
    QLabel* onscreenCheckLabel = nullptr;
    QLabel* incompatibleLabel = nullptr;
    QLabel* verticalLine1 = nullptr;
    QWidget* offscreenCheckWidget = nullptr;
    QLabel* offscreenCheckLabel = nullptr;
    QWidget* resultPanel = nullptr;
    QWidget* onscreenResultWidget = nullptr;
    QLabel* onscreenMajorLabel = nullptr;
    QLabel* onscreenMinorLabel = nullptr;
    QLabel* onscreenArrowLabel = nullptr;
    QLabel* verticalLine3 = nullptr;
    QWidget* offscreenResultWidget = nullptr;
    QLabel* offscreenMajorLabel = nullptr;
    QLabel* offscreenMinorLabel = nullptr;
    QLabel* offscreenArrowLabel = nullptr;

    void setupUi(QWidget* form) {
        form->setObjectName(QStringLiteral("TestWidget"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(569, 75);
        form->setFixedHeight(rowHeight);
        form->setStyleSheet(QString::fromLatin1(kStyleSheet));
        auto* outer = boxLayout(new QVBoxLayout(form), "verticalLayout_2", 0);
        mainWidget = named(new QWidget(form), "mainWidget");
        outer->addWidget(mainWidget);
        auto* row = boxLayout(new QHBoxLayout(mainWidget), "horizontalLayout_2", 0, 0, 0, 1, 1);

        descriptionPanel = named(new QWidget(mainWidget), "descriptionPanel");
        auto* description = boxLayout(new QHBoxLayout(descriptionPanel), "horizontalLayout_4", 5, 5, 5, 5, 5);
        testIconLabel = fixedLabel(descriptionPanel, "testIconLabel", 62, 62);
        texts = boxLayout(new QVBoxLayout(), "verticalLayout", 0);
        titleLabel = named(new QLabel(QStringLiteral("TITLE"), descriptionPanel), "titleLabel");
        titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        titleLabel->setMinimumWidth(kTextMinimumWidth);
        titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        titleLabel->setWordWrap(false);
        descriptionLabel = named(new QLabel(descriptionPanel), "descriptionLabel");
        descriptionLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        descriptionLabel->setMinimumWidth(kTextMinimumWidth);
        descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        descriptionLabel->setWordWrap(true);
        descriptionLabel->setScaledContents(false);
        texts->addWidget(titleLabel);
        texts->addWidget(descriptionLabel);
        openArrowLabel = fixedLabel(descriptionPanel, "openArrowLabel", 22, 22);
        description->addWidget(testIconLabel);
        description->addLayout(texts);
        description->addWidget(openArrowLabel);
        row->addWidget(descriptionPanel);

        verticalLine0 = verticalLine(mainWidget, "verticalLine0");
        row->addWidget(verticalLine0);

        checkPanel = named(new QWidget(mainWidget), "checkPanel");
        auto* checks = boxLayout(new QHBoxLayout(checkPanel), "horizontalLayout_3", 0);
        onscreenCheckWidget = named(new QWidget(checkPanel), "onscreenCheckWidget");
        auto* onscreenCheck = boxLayout(new QHBoxLayout(onscreenCheckWidget), "horizontalLayout_6", 0);
        onscreenCheckLabel = fixedLabel(onscreenCheckWidget, "onscreenCheckLabel", 22, 22);
        onscreenCheckLabel->setScaledContents(true);
        incompatibleLabel = named(new QLabel(QStringLiteral("NOT SUPPORTED"), onscreenCheckWidget), "incompatibleLabel");
        // The text wraps inside the room of the check cells it stands in for and never widens them,
        // so an unavailable row keeps the columns of the available ones.
        incompatibleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        incompatibleLabel->setWordWrap(true);
        incompatibleLabel->setContentsMargins(kCellMargin, 0, kCellMargin, 0);
        incompatibleLabel->setAlignment(Qt::AlignCenter);
        onscreenCheck->addWidget(onscreenCheckLabel);
        onscreenCheck->addWidget(incompatibleLabel);
        verticalLine1 = verticalLine(checkPanel, "verticalLine1");
        offscreenCheckWidget = named(new QWidget(checkPanel), "offscreenCheckWidget");
        auto* offscreenCheck = boxLayout(new QHBoxLayout(offscreenCheckWidget), "horizontalLayout", 0);
        offscreenCheckLabel = fixedLabel(offscreenCheckWidget, "offscreenCheckLabel", 22, 22);
        offscreenCheckLabel->setScaledContents(true);
        offscreenCheck->addWidget(offscreenCheckLabel);
        offscreenCheckWidget->setMinimumWidth(kCellMinimumWidth);
        checks->addWidget(onscreenCheckWidget);
        checks->addWidget(verticalLine1);
        checks->addWidget(offscreenCheckWidget);
        row->addWidget(checkPanel);

        resultPanel = named(new QWidget(mainWidget), "resultPanel");
        auto* results = boxLayout(new QHBoxLayout(resultPanel), "horizontalLayout_8", 0);
        onscreenResultWidget = resultCell(resultPanel, "onscreenResultWidget", "horizontalLayout_5", "verticalLayout_3",
                                          "onscreenMajorLabel", "onscreenMinorLabel", "onscreenArrowLabel",
                                          &onscreenMajorLabel, &onscreenMinorLabel, &onscreenArrowLabel);
        verticalLine3 = verticalLine(resultPanel, "verticalLine3");
        offscreenResultWidget = resultCell(resultPanel, "offscreenResultWidget", "horizontalLayout_7",
                                           "verticalLayout_4", "offscreenMajorLabel", "offscreenMinorLabel",
                                           "offscreenArrowLabel", &offscreenMajorLabel, &offscreenMinorLabel,
                                           &offscreenArrowLabel);
        onscreenResultWidget->setMinimumWidth(kCellMinimumWidth);
        offscreenResultWidget->setMinimumWidth(kCellMinimumWidth);
        results->addWidget(onscreenResultWidget);
        results->addWidget(verticalLine3);
        results->addWidget(offscreenResultWidget);
        row->addWidget(resultPanel);
    }

    static QWidget* resultCell(QWidget* parent, const char* name, const char* rowName, const char* columnName,
                               const char* majorName, const char* minorName, const char* arrowName, QLabel** major,
                               QLabel** minor, QLabel** arrow) {
        auto* cell = named(new QWidget(parent), name);
        cell->setMinimumSize(0, 0);
        // The description's margin on both sides; a score or renderer name wider than the cell is
        // elided, line by line.
        auto* row = boxLayout(new QHBoxLayout(cell), rowName, 0, kCellMargin, 0, kCellMargin, 0);
        auto* column = boxLayout(new QVBoxLayout(), columnName, 0);
        *major = named(new ElidedLabel(QStringLiteral("major"), cell), majorName);
        (*major)->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        *minor = named(new ElidedLabel(QStringLiteral("minor"), cell), minorName);
        (*minor)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(*major);
        column->addWidget(*minor);
        *arrow = fixedLabel(cell, arrowName, 22, 22);
        row->addLayout(column);
        row->addWidget(*arrow);
        return cell;
    }
};

TestWidget::TestWidget(const QString& titleKey, const QString& descriptionKey, const QStringList& descriptionArguments,
                       Kind kind, QWidget* parent)
    : SelectableWidget(parent), ui(std::make_unique<Form>()), titleKey(titleKey), descriptionKey(descriptionKey),
      descriptionArguments(descriptionArguments) {
    setProperty("selectColor", QStringLiteral("#d4eafc"));
    setProperty("unselectColor", QStringLiteral("#fff"));
    setProperty("checkedPic", QStringLiteral("checkbox_check.png"));
    setProperty("uncheckedPic", QStringLiteral("checkbox_uncheck.png"));
    ui->setupUi(this);
    // The description's lines are broken for the label's width, which the cells beside it change too.
    ui->descriptionLabel->installEventFilter(this);
    devicePixelRatio_ = devicePixelRatio();
    if (devicePixelRatio_ > 1) {
        for (QLabel* arrow : {ui->openArrowLabel, ui->onscreenArrowLabel, ui->offscreenArrowLabel}) {
            arrow->setStyleSheet(QString::fromLatin1(kRetinaArrowSheet));
        }
    }
    showCheckCells();
    applyCheckLook(true);
    applyCheckLook(false);
    setTitle(titleKey);
    setDescription(descriptionKey);
    setIncompatibility(incompatibilityKey);

    if (kind == Kind::Selectable) {
        selectable = true;
        connect(this, &SelectableWidget::selected, this, &TestWidget::onSelected);
        connect(this, &SelectableWidget::deselected, this, &TestWidget::onDeselected);
        ui->checkPanel->hide();
        ui->resultPanel->hide();
        ui->verticalLine0->hide();
    } else {
        ui->resultPanel->hide();
    }
}

TestWidget::~TestWidget() = default;

void TestWidget::setTitle(const QString& key) {
    titleKey = key;
    const QString text = QtUI::Dictionary::translate(key);
    if (!ui->titleLabel->isVisible()) {
        // Fitted when it shows, as the description is.
        ui->titleLabel->setText(text);
        return;
    }
    text_fit::fitText(ui->titleLabel, text, kTitleSizes, text_fit::Lines::One);
}

void TestWidget::setDescription(const QString& key) {
    descriptionKey = key;
    const QString text = QtUI::Dictionary::translate(key, descriptionArguments);
    QLabel* label = ui->descriptionLabel;
    if (!label->isVisible()) {
        // Fitted when it shows: a hidden label polished or given a sheet here keeps the panel's
        // colour of this moment through a selection before it shows.
        label->setText(text);
        return;
    }
    label->ensurePolished();
    // Cut to about the lines that fit at the smallest size; the fit then tries the larger ones.
    QFont font = label->font();
    font.setPixelSize(kDescriptionSizes.smallest);
    const int width = static_cast<int>(std::lround(kDescriptionLines * label->width()));
    text_fit::fitText(label, QFontMetrics(font).elidedText(text, Qt::ElideRight, width), kDescriptionSizes,
                      text_fit::Lines::Wrapped, descriptionRoom());
}

QRect TestWidget::descriptionRoom() const {
    // The texts' column gives the description the height of its wrapped lines when the title's
    // line leaves it that much; the title takes the rest.
    const QRect contents = text_fit::textRoom(ui->descriptionLabel);
    const int height = ui->texts->geometry().height() - ui->texts->spacing() -
                       ui->titleLabel->minimumSizeHint().height();
    return {contents.topLeft(), QSize(contents.width(), height)};
}

void TestWidget::setIcon(const QIcon& icon) {
    ui->testIconLabel->setPixmap(icon.pixmap(ui->testIconLabel->size(), QIcon::Normal, QIcon::Off));
}

void TestWidget::setIncompatibility(const QString& key) {
    incompatibilityKey = key;
    ui->incompatibleLabel->setText(QtUI::Dictionary::translate(key));
}

void TestWidget::setOnscreenChecked(bool checked) {
    if (!isEnabled()) {
        return;
    }
    onscreen = checked;
    applyCheckLook(true);
}

void TestWidget::setOffscreenChecked(bool checked) {
    if (!isEnabled()) {
        return;
    }
    offscreen = checked;
    applyCheckLook(false);
}

void TestWidget::applyCheckLook(bool onScreenCell) {
    const bool checked = onScreenCell ? onscreen : offscreen;
    const QString color = property(checked ? "selectColor" : "unselectColor").toString();
    const QString picture =
        form_parts::pictureFor(property(checked ? "checkedPic" : "uncheckedPic").toString(), devicePixelRatio_);
    QWidget* cell = onScreenCell ? ui->onscreenCheckWidget : ui->offscreenCheckWidget;
    form_parts::setSheet(cell, QString::fromLatin1(onScreenCell ? kOnscreenCheckSheet : kOffscreenCheckSheet).arg(color));
    form_parts::setSheet(onScreenCell ? ui->onscreenCheckLabel : ui->offscreenCheckLabel,
                         QString::fromLatin1(kCheckPictureSheet).arg(picture));
}

void TestWidget::setOnscreenResult(const QString& major, const QString& minor) {
    setResult(true, major, minor);
}

void TestWidget::setOffscreenResult(const QString& major, const QString& minor) {
    setResult(false, major, minor);
}

void TestWidget::setResult(bool onScreenCell, const QString& major, const QString& minor) {
    QLabel* majorLabel = onScreenCell ? ui->onscreenMajorLabel : ui->offscreenMajorLabel;
    QLabel* minorLabel = onScreenCell ? ui->onscreenMinorLabel : ui->offscreenMinorLabel;
    majorLabel->setText(QtUI::Dictionary::translate(major));
    minorLabel->setText(QtUI::Dictionary::translate(minor));
    const bool twoLines = !minor.isEmpty();
    majorLabel->setAlignment(twoLines ? Qt::AlignHCenter | Qt::AlignBottom : Qt::AlignCenter);
    minorLabel->setVisible(twoLines);
}

int TestWidget::resultTextWidth() const {
    ensurePolished();
    int width = 0;
    for (const QWidget* cell : {ui->onscreenResultWidget, ui->offscreenResultWidget}) {
        if (!cell->isHidden()) {
            // A shown row's layouts follow new texts in a later turn of the event loop; a row that
            // is not shown brings the cell's up to date here, its inner column's size hint with it.
            cell->layout()->activate();
            width = std::max(width, cell->layout()->sizeHint().width());
        }
    }
    return width;
}

void TestWidget::setResultCellWidth(int width) {
    const int fixed = std::clamp(width, kCellMinimumWidth, kResultCellMaximumWidth);
    ui->onscreenResultWidget->setFixedWidth(fixed);
    ui->offscreenResultWidget->setFixedWidth(fixed);
}

void TestWidget::setCheckPanelVisible(bool visible) {
    ui->checkPanel->setVisible(visible);
}

void TestWidget::setResultPanelVisible(bool visible) {
    ui->resultPanel->setVisible(visible);
}

void TestWidget::setOffscreenCheckVisible(bool visible) {
    offscreenCheckShown = visible;
    showCheckCells();
}

void TestWidget::showCheckCells() {
    const bool enabled = isEnabled();
    ui->incompatibleLabel->setVisible(!enabled);
    ui->onscreenCheckLabel->setVisible(enabled);
    ui->offscreenCheckLabel->setVisible(enabled);
    ui->offscreenCheckWidget->setVisible(enabled && offscreenCheckShown);
    ui->verticalLine1->setVisible(enabled && offscreenCheckShown);
    // The incompatibility text spans the cells that an available row shows.
    const int spanned = !enabled && offscreenCheckShown ? 2 * kCellMinimumWidth + ui->verticalLine1->width()
                                                        : kCellMinimumWidth;
    ui->onscreenCheckWidget->setMinimumWidth(spanned);
}

void TestWidget::setOffscreenResultVisible(bool visible) {
    ui->offscreenResultWidget->setVisible(visible);
    ui->verticalLine3->setVisible(visible);
}

void TestWidget::setOnscreenArrowVisible(bool visible) {
    ui->onscreenArrowLabel->setVisible(visible);
}

void TestWidget::setOffscreenArrowVisible(bool visible) {
    ui->offscreenArrowLabel->setVisible(visible);
}

void TestWidget::localize() {
    setTitle(titleKey);
    setDescription(descriptionKey);
    setIncompatibility(incompatibilityKey);
}

void TestWidget::clickCheckOnscreen() {
    setOnscreenChecked(!onscreen);
    emit toggled(true);
    emit clicked();
}

void TestWidget::clickCheckOffscreen() {
    setOffscreenChecked(!offscreen);
    emit toggled(false);
    emit clicked();
}

void TestWidget::clickResultOnscreen() {
    emit resultClicked(index.sibling(index.row(), 0));
}

void TestWidget::clickResultOffscreen() {
    emit resultClicked(index.sibling(index.row(), 1));
}

void TestWidget::clickDescription() {
    emit descriptionClicked();
    if (selectable) {
        select();
    }
}

void TestWidget::setHighlighted(bool on) {
    highlighted = on;
    setPanelSheet(on ? QString::fromLatin1(kDescriptionPanelSheet).arg(property("selectColor").toString()) : QString());
}

// The title's own sheet (its fitted size) keeps the panel's colour of the moment it was set: it is
// polished again with the panel.
void TestWidget::setPanelSheet(const QString& sheet) {
    form_parts::setSheet(ui->descriptionPanel, sheet);
    style()->unpolish(ui->titleLabel);
    style()->polish(ui->titleLabel);
}

void TestWidget::onSelected() {
    setPanelSheet(QString::fromLatin1(kDescriptionPanelSheet).arg(property("selectColor").toString()));
}

void TestWidget::onDeselected() {
    setPanelSheet(QString::fromLatin1(kDescriptionPanelSheet).arg(property("unselectColor").toString()));
}

TestWidget::HitAreas TestWidget::hitAreas() const {
    HitAreas areas;
    areas.description = QRect(QPoint(0, 0), ui->descriptionPanel->size());
    if (!ui->checkPanel->isHidden()) {
        areas.firstCell = ui->onscreenCheckWidget;
        areas.secondCell = ui->offscreenCheckWidget;
    } else if (!ui->resultPanel->isHidden()) {
        areas.firstCell = ui->onscreenResultWidget;
        areas.secondCell = ui->offscreenResultWidget;
    } else {
        return areas;
    }
    const int line = ui->verticalLine0->width();
    areas.first = QRect(QPoint(areas.description.width() + line, 0), areas.firstCell->size());
    areas.second = QRect(QPoint(areas.first.x() + areas.first.width() + line, 0), areas.secondCell->size());
    return areas;
}

bool TestWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->descriptionLabel && event->type() == QEvent::Resize) {
        setDescription(descriptionKey);
    }
    return SelectableWidget::eventFilter(watched, event);
}

bool TestWidget::event(QEvent* event) {
    // Qt gives a disabled widget no mouse clicks; an unavailable test still opens its description
    // (its check cells stay out of reach: they show the incompatibility text instead).
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (!isEnabled() && (press || event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool onDescription = QRect(QPoint(0, 0), ui->descriptionPanel->size()).contains(mouse->pos());
        if (mouse->button() == Qt::LeftButton && press) {
            pressedWidget = onDescription ? ui->descriptionPanel : nullptr;
        } else if (mouse->button() == Qt::LeftButton) {
            const bool wasPressed = pressedWidget == ui->descriptionPanel;
            pressedWidget = nullptr;
            if (onDescription && wasPressed) {
                clickDescription();
            }
        }
        return true;
    }
    return SelectableWidget::event(event);
}

void TestWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const HitAreas areas = hitAreas();
    if (areas.firstCell && areas.first.contains(event->pos())) {
        pressedWidget = areas.firstCell;
    } else if (areas.secondCell && areas.second.contains(event->pos())) {
        pressedWidget = areas.secondCell;
    } else if (areas.description.contains(event->pos())) {
        pressedWidget = ui->descriptionPanel;
    }
}

void TestWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const HitAreas areas = hitAreas();
    const QPoint at = event->pos();
    QWidget* const pressed = pressedWidget;
    pressedWidget = nullptr;
    if (areas.description.contains(at) && pressed == ui->descriptionPanel) {
        clickDescription();
    } else if (areas.firstCell && areas.first.contains(at) && pressed == ui->onscreenCheckWidget) {
        clickCheckOnscreen();
    } else if (areas.secondCell && areas.second.contains(at) && pressed == ui->offscreenCheckWidget) {
        clickCheckOffscreen();
    } else if (areas.firstCell && areas.first.contains(at) && pressed == ui->onscreenResultWidget) {
        clickResultOnscreen();
    } else if (areas.secondCell && areas.second.contains(at) && pressed == ui->offscreenResultWidget) {
        clickResultOffscreen();
    }
}

void TestWidget::resizeEvent(QResizeEvent* event) {
    SelectableWidget::resizeEvent(event);
    setTitle(titleKey);
}

void TestWidget::showEvent(QShowEvent* event) {
    SelectableWidget::showEvent(event);
    setTitle(titleKey);
    setDescription(descriptionKey);
}

void TestWidget::changeEvent(QEvent* event) {
    SelectableWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) {
        return;
    }
    showCheckCells();
}
