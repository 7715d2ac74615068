/*
 * Draws one row of a comparison: a device picture with name and maker, a score with unit and frame
 * rate, and behind them a bar as long as the score's share of a reference score. The create
 * function fills a row through the setters and ends with localize, which runs them again from the
 * stored values. The setters share state: setScore decides whether there is a result, setMetric
 * reads that decision from scoreText, and paintEvent turns ratio and currentBarColor into the bar.
 * A left press and its release emit clicked.
 */
#include "ui/CompareWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "FormParts.h"
#include "ui/Dictionary.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

// The transparent default is needed because mainWidget covers the whole row: an opaque background
// would hide the bar that paintEvent draws on the row itself. The selectors match the object names
// given in setupUi, so a widget renamed there loses its rule here.
const char* const kStyleSheet =
    "QWidget { background-color: transparent; }\n"
    "QWidget#mainWidget { border: solid #ddd; border-width: 0px 1px 1px 0px; }\n"
    "QLabel#verticalLine0, QLabel#verticalLine1, QLabel#verticalLine2, QLabel#verticalLine3 { "
    "background-color: #ddd; }\n"
    "QLabel#deviceNameLabel { font-size: 14px; color: #000; }\n"
    "QLabel#manufacturerLabel { color: #828282; }\n"
    "QLabel#deviceIconLabel { background-color: #fff; }\n"
    "QLabel#openArrowLabel { border-image: url(:/arrow.png) 0 0 0 0 stretch stretch; }\n"
    "QLabel#scoreLabel { font-size: 14px; font-weight: bold; }\n"
    "QLabel#metricLabel { font-size: 14px; }\n"
    "QLabel#fpsLabel { font-size: 10px; }\n";

// Set on the icon label itself, this wins over the white background of the form's sheet, so the
// bar shows through behind the picture.
const char* const kOwnIconSheet = "QLabel#deviceIconLabel{ background-color: transparent; }";
// Both the dictionary key of the text for a missing result and the mark that setMetric looks for
// in scoreText, which is why scoreText holds it untranslated.
const QString kNotAvailable = QStringLiteral("Results_NA");

QLabel* nameLabel(QWidget* parent, const char* name, const char* text, Qt::Alignment vertical) {
    auto* label = named(new QLabel(QString::fromLatin1(text), parent), name);
    label->setMinimumWidth(167);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    label->setAlignment(Qt::AlignLeft | vertical);
    label->setWordWrap(true);
    label->setIndent(0);
    return label;
}

// One decimal is kept, so 60.06 reads as 60.1. The two-argument arg fills both places in one pass,
// so a percent sign in the translated unit is not taken for a place marker.
QString fpsText(double fps) {
    return QStringLiteral("(%1 %2)").arg(QString::number(fps, 'f', 1), QtUI::Dictionary::translate(QStringLiteral("FPS")));
}

} // namespace

struct CompareWidget::Form {
    QWidget* mainWidget = nullptr;
    QWidget* descriptionPanel = nullptr;
    QHBoxLayout* descriptionLayout = nullptr;
    QLabel* deviceIconLabel = nullptr;
    QLabel* deviceNameLabel = nullptr;
    QLabel* manufacturerLabel = nullptr;
    QWidget* otherPanel = nullptr;
    QLabel* scoreLabel = nullptr;
    QLabel* metricLabel = nullptr;
    QLabel* fpsLabel = nullptr;
    QLabel* openArrowLabel = nullptr;

    void setupUi(QWidget* form) {
        form->setObjectName(QStringLiteral("CompareWidget"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(592, 75);
        // The height is fixed at 75: the icon's 62 pixels and the margins of 6 above and below
        // make 74, and the bottom border of the style sheet takes one more. 16777215 is Qt's own
        // size limit, so the width stays free.
        form->setMinimumSize(0, 75);
        form->setMaximumSize(16777215, 75);
        form->setStyleSheet(QString::fromLatin1(kStyleSheet));
        auto* outer = boxLayout(new QVBoxLayout(form), "verticalLayout_2", 0);
        mainWidget = named(new QWidget(form), "mainWidget");
        outer->addWidget(mainWidget);

        auto* row = boxLayout(new QHBoxLayout(mainWidget), "horizontalLayout_2", 0, 0, 0, 0, 1);
        descriptionPanel = named(new QWidget(mainWidget), "descriptionPanel");
        auto* line = form_parts::verticalLine(mainWidget, "verticalLine0");
        line->setMaximumHeight(16777215);
        row->addWidget(descriptionPanel, 1);
        row->addWidget(line);

        descriptionLayout = boxLayout(new QHBoxLayout(descriptionPanel), "horizontalLayout_4", 6, 6, 6, 6, 6);
        deviceIconLabel = form_parts::fixedLabel(descriptionPanel, "deviceIconLabel", 62, 62);
        deviceIconLabel->setPixmap(QPixmap(QStringLiteral(":/device.png")));
        deviceIconLabel->setScaledContents(false);
        deviceIconLabel->setAlignment(Qt::AlignCenter);
        descriptionLayout->addWidget(deviceIconLabel);

        auto* names = new QVBoxLayout();
        names->setObjectName(QStringLiteral("verticalLayout"));
        names->setSpacing(0);
        const QMargins margins = names->contentsMargins();
        names->setContentsMargins(6, margins.top(), margins.right(), margins.bottom());
        deviceNameLabel = nameLabel(descriptionPanel, "deviceNameLabel", "DeviceName", Qt::AlignBottom);
        manufacturerLabel = nameLabel(descriptionPanel, "manufacturerLabel", "", Qt::AlignTop);
        names->addWidget(deviceNameLabel);
        names->addWidget(manufacturerLabel);
        descriptionLayout->addLayout(names);

        otherPanel = named(new QWidget(descriptionPanel), "otherPanel");
        auto* scores = boxLayout(new QVBoxLayout(otherPanel), "verticalLayout_5", 0, 6, 0, 6, 0);
        scoreLabel = named(new QLabel(QStringLiteral("2098"), otherPanel), "scoreLabel");
        scoreLabel->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        metricLabel = named(new QLabel(QStringLiteral("Frames"), otherPanel), "metricLabel");
        metricLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fpsLabel = named(new QLabel(QStringLiteral("(60.1 FPS)"), otherPanel), "fpsLabel");
        fpsLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // This spacer and its equal below the labels share the spare height, which keeps the texts
        // centred as a group even when some are hidden.
        scores->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        scores->addWidget(scoreLabel);
        scores->addWidget(metricLabel);
        scores->addWidget(fpsLabel);
        scores->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        descriptionLayout->addWidget(otherPanel);

        openArrowLabel = form_parts::fixedLabel(descriptionPanel, "openArrowLabel", 22, 22);
        openArrowLabel->setIndent(0);
        descriptionLayout->addWidget(openArrowLabel);
    }
};

CompareWidget::CompareWidget(QWidget* parent) : QWidget(parent), ui(std::make_unique<Form>()) {
    setProperty("barColor", QStringLiteral("#d4eafc"));
    setProperty("barBackgroundColor", QStringLiteral("#fff"));
    setProperty("yourBarColor", QStringLiteral("#d4eaf9"));
    ui->setupUi(this);
}

// Defined where Form is complete, since unique_ptr needs the full type to delete it.
CompareWidget::~CompareWidget() = default;

// A parent owns the new row; without one the caller does. The order counts: the default bar colour
// is set before setTitle, which may replace it, and setScore runs before setMetric, which reads
// scoreText.
CompareWidget* CompareWidget::create(const QString& title, const QString& subtitle, double score, double maxScore,
                                     double fps, const QString& metric, const QIcon& icon, QWidget* parent) {
    auto* row = new CompareWidget(parent);
    row->currentBarColor = row->property("barColor").toString();
    row->setScore(score, fps);
    row->maxScore = maxScore;
    row->updateRatio();
    row->setTitle(title, subtitle);
    row->setMetric(metric);
    // A device whose picture is missing keeps the form's generic device picture.
    const QPixmap picture = icon.pixmap(row->ui->deviceIconLabel->size(), QIcon::Normal, QIcon::Off);
    if (!picture.isNull()) {
        row->ui->deviceIconLabel->setPixmap(picture);
    }
    row->localize();
    return row;
}

// A score of 0 or below means no result and also drops the metric. The ratio is not touched here,
// so create and localize call updateRatio afterwards.
void CompareWidget::setScore(double newScore, double newFps) {
    score = newScore;
    fps = newFps;
    // Paints are held back rather than the row hidden: hiding and showing a row that has no parent
    // yet would open it as a window.
    const bool updating = updatesEnabled();
    setUpdatesEnabled(false);
    if (score > 0) {
        scoreText = QString::number(score, 'f', 1);
        ui->scoreLabel->setText(scoreText);
    } else {
        metric.clear();
        scoreText = kNotAvailable;
        ui->scoreLabel->setText(QtUI::Dictionary::translate(kNotAvailable));
    }
    if (fps > 0) {
        ui->fpsLabel->setText(fpsText(fps));
        ui->fpsLabel->show();
    } else {
        ui->fpsLabel->hide();
    }
    setUpdatesEnabled(updating);
}

void CompareWidget::setMaxScore(double value) {
    maxScore = value;
    updateRatio();
}

// No score, or a reference of 0 or below, draws an empty bar instead of dividing by zero.
void CompareWidget::updateRatio() {
    // A score of 2098 against a reference of 4196 gives 0.5. The ratio may exceed 1 here;
    // paintEvent caps it.
    ratio = score > 0 && maxScore > 0 ? score / maxScore : 0.0;
}

// A null subtitle selects the other look of the row: no maker, no arrow and yourBarColor for the
// bar. It bypasses the dictionary so that it is still null when tested.
void CompareWidget::setTitle(const QString& newTitle, const QString& newSubtitle) {
    title = newTitle;
    ui->deviceNameLabel->setText(QtUI::Dictionary::translate(title));
    subtitle = newSubtitle.isNull() ? QString() : QtUI::Dictionary::translate(newSubtitle);
    if (subtitle.isNull()) {
        ui->manufacturerLabel->hide();
        ui->openArrowLabel->hide();
        ui->deviceNameLabel->setAlignment(Qt::AlignVCenter);
        // The wider right margin takes up about the room of the hidden 22 pixel arrow, so the
        // scores stay roughly in line with those of other rows.
        ui->descriptionLayout->setContentsMargins(6, 6, 32, 6);
        ui->deviceIconLabel->setStyleSheet(QString::fromLatin1(kOwnIconSheet));
        currentBarColor = property("yourBarColor").toString();
    } else {
        ui->manufacturerLabel->setText(subtitle);
    }
}

void CompareWidget::setMetric(const QString& text) {
    metric = text;
    if (scoreText == kNotAvailable) {
        ui->metricLabel->hide();
        return;
    }
    // The unit as the service names it, in the user's language.
    ui->metricLabel->setText(QtUI::Dictionary::translate(metric));
    ui->metricLabel->show();
}

// Passing the stored values back through the setters looks their texts up in the dictionary again.
// Without a result, setScore has already emptied metric when setMetric receives it.
void CompareWidget::localize() {
    setScore(score, fps);
    updateRatio();
    setTitle(title, subtitle);
    setMetric(metric);
}

// Paints the row's own surface, beneath its children. At a width of 592 and a ratio of 0.5 the bar
// is 296 pixels long.
void CompareWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(property("barBackgroundColor").toString()));
    // A score above the reference fills the row.
    const int barWidth = static_cast<int>(std::lround(width() * std::min(ratio, 1.0)));
    painter.fillRect(QRect(0, 0, barWidth, height()), QColor(currentBarColor));
}

// The base handler is left out on purpose of the click: it would ignore the press, and the row
// would then not be the one to receive the release.
void CompareWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed = true;
    }
}

void CompareWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressed) {
        pressed = false;
        emit clicked();
    }
}
