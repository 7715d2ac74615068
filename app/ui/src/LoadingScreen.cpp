/*
 * Shows a test's picture, name and description with a busy bar while the test loads. setTest fills
 * the page, notes the start time and starts a ticker that fires once a second; after a set number
 * of seconds the loading line changes to one that names the time waited. Hiding the page stops the
 * ticker but keeps the start time, so showing it again picks up the count. The full texts live in
 * members, and fitTexts fits them into the labels again when a label is resized or shown.
 */
#include "ui/LoadingScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

#include "TextFit.h"
#include "ui/Dictionary.h"

namespace {

const char* const kStyleSheet =
    "QWidget { background: #fff; }\n"
    "QWidget#contentWidget { background: #000; }\n"
    "QLabel#descriptionLabel { color: #828282; font-size: 26px; }\n"
    "QProgressBar { border: none; text-align: left; background-color: #000; color: #fff; font-size: 8px; }\n"
    "QProgressBar::chunk { background-color: #54abe7; }\n"
    "QLabel#testNameLabel { color: #000; font-size: 44px; }\n"
    "QLabel#verticalLine { background: #bfbfbf; }\n"
    "QLabel#logoLabel { border-image: url(:/logo.png); }\n"
    "QLabel#loadingTextLabel { color: #828282; font-size: 26px; }\n";

// Ids with this ending are offscreen tests; setTest cuts it off to get the id of the onscreen one.
const QString kOffscreenSuffix = QStringLiteral("_off");
constexpr std::chrono::milliseconds kSecond{1000};
// The texts shrink from the style sheet's sizes to these before they are elided.
constexpr text_fit::PixelSizes kDescriptionSizes{26, 10};
// The larger number repeats the font size in kStyleSheet, and setupUi takes the line's fixed
// height from it, so the two must change together.
constexpr text_fit::PixelSizes kLoadingTextSizes{26, 16};
constexpr text_fit::PixelSizes kTestNameSizes{44, 16};

// Clears the spacing and margins that the style would otherwise add.
QBoxLayout* bareLayout(QBoxLayout* layout, const char* name) {
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QLabel* namedLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Test names and descriptions come from dictionaries, never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A label that takes the room the layout gives it, whatever its text: the text is fitted into it
// (see fitTexts), so that a long test name never widens the page beyond the surface's size.
QLabel* fittedLabel(const char* name, const QString& text, QWidget* parent) {
    QLabel* label = namedLabel(name, text, parent);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return label;
}

// A quoted url() so that a folder name with brackets or quotes stays one path.
QString pictureRule(const QString& picturePath) {
    QString quoted = picturePath;
    // Backslashes are doubled first. In the other order, the backslash put before a quote would be
    // doubled as well and the quote would end the path early.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QStringLiteral("QWidget#contentWidget{border-image: url(\"%1\") 0 0 0 0 stretch stretch;}").arg(quoted);
}

} // namespace

struct LoadingScreen::Form {
    QWidget* contentWidget = nullptr;
    QLabel* descriptionLabel = nullptr;
    QLabel* loadingTextLabel = nullptr;
    QLabel* testNameLabel = nullptr;
    QProgressBar* progressBar = nullptr;

    void setupUi(QWidget* form) {
        form->setObjectName(QStringLiteral("LoadingScreen"));
        form->resize(1280, 720);
        form->setWindowTitle(QStringLiteral("Form"));
        form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        form->setStyleSheet(QString::fromLatin1(kStyleSheet));

        auto* outer = bareLayout(new QVBoxLayout(form), "verticalLayout_2");
        contentWidget = new QWidget(form);
        contentWidget->setObjectName(QStringLiteral("contentWidget"));
        outer->addWidget(contentWidget);

        auto* column = bareLayout(new QVBoxLayout(contentWidget), "verticalLayout_3");
        column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        auto* infoPanel = new QWidget(contentWidget);
        infoPanel->setObjectName(QStringLiteral("infoPanel"));
        column->addWidget(infoPanel);
        // Both spacers give way: a window as low as the information band keeps its height.
        column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Preferred));
        // Shares out the height left over around the information band, two parts above and one
        // below. On a 720-pixel page the band takes 150 + 8 = 158, and the remaining 562 split
        // into about 375 and 187.
        column->setStretch(0, 2);
        column->setStretch(2, 1);

        auto* infoColumn = bareLayout(new QVBoxLayout(infoPanel), "verticalLayout_4");
        auto* textPanel = new QWidget(infoPanel);
        textPanel->setObjectName(QStringLiteral("textPanel"));
        textPanel->setFixedHeight(150);
        infoColumn->addWidget(textPanel);
        progressBar = new QProgressBar(infoPanel);
        progressBar->setObjectName(QStringLiteral("progressBar"));
        progressBar->setFixedHeight(8);
        progressBar->setValue(0);
        progressBar->setTextVisible(false);
        infoColumn->addWidget(progressBar);

        auto* textRow = bareLayout(new QHBoxLayout(textPanel), "horizontalLayout_2");
        textRow->setContentsMargins(24, 12, 48, 12);
        descriptionLabel = fittedLabel(
            "descriptionLabel",
            QStringLiteral("This test will display a mosaic render of the Velmora scene while computing 1080p "
                           "frames offscreen."),
            textPanel);
        textRow->addWidget(descriptionLabel);
        auto* verticalLine = namedLabel("verticalLine", QString(), textPanel);
        verticalLine->setFixedWidth(1);
        textRow->addWidget(verticalLine);
        auto* rightPanel = new QWidget(textPanel);
        rightPanel->setObjectName(QStringLiteral("rightPanel"));
        textRow->addWidget(rightPanel);
        // The index counts the line as item 1. At a width of 1280, margins of 72 and the line
        // leave 1207, about 402 for the description and 805 for the right side.
        textRow->setStretch(0, 1);
        textRow->setStretch(2, 2);

        // The loading line keeps the height of one line at its largest size, whatever size it is
        // shown at; the name, wrapped, takes the rest.
        auto* rightColumn = bareLayout(new QVBoxLayout(rightPanel), "verticalLayout_5");
        loadingTextLabel = namedLabel("loadingTextLabel", QStringLiteral("is now loading"), rightPanel);
        loadingTextLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        loadingTextLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        QFont loadingFont = loadingTextLabel->font();
        loadingFont.setPixelSize(kLoadingTextSizes.largest);
        loadingTextLabel->setFixedHeight(QFontMetrics(loadingFont).height());
        rightColumn->addWidget(loadingTextLabel);
        testNameLabel = fittedLabel("testNameLabel", QStringLiteral("1080p Velmora Offscreen"), rightPanel);
        testNameLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
        rightColumn->addWidget(testNameLabel);
        rightColumn->setStretch(1, 1);
    }
};

LoadingScreen::LoadingScreen(QWidget* parent, std::shared_ptr<ServiceClock> clock)
    : QWidget(parent), ui(std::make_unique<Form>()), clock(std::move(clock)), ticker(this->clock->makeTimer()) {
    ui->setupUi(this);
    // Until setTest gives a picture there is none. Its rule later replaces this one in the same
    // widget's sheet.
    ui->contentWidget->setStyleSheet(QStringLiteral("QWidget#contentWidget { border-image: none; }"));
    // An empty range turns the bar into a busy indicator, since the progress of loading is not
    // known.
    ui->progressBar->setRange(0, 0);
    // Takes out the sample texts of setupUi, so that nothing shows before the first test is set.
    ui->testNameLabel->clear();
    ui->descriptionLabel->clear();
    ui->loadingTextLabel->clear();
    for (QLabel* label : {ui->testNameLabel, ui->descriptionLabel, ui->loadingTextLabel}) {
        label->installEventFilter(this);
    }
}

// Defined here because the smart pointer needs the complete Form type to delete it.
LoadingScreen::~LoadingScreen() = default;

// Starts the page over for a test. Name, description, loading line and start time are all
// replaced, so nothing of a previous test's wait carries over.
void LoadingScreen::setTest(const QString& testId, const QString& picturePath) {
    ui->contentWidget->setStyleSheet(pictureRule(picturePath));
    testName = QtUI::Dictionary::translate(testId);
    if (testId.endsWith(kOffscreenSuffix, Qt::CaseSensitive)) {
        // An id such as abc_off gives abc, whose translated name goes into the description. An id
        // without the ending gets an empty description.
        const QString onscreenId = testId.left(testId.size() - kOffscreenSuffix.size());
        description =
            QtUI::Dictionary::translate(QStringLiteral("TestLoading"), {QtUI::Dictionary::translate(onscreenId)});
    } else {
        description.clear();
    }
    loadingText = QtUI::Dictionary::translate(QStringLiteral("IsLoading"), {QCoreApplication::applicationName()});
    fitTexts();
    loadingSince = clock->now();
    // From here on showEvent may resume the count; before this there is no start time to count
    // from.
    hasTest = true;
    startTicking(kSecond);
}

// The first tick comes after the delay and the next ones a second apart. If the timer fires on
// another thread, the call is queued to this object's thread, as widgets may only be touched
// there.
void LoadingScreen::startTicking(std::chrono::milliseconds delay) {
    // A clock that runs its timers on the caller's thread has the tick counted at once.
    ticker->start(delay, kSecond, [this] { QMetaObject::invokeMethod(this, [this] { tick(); }, Qt::AutoConnection); });
}

void LoadingScreen::tick() {
    // The time is measured from the start and not by counting ticks, so late or missed ticks add
    // no error. The cast cuts off fractions: 2.9 seconds count as 2.
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(clock->now() - loadingSince);
    showWaited(static_cast<int>(waited.count()));
}

void LoadingScreen::showWaited(int seconds) {
    // Early ticks leave the line that setTest wrote.
    if (seconds < kExplainAfterSeconds) {
        return;
    }
    // Stored as well as shown, so that a later resize fits this text and not the first one.
    loadingText = QtUI::Dictionary::translate(QStringLiteral("WarmingUp"), {QString::number(seconds)});
    text_fit::fitText(ui->loadingTextLabel, loadingText, kLoadingTextSizes, text_fit::Lines::One);
}

void LoadingScreen::hideEvent(QHideEvent* event) {
    // loadingSince is left alone, so the time spent hidden still counts as waiting.
    ticker->stop();
    QWidget::hideEvent(event);
}

// The benchmark page hides the screen for a moment while it makes the test's surface.
void LoadingScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!hasTest) {
        return;
    }
    // Brings the line up to date at once, without waiting for the next tick.
    tick();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - loadingSince);
    // Keeps the ticks on whole seconds since the start: after 3400 ms the first comes in 600 ms,
    // at 4000. At exactly 3000 the delay is a full second, never zero.
    startTicking(kSecond - waited % kSecond);
}

// Refits the texts when one of the three labels gets a new size or appears. This does not set off
// further resizes, because the labels' sizes do not depend on their text or font: the width is
// ignored in all three, and the height is ignored or fixed.
bool LoadingScreen::eventFilter(QObject* watched, QEvent* event) {
    const bool sized = event->type() == QEvent::Resize || event->type() == QEvent::Show;
    if (sized && (watched == ui->testNameLabel || watched == ui->descriptionLabel || watched == ui->loadingTextLabel)) {
        fitTexts();
    }
    return QWidget::eventFilter(watched, event);
}

// Starts from the stored texts and not from the labels, which may hold a shortened version; this
// way a text can grow back when there is more room.
void LoadingScreen::fitTexts() {
    text_fit::fitText(ui->testNameLabel, testName, kTestNameSizes, text_fit::Lines::Wrapped);
    text_fit::fitText(ui->descriptionLabel, description, kDescriptionSizes, text_fit::Lines::Wrapped);
    text_fit::fitText(ui->loadingTextLabel, loadingText, kLoadingTextSizes, text_fit::Lines::One);
}
