/*
 * Shows one benchmark result: a title bar, the result's name, lines of text and charts. setupUi
 * builds the fixed parts once, and update() rebuilds the rest from the model each time the model
 * is reset or its data changes. A row with a major value becomes a text line, and a row without
 * one becomes a chart requested from the service. The setters for the service and the result id
 * just store their values, so call them before the model signals a change.
 */
#include "ui/ResultDetailPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <service/BenchmarkService.h>

#include "FormParts.h"
#include "ui/ChartWidget.h"
#include "ui/CursorListModel.h"
#include "ui/Dictionary.h"

using form_parts::boxLayout;
using form_parts::named;

namespace {

// The text of diagramHiddenButton has the colour of its background, so the button takes up room in
// the bar without being seen.
const char* const kStyleSheet =
    "QWidget#diagramTopBar { border: solid #28475c; border-width: 0 0 0 1px; background-color: #2a5674; }\n"
    "QLabel#titleLabel { background-color: #2a5674; color: #fff; font-weight: bold; font-size: 16px; }\n"
    "QPushButton#closeButton,#diagramHiddenButton { background-color: #2a5674; border: none; min-width: 70px; "
    "max-width: 70px; color: #fff; font-weight: normal; font-size: 16px; }\n"
    "QPushButton#closeButton:hover { background-color: #2d5c7c; }\n"
    "QPushButton#closeButton:pressed { background-color: #27516d; }\n"
    "QPushButton#diagramHiddenButton { color: #2a5674; }\n";

// The text given here is replaced for closeButton when localize() runs. The expanding vertical
// policy lets the button fill the height of the bar.
QPushButton* barButton(QWidget* parent, const char* name) {
    auto* button = named(new QPushButton(QStringLiteral("Close"), parent), name);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    return button;
}

QSpacerItem* expandingSpacer() {
    // The layout that receives the spacer through addItem becomes its owner.
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Takes the layout's entries from `first` on out of it and deletes them with their widgets.
void removeEntries(QLayout* layout, int first) {
    while (layout->count() > first) {
        // Taking an entry moves the later ones down, so the index stays at `first`: with four
        // entries and `first` 1, three passes leave one. takeAt does not delete the widget, which
        // would otherwise stay visible on the page. The widget must be fetched before its item is
        // deleted.
        QLayoutItem* item = layout->takeAt(first);
        delete item->widget();
        delete item;
    }
}

} // namespace

// The pointers here do not own anything: the widgets and layouts belong to the page through Qt's
// parent chain and are deleted with it.
struct ResultDetailPage::Form {
    QWidget* diagramTopBar = nullptr;
    QPushButton* diagramHiddenButton = nullptr;
    QLabel* titleLabel = nullptr;
    QPushButton* closeButton = nullptr;
    QVBoxLayout* detailsLayout = nullptr;
    QLabel* resultNameLabel = nullptr;
    QVBoxLayout* chartLayout = nullptr;

    void setupUi(QWidget* page) {
        page->setObjectName(QStringLiteral("ResultDetailPage"));
        page->setWindowModality(Qt::NonModal);
        page->resize(640, 480);
        page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QPalette palette = page->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Base, QColor(255, 255, 255));
            palette.setColor(group, QPalette::Window, QColor(255, 255, 255));
        }
        page->setPalette(palette);
        // A child widget does not normally paint its own background; this makes it fill itself
        // with the white Window colour set above.
        page->setAutoFillBackground(true);
        page->setStyleSheet(QString::fromLatin1(kStyleSheet));

        auto* column = new QVBoxLayout(page);
        column->setObjectName(QStringLiteral("verticalLayout_4"));
        column->setContentsMargins(0, 0, 0, 0);
        diagramTopBar = named(new QWidget(page), "diagramTopBar");
        diagramTopBar->setFixedHeight(44);
        auto* bar = boxLayout(new QHBoxLayout(diagramTopBar), "horizontalLayout_7", 0, 1, 0, 0, 0);
        // Balances closeButton on the other side. With equal widths at both ends and equal spacers
        // between, the title sits in the middle of the bar.
        diagramHiddenButton = barButton(diagramTopBar, "diagramHiddenButton");
        titleLabel = named(new QLabel(QStringLiteral("Result"), diagramTopBar), "titleLabel");
        closeButton = barButton(diagramTopBar, "closeButton");
        bar->addWidget(diagramHiddenButton);
        bar->addItem(expandingSpacer());
        bar->addWidget(titleLabel);
        bar->addItem(expandingSpacer());
        bar->addWidget(closeButton);
        column->addWidget(diagramTopBar);

        detailsLayout = new QVBoxLayout();
        detailsLayout->setObjectName(QStringLiteral("detailsLayout"));
        detailsLayout->setContentsMargins(50, 9, 9, 9);
        resultNameLabel = named(new QLabel(QStringLiteral("Title"), page), "resultNameLabel");
        resultNameLabel->setMinimumHeight(60);
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPointSize(30);
        resultNameLabel->setFont(font);
        QPalette namePalette = resultNameLabel->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            namePalette.setColor(group, QPalette::WindowText, QColor(70, 153, 184));
        }
        namePalette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
        resultNameLabel->setPalette(namePalette);
        // The name must remain the first entry of detailsLayout, because update() keeps entry 0
        // and removes everything after it.
        detailsLayout->addWidget(resultNameLabel);
        column->addLayout(detailsLayout);

        chartLayout = new QVBoxLayout();
        chartLayout->setObjectName(QStringLiteral("chartLayout"));
        chartLayout->setContentsMargins(9, 9, 9, 9);
        column->addLayout(chartLayout);
    }
};

ResultDetailPage::ResultDetailPage(QWidget* parent) : QWidget(parent), ui(std::make_unique<Form>()) {
    ui->setupUi(this);
    connect(ui->closeButton, &QPushButton::clicked, this, &ResultDetailPage::closeClicked);
    // Needs the widgets made by setupUi, since it writes straight into them.
    localize();
}

// Defined here, where Form is complete, because unique_ptr needs the full type to delete it.
ResultDetailPage::~ResultDetailPage() = default;

void ResultDetailPage::setBenchmarkService(BenchmarkService* newService) {
    service = newService;
}

// Expects a model that is not null. Nothing is drawn yet: the page fills at the next modelReset or
// dataChanged.
void ResultDetailPage::setModel(CursorListModel* newModel) {
    model = newModel;
    connect(model, &QAbstractItemModel::modelReset, this, &ResultDetailPage::update);
    connect(model, &QAbstractItemModel::dataChanged, this, &ResultDetailPage::update);
}

void ResultDetailPage::setResultId(std::int64_t id) {
    resultId = id;
}

// The key is translated once and not kept. localize() leaves this label alone, so after a change
// of language the name has to be set again.
void ResultDetailPage::setResultName(const QString& key) {
    ui->resultNameLabel->setText(QtUI::Dictionary::translate(key));
}

void ResultDetailPage::localize() {
    ui->titleLabel->setText(QtUI::Dictionary::translate(QStringLiteral("TabResults")));
    ui->closeButton->setText(QtUI::Dictionary::translate(QStringLiteral("Close")));
    form_parts::fitCloseButtonAndTwin(ui->closeButton, ui->diagramHiddenButton);
}

// Hides QWidget::update(): a call on this class rebuilds the lines and charts instead of just
// asking for a repaint.
void ResultDetailPage::update() {
    // Clearing comes before the model check, so a page without a model shows no old rows. Entry 0,
    // the name label, stays, while the chart column is emptied completely.
    removeEntries(ui->detailsLayout, 1);
    removeEntries(ui->chartLayout, 0);
    if (!model) {
        return;
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        const QVariant major = model->data(index, MajorRole);
        // An invalid major value is what marks a chart row. Without a service such rows are
        // skipped and the text lines still appear.
        if (major.isValid()) {
            // A score reads as in the results list: six significant digits (94.8719, 1234.57).
            const QString value = major.userType() == QMetaType::Double ? QString::number(major.toDouble(), 'g', 6)
                                                                         : major.toString();
            // One arg() call with three strings fills all the places in a single pass, so a "%1"
            // inside a translated text is not replaced again. The colour #4699B8 equals the 70,
            // 153, 184 of the name label.
            auto* line = new QLabel(QStringLiteral("%1: <FONT color=\"#4699B8\">%2 %3</FONT>")
                                        .arg(QtUI::Dictionary::translate(model->data(index, Qt::DisplayRole).toString()),
                                             value, QtUI::Dictionary::translate(model->data(index, MinorRole).toString())),
                                    this);
            ui->detailsLayout->addWidget(line);
        } else if (service) {
            auto* chart = new ChartWidget(this);
            chart->setCursor(makeCursorPtr(service->getChart(resultId, model->data(index, IdRole).toLongLong())));
            ui->chartLayout->addWidget(chart);
        }
    }
}
