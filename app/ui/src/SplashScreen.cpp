/*
 * A frameless start window with a logo, a progress bar and two lines of text. The constructor
 * builds the form, centres the window and replaces the placeholder texts; afterwards callers drive
 * it through setMessage, setProgress and setSyncProgress. The last of these formats the
 * transferred sizes and then uses the other two, so it overwrites both the bar and the message.
 */
#include "ui/SplashScreen.h"

#include <algorithm>
#include <initializer_list>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "ui/Dictionary.h"

namespace {

const char* const kStyleSheet =
    "QWidget#contentWidget { background: #fff; }\n"
    "QLabel#logoLabel { border-image: url(:/logo.png); }\n"
    "QProgressBar { border: 1px solid #eee; text-align: left; background-color:#eee; color: #fff; font-size: 14px; }\n"
    "QProgressBar::chunk { background-color: #54abe7; }\n";

// Set on the label itself, where it takes precedence over the logo rule that the label inherits
// from the window's sheet.
const char* const kRetinaLogoStyleSheet =
    "QLabel#logoLabel         {             border-image: url(:/retina_logo.png);         }";

constexpr std::int64_t kBytesPerMebibyte = 1048576;

// Takes the layout's margins away, which would otherwise come from the platform's style, and
// returns it for use in the same statement.
QBoxLayout* bareLayout(QBoxLayout* layout, const char* name, int spacing) {
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

struct SplashScreen::Form {
    QWidget* contentWidget = nullptr;
    QLabel* logoLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* detailLabel = nullptr;
    QLabel* messageLabel = nullptr;

    // Centres the content with pairs of equal expanding spacers: one above and one below the
    // column, and one on each side of the bar. The texts and the bar's value set here are
    // placeholders until the constructor has finished.
    void setupUi(QWidget* form) {
        if (form->objectName().isEmpty()) {
            form->setObjectName(QStringLiteral("SplashScreen"));
        }
        form->resize(960, 540);
        form->setWindowTitle(QStringLiteral("Form"));
        form->setStyleSheet(QString::fromLatin1(kStyleSheet));

        auto* outer = bareLayout(new QHBoxLayout(form), "horizontalLayout", 0);
        contentWidget = new QWidget(form);
        contentWidget->setObjectName(QStringLiteral("contentWidget"));
        outer->addWidget(contentWidget);

        auto* column = bareLayout(new QVBoxLayout(contentWidget), "verticalLayout_3", 20);
        column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

        auto* logoWidget = new QWidget(contentWidget);
        logoWidget->setObjectName(QStringLiteral("logoWidget"));
        logoWidget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        auto* logoRow = bareLayout(new QHBoxLayout(logoWidget), "horizontalLayout_2", 0);
        logoLabel = new QLabel(logoWidget);
        logoLabel->setObjectName(QStringLiteral("logoLabel"));
        logoLabel->setFixedSize(244, 82);
        logoLabel->setLayoutDirection(Qt::LeftToRight);
        logoLabel->setAlignment(Qt::AlignCenter);
        logoRow->addWidget(logoLabel);
        column->addWidget(logoWidget);

        auto* widget2 = new QWidget(contentWidget);
        widget2->setObjectName(QStringLiteral("widget_2"));
        auto* centreRow = bareLayout(new QHBoxLayout(widget2), "horizontalLayout_4", 0);
        centreRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        auto* widget3 = new QWidget(widget2);
        widget3->setObjectName(QStringLiteral("widget_3"));
        auto* barColumn = bareLayout(new QVBoxLayout(widget3), "verticalLayout_4", 20);
        progressBar = new QProgressBar(widget3);
        progressBar->setObjectName(QStringLiteral("progressBar"));
        progressBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        progressBar->setFixedSize(722, 22);
        progressBar->setMaximum(1000);
        progressBar->setValue(300);
        progressBar->setTextVisible(false);
        progressBar->setOrientation(Qt::Horizontal);
        progressBar->setFormat(QString());
        barColumn->addWidget(progressBar);
        auto* texts = new QWidget(widget3);
        texts->setObjectName(QStringLiteral("widget"));
        auto* textColumn = bareLayout(new QVBoxLayout(texts), "verticalLayout_2", 6);
        detailLabel = new QLabel(QStringLiteral("detailLabel"), texts);
        detailLabel->setObjectName(QStringLiteral("detailLabel"));
        messageLabel = new QLabel(QStringLiteral("messageLabel"), texts);
        messageLabel->setObjectName(QStringLiteral("messageLabel"));
        for (QLabel* label : {detailLabel, messageLabel}) {
            // As wide as the bar at most, so a long message cannot widen the centred column.
            label->setMaximumWidth(722);
            label->setAlignment(Qt::AlignCenter);
            // Texts from the server and the synchronised dictionary are never markup.
            label->setTextFormat(Qt::PlainText);
            textColumn->addWidget(label);
        }
        barColumn->addWidget(texts);
        centreRow->addWidget(widget3);
        centreRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        column->addWidget(widget2);

        column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    }
};

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent), ui(std::make_unique<Form>()) {
    ui->setupUi(this);
    if (devicePixelRatioF() > 1.0) {
        ui->logoLabel->setStyleSheet(QString::fromLatin1(kRetinaLogoStyleSheet));
    }
    // Set while the window is still hidden: changing the flags of a visible window hides it.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        // On a 1920 x 1080 screen at the origin the 960 x 540 window lands at (480, 270). Without
        // a primary screen the position is left to the system.
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
    setMessage(QStringLiteral("Loading"));
    ui->progressBar->setValue(0);
}

SplashScreen::~SplashScreen() = default;

// The key is looked up in the dictionary, while the detail is shown as given. The translated text
// also ends the window title, after the application's name and version. A call replaces both
// lines, so an earlier detail does not linger.
void SplashScreen::setMessage(const QString& key, const QString& detail) {
    const QString text = QtUI::Dictionary::translate(key);
    setWindowTitle(QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion() +
                   QStringLiteral(" - ") + text);
    ui->messageLabel->setText(text);
    ui->detailLabel->setText(detail);
}

// The smallest rectangle, in screen coordinates, around the logo, the bar and both texts. It
// starts as a null rectangle, which adds nothing to the union.
QRect SplashScreen::occupiedArea() const {
    QRect area;
    for (const QWidget* part : std::initializer_list<const QWidget*>{ui->logoLabel, ui->progressBar, ui->detailLabel,
                                                                     ui->messageLabel}) {
        area |= QRect(part->mapToGlobal(QPoint(0, 0)), part->size());
    }
    return area;
}

// A negative fraction means that the progress is unknown: with minimum and maximum both 0, Qt
// shows a busy indicator instead of a share. Otherwise the fraction is expected to lie between 0
// and 1.
void SplashScreen::setProgress(double fraction) {
    QProgressBar* bar = ui->progressBar;
    if (fraction < 0) {
        if (bar->maximum() != 0) {
            bar->setMaximum(0);
        }
        return;
    }
    // The scale has to return before the value is computed, since any fraction of a maximum of 0
    // is 0. With 1000 steps, 0.256 sets the value 256.
    if (bar->maximum() == 0) {
        bar->setMaximum(1000);
    }
    bar->setValue(qRound(bar->maximum() * fraction));
}

// The total decides the unit for both sizes, so the two numbers in the text can be compared.
void SplashScreen::setSyncProgress(double fraction, std::int64_t bytesTotal, std::int64_t bytesDone) {
    // Below one mebibyte the sizes read in kilobytes: a small synchronisation never shows "0 / 0 MB".
    const bool inKilobytes = bytesTotal < kBytesPerMebibyte;
    const std::int64_t unit = inKilobytes ? 1024 : kBytesPerMebibyte;
    // Rounds to the nearest whole unit by adding half a unit before the division: 5767168 bytes
    // (5.5 units of 1048576) read as 6, and 700 bytes in units of 1024 read as 1. A negative count
    // is treated as 0.
    const auto whole = [unit](std::int64_t bytes) { return QString::number((std::max<std::int64_t>(bytes, 0) + unit / 2) / unit); };
    // The order matters to the dictionary text that receives them: percentage, size done, total
    // size.
    const QStringList arguments = {QString::number(qRound(fraction * 100)), whole(bytesDone), whole(bytesTotal)};
    setProgress(fraction);
    QString text = QtUI::Dictionary::translate(
        inKilobytes ? QStringLiteral("SyncronizingLoadingStringKB") : QStringLiteral("SyncronizingLoadingString"),
        arguments);
    // A doubled percent sign in the finished text becomes a single one, so "45%%" is shown as
    // "45%".
    text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    setMessage(text);
}
