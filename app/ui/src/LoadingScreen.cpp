#include "ui/LoadingScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "FormParts.h"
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

const QString kOffscreenSuffix = QStringLiteral("_off");
constexpr int kDescriptionPixelSize = 26;
constexpr int kSmallestDescriptionPixelSize = 10;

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

// A quoted url() so that a folder name with brackets or quotes stays one path.
QString pictureRule(const QString& picturePath) {
    QString quoted = picturePath;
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
        column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Minimum));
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
        descriptionLabel = namedLabel(
            "descriptionLabel",
            QStringLiteral("This test will display a mosaic render of the Velmora scene while computing 1080p "
                           "frames offscreen."),
            textPanel);
        descriptionLabel->setWordWrap(true);
        textRow->addWidget(descriptionLabel);
        auto* verticalLine = namedLabel("verticalLine", QString(), textPanel);
        verticalLine->setFixedWidth(1);
        textRow->addWidget(verticalLine);
        auto* rightPanel = new QWidget(textPanel);
        rightPanel->setObjectName(QStringLiteral("rightPanel"));
        textRow->addWidget(rightPanel);
        textRow->setStretch(0, 1);
        textRow->setStretch(2, 2);

        auto* rightColumn = bareLayout(new QVBoxLayout(rightPanel), "verticalLayout_5");
        auto* loadingRow = new QHBoxLayout();
        loadingRow->setObjectName(QStringLiteral("horizontalLayout"));
        loadingRow->setSpacing(6);
        loadingRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        loadingTextLabel = namedLabel("loadingTextLabel", QStringLiteral("is now loading"), rightPanel);
        loadingTextLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        loadingRow->addWidget(loadingTextLabel);
        loadingRow->setStretch(0, 1);
        rightColumn->addLayout(loadingRow);
        testNameLabel = namedLabel("testNameLabel", QStringLiteral("1080p Velmora Offscreen"), rightPanel);
        testNameLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
        rightColumn->addWidget(testNameLabel);
    }
};

LoadingScreen::LoadingScreen(QWidget* parent) : QWidget(parent), ui(std::make_unique<Form>()) {
    ui->setupUi(this);
    ui->contentWidget->setStyleSheet(QStringLiteral("QWidget#contentWidget { border-image: none; }"));
    ui->progressBar->setRange(0, 0);
    ui->testNameLabel->clear();
    ui->descriptionLabel->clear();
    ui->descriptionLabel->installEventFilter(this);
}

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::setTest(const QString& testId, const QString& picturePath) {
    ui->contentWidget->setStyleSheet(pictureRule(picturePath));
    ui->testNameLabel->setText(QtUI::Dictionary::translate(testId));
    if (testId.endsWith(kOffscreenSuffix, Qt::CaseSensitive)) {
        const QString onscreenId = testId.left(testId.size() - kOffscreenSuffix.size());
        ui->descriptionLabel->setText(
            QtUI::Dictionary::translate(QStringLiteral("TestLoading"), {QtUI::Dictionary::translate(onscreenId)}));
    } else {
        ui->descriptionLabel->clear();
    }
    ui->loadingTextLabel->setText(
        QtUI::Dictionary::translate(QStringLiteral("IsLoading"), {QCoreApplication::applicationName()}));
    fitDescription();
}

bool LoadingScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->descriptionLabel && event->type() == QEvent::Resize) {
        fitDescription();
    }
    return QWidget::eventFilter(watched, event);
}

// The description keeps its size unless its wrapped lines would be cut; then it takes the
// largest smaller size at which they fit.
void LoadingScreen::fitDescription() {
    QLabel* label = ui->descriptionLabel;
    const QRect room = label->contentsRect();
    int size = kDescriptionPixelSize;
    if (!label->text().isEmpty() && room.width() > 0) {
        QFont font = label->font();
        for (; size > kSmallestDescriptionPixelSize; --size) {
            font.setPixelSize(size);
            const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap,
                                                                 label->text());
            if (needed.height() <= room.height()) {
                break;
            }
        }
    }
    form_parts::setSheet(label, size == kDescriptionPixelSize
                                    ? QString()
                                    : QStringLiteral("QLabel#descriptionLabel { font-size: %1px; }").arg(size));
}
