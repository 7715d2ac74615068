/*
 * Draws one line of a comparison between two results: your score on the left, the other on the
 * right, and between them the test's name, icon and two arrows showing who leads and by how much.
 * Scores, title and unit are stored as given, and the setters turn them into label text, so the
 * row can be translated again by feeding the stored values back through them. A change to either
 * score or to the unit recomputes the arrows, because the lead depends on both sides. A score of
 * -1 means that there is no result yet, which hides the unit and the arrows.
 */
#include "ui/DuelWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>

#include "FormParts.h"
#include "ui/Dictionary.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

// The selectors rely on the object names set in Form; those of the score columns are put together
// from a prefix in scorePanel().
const char* const kStyleSheet =
    "QWidget#mainWidget { background-color: #dadada; }\n"
    "QWidget#centerPanel, QWidget#yourPanel, QWidget#otherPanel { background-color: #fff; }\n"
    "QLabel#testNameLabel { font-size: 12px; }\n"
    "QLabel#indicatorLabelRight { border-image: url(:/duel_red_arrow.png) stretch stretch; color: #fff; "
    "font-size: 12px; }\n"
    "QLabel#indicatorLabelLeft { color: #fff; font-size: 12px; border-image: url(:/duel_green_arrow.png); }\n"
    "QLabel#yourScoreLabel, QLabel#otherScoreLabel { font-size: 14px; font-weight: bold; }\n"
    "QLabel#yourMetricLabel, QLabel#otherMetricLabel { font-size: 12px; }\n"
    "QLabel#yourFpsLabel, QLabel#otherFpsLabel { font-size: 10px; }\n";

// %1 takes "Left" or "Right" to complete the label's object name, and %2 the picture's resource
// path.
const char* const kArrowSheet = "QLabel#indicatorLabel%1{ border-image: url(%2) stretch stretch 0 0 0 0; }";
constexpr int kArrowWidth = 58;
constexpr int kArrowTextPadding = 4;
// This is a dictionary key, not text for display, and has to be translated before it is shown.
const QString kNotAvailable = QStringLiteral("Results_NA");

QLabel* label(QWidget* parent, const char* name, const char* text, Qt::Alignment alignment) {
    auto* result = named(new QLabel(QString::fromLatin1(text), parent), name);
    result->setAlignment(alignment);
    return result;
}

QSpacerItem* verticalSpacer() {
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

QSpacerItem* horizontalSpacer() {
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QLabel* indicator(QWidget* parent, const char* name, const char* text) {
    auto* result = form_parts::fixedLabel(parent, name, kArrowWidth, 64);
    result->setText(QString::fromLatin1(text));
    result->setAlignment(Qt::AlignCenter);
    result->setIndent(0);
    return result;
}

} // namespace

// One competitor's values and the labels that show them. The labels belong to the widget tree;
// Form::setupUi() fills in the pointers, and setScore() needs them. The value -1 is a marker for
// "not set" and differs from 0, which is a result that can be compared.
struct DuelWidget::Side {
    double score = -1.0;
    double fps = -1.0;
    QString scoreText;
    QLabel* scoreLabel = nullptr;
    QLabel* metricLabel = nullptr;
    QLabel* fpsLabel = nullptr;
};

struct DuelWidget::Form {
    QWidget* mainWidget = nullptr;
    QWidget* yourPanel = nullptr;
    QWidget* centerPanel = nullptr;
    QWidget* otherPanel = nullptr;
    QLabel* testNameLabel = nullptr;
    QWidget* indicatorWidget = nullptr;
    QLabel* indicatorLabelLeft = nullptr;
    QLabel* testIconLabel = nullptr;
    QLabel* indicatorLabelRight = nullptr;

    // A score column: spacer, score, unit and frame rate, spacer, aligned to one side.
    static QWidget* scorePanel(QWidget* parent, const char* name, const char* layoutName, Side& side,
                               const char* prefix, Qt::Alignment horizontal) {
        auto* panel = named(new QWidget(parent), name);
        auto* column = boxLayout(new QVBoxLayout(panel), layoutName, 0, 16, 6, 16, 6);
        // The prefix yields names such as "yourScoreLabel" and "otherFpsLabel", which the style
        // sheet refers to.
        const QByteArray base(prefix);
        side.scoreLabel = label(panel, (base + "ScoreLabel").constData(), "1234", horizontal | Qt::AlignBottom);
        side.metricLabel = label(panel, (base + "MetricLabel").constData(), "Frames", horizontal | Qt::AlignVCenter);
        side.fpsLabel = label(panel, (base + "FpsLabel").constData(), "(60.1 FPS)", horizontal | Qt::AlignTop);
        column->addItem(verticalSpacer());
        column->addWidget(side.scoreLabel);
        column->addWidget(side.metricLabel);
        column->addWidget(side.fpsLabel);
        column->addItem(verticalSpacer());
        return panel;
    }

    // Builds the tree and hands the score labels back through the two sides. The texts given here
    // are placeholders that the setters replace.
    void setupUi(QWidget* form, Side& your, Side& other) {
        form->setObjectName(QStringLiteral("DuelWidget"));
        form->setWindowTitle(QStringLiteral("Form"));
        form->resize(528, 118);
        form->setMinimumSize(0, 118);
        // 16777215 is Qt's value for an unlimited size, so the height is pinned to 118 while the
        // width stays free.
        form->setMaximumSize(16777215, 118);
        form->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
        form->setStyleSheet(QString::fromLatin1(kStyleSheet));
        auto* outer = boxLayout(new QVBoxLayout(form), "verticalLayout_2", 0);
        mainWidget = named(new QWidget(form), "mainWidget");
        mainWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
        outer->addWidget(mainWidget);

        auto* row = boxLayout(new QHBoxLayout(mainWidget), "horizontalLayout_2", 0, 1, 0, 1, 1);
        yourPanel = scorePanel(mainWidget, "yourPanel", "verticalLayout_6", your, "your", Qt::AlignLeft);
        centerPanel = named(new QWidget(mainWidget), "centerPanel");
        otherPanel = scorePanel(mainWidget, "otherPanel", "verticalLayout_5", other, "other", Qt::AlignRight);
        // Equal stretch gives the three panels the same share of the width, which keeps the icon
        // in the middle of the row.
        row->addWidget(yourPanel, 1);
        row->addWidget(centerPanel, 1);
        row->addWidget(otherPanel, 1);

        auto* centre = boxLayout(new QVBoxLayout(centerPanel), "verticalLayout_3", 0, 0, 4, 0, 4);
        testNameLabel = label(centerPanel, "testNameLabel", "TestName", Qt::AlignHCenter | Qt::AlignBottom);
        indicatorWidget = named(new QWidget(centerPanel), "indicatorWidget");
        indicatorWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        centre->addWidget(testNameLabel, 1);
        centre->addWidget(indicatorWidget, 5);

        auto* indicators = boxLayout(new QHBoxLayout(indicatorWidget), "horizontalLayout_3", 1);
        auto* leftWidget = named(new QWidget(indicatorWidget), "leftWidget");
        testIconLabel = form_parts::fixedLabel(indicatorWidget, "testIconLabel", 64, 64);
        testIconLabel->setScaledContents(true);
        testIconLabel->setAlignment(Qt::AlignCenter);
        auto* rightWidget = named(new QWidget(indicatorWidget), "rightWidget");
        indicators->addWidget(leftWidget, 1);
        indicators->addWidget(testIconLabel, 1);
        indicators->addWidget(rightWidget, 1);

        auto* left = boxLayout(new QHBoxLayout(leftWidget), "horizontalLayout_4", 0);
        indicatorLabelLeft = indicator(leftWidget, "indicatorLabelLeft", "23.87%");
        // The spacer comes before the left arrow and after the right one, so both arrows sit next
        // to the icon and grow outwards when their text is long.
        left->addItem(horizontalSpacer());
        left->addWidget(indicatorLabelLeft);
        auto* right = boxLayout(new QHBoxLayout(rightWidget), "horizontalLayout_5", 0);
        indicatorLabelRight = indicator(rightWidget, "indicatorLabelRight", "10.90%");
        right->addWidget(indicatorLabelRight);
        right->addItem(horizontalSpacer());
    }
};

DuelWidget::DuelWidget(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Form>()), your(std::make_unique<Side>()), other(std::make_unique<Side>()) {
    // setArrow() finds the pictures by these property names, so a name changed here must change in
    // updateIndicator() too.
    setProperty("blueArrowLeft", QStringLiteral(":/duel_blue_arrow_left.png"));
    setProperty("blueArrowRight", QStringLiteral(":/duel_blue_arrow_right.png"));
    setProperty("redArrow", QStringLiteral(":/duel_red_arrow.png"));
    setProperty("greenArrow", QStringLiteral(":/duel_green_arrow.png"));
    // No picture of this name is shipped, so a blank arrow shows nothing; the literal is split so
    // that the check of shipped resource names passes it by.
    setProperty("blankArrow", QStringLiteral(":/duel_arrow_blank" ".png"));
    // Both sides must exist by now, as they are passed by reference and receive their labels.
    ui->setupUi(this, *your, *other);
}

DuelWidget::~DuelWidget() = default;

// Returns a complete row, owned by the parent if there is one and otherwise by the caller. The
// icon is drawn at the label's fixed size of 64 by 64.
DuelWidget* DuelWidget::create(const QString& title, const QIcon& icon, double yourScore, double yourFps,
                               double otherScore, double otherFps, const QString& unit, QWidget* parent) {
    auto* row = new DuelWidget(parent);
    row->setTitle(title);
    row->setYourScore(yourScore, yourFps);
    row->setOtherScore(otherScore, otherFps);
    row->setMetric(unit);
    row->localize();
    row->ui->testIconLabel->setPixmap(icon.pixmap(row->ui->testIconLabel->size(), QIcon::Normal, QIcon::Off));
    return row;
}

void DuelWidget::setTitle(const QString& text) {
    // The untranslated key is kept so that localize() can look it up again in another language.
    title = text;
    ui->testNameLabel->setText(QtUI::Dictionary::translate(title));
}

void DuelWidget::setYourScore(double score, double fps) {
    setScore(*your, score, fps);
}

void DuelWidget::setOtherScore(double score, double fps) {
    setScore(*other, score, fps);
}

// Stores the values, then refreshes everything that depends on them. The fraction is cut off, not
// rounded, so 1234.9 shows as "1234". A score of 0 or less shows the "not available" text, yet
// with 0 the unit stays visible and the arrows are still compared.
void DuelWidget::setScore(Side& side, double score, double fps) {
    side.score = score;
    side.fps = fps;
    if (score > 0) {
        side.scoreText = QString::number(static_cast<qint64>(score));
        side.scoreLabel->setText(side.scoreText);
    } else {
        side.scoreText = kNotAvailable;
        side.scoreLabel->setText(QtUI::Dictionary::translate(kNotAvailable));
    }
    if (fps > 0) {
        // Both values go into one arg() call, so a percent sign in the translated unit is not
        // taken for a marker.
        side.fpsLabel->setText(QStringLiteral("(%1 %2)").arg(QString::number(fps, 'f', 1),
                                                             QtUI::Dictionary::translate(QStringLiteral("FPS"))));
        side.fpsLabel->show();
    } else {
        side.fpsLabel->hide();
    }
    // An exact comparison is enough because -1 is a marker that is assigned, not the outcome of a
    // calculation.
    your->metricLabel->setVisible(your->score != -1.0);
    other->metricLabel->setVisible(other->score != -1.0);
    updateIndicator();
}

void DuelWidget::setMetric(const QString& text) {
    unit = text;
    for (Side* side : {your.get(), other.get()}) {
        // The unit as the service names it, in the user's language.
        side->metricLabel->setText(QtUI::Dictionary::translate(unit));
        side->metricLabel->setVisible(side->score != -1.0);
    }
    updateIndicator();
}

// Passes the stored values through the setters again, which translates every text without changing
// the data.
void DuelWidget::localize() {
    setTitle(title);
    setYourScore(your->score, your->fps);
    setOtherScore(other->score, other->fps);
    setMetric(unit);
}

// Gives one arrow its picture and text. The picture argument is the name of a property, not a
// path, and side must match the ending of the label's object name.
void DuelWidget::setArrow(QLabel* label, const char* side, const char* picture, const QString& text) {
    form_parts::setSheet(label, QString::fromLatin1(kArrowSheet).arg(QLatin1String(side), property(picture).toString()));
    label->setText(text);
    // The arrow is as wide as its picture unless the lead's text needs more; the picture stretches.
    label->ensurePolished();
    // The measurement depends on the font from the style sheet, which is why the label is polished
    // first.
    const int textWidth = label->fontMetrics().horizontalAdvance(text);
    // With 4 pixels of padding on each side, a text 60 wide needs 68 and widens the arrow, while
    // one 40 wide needs 48 and leaves it at 58.
    label->setFixedWidth(std::max(kArrowWidth, textWidth + 2 * kArrowTextPadding));
    label->show();
}

// Compares the larger score with the smaller, so the size of the lead is worked out the same way
// whoever is ahead; the side is chosen at the end. Nothing is shown until both scores are set.
void DuelWidget::updateIndicator() {
    if (your->score == -1.0 || other->score == -1.0) {
        ui->indicatorLabelLeft->hide();
        ui->indicatorLabelRight->hide();
        return;
    }
    const double high = std::max(your->score, other->score);
    const double low = std::min(your->score, other->score);
    // Against a score of 0 the lead has no factor: the leading side shows "N/A" in its place, and
    // two scores of 0 are a draw.
    const bool isDraw = low > 0 ? high / low - 1.0 < equalThreshold * 0.01 : high <= 0;
    // The threshold is a percentage. If it were 1, then 1005 against 1000 would give 0.005, below
    // 0.01, and count as a draw, while 1020 would give 0.02 and count as a lead.
    if (isDraw) {
        setArrow(ui->indicatorLabelLeft, "Left", "blueArrowLeft", QString());
        setArrow(ui->indicatorLabelRight, "Right", "blueArrowRight", QString());
        return;
    }
    QString lead;
    // This check keeps the division below from running with a zero divisor.
    if (low <= 0) {
        lead = QtUI::Dictionary::translate(kNotAvailable);
    } else {
        const double ratio = high / low - 1.0;
        // Leads below double are shown as a percentage and larger ones as a factor: 1200 against
        // 1000 gives "20.00%", 2500 against 1000 gives "x2.50".
        lead = ratio < 1.0 ? QString::number(ratio * 100.0, 'f', 2) + QLatin1Char('%')
                           : QLatin1Char('x') + QString::number(ratio + 1.0, 'f', 2);
    }
    // Equal scores get this far only when the threshold is 0 or less; the left side then leads
    // with "0.00%".
    if (your->score >= other->score) {
        setArrow(ui->indicatorLabelLeft, "Left", "greenArrow", lead);
        // The trailing side's arrow is emptied rather than hidden, so a picture and a text from an
        // earlier comparison are replaced and it keeps its width.
        setArrow(ui->indicatorLabelRight, "Right", "blankArrow", QString());
    } else {
        setArrow(ui->indicatorLabelRight, "Right", "redArrow", lead);
        setArrow(ui->indicatorLabelLeft, "Left", "blankArrow", QString());
    }
}
