// The shell as the user first sees it, in the shipped dictionaries of the system language: the
// splash screen, the main window on each tab and a message box are shot on a real X server and
// checked for pictures missing from the resources, dictionary keys shown raw, focus rectangles
// and characters that no installed font draws (empty boxes). In another language than English
// each screen is first built in English, and a text that reads the same in both is English left
// over, unless the dictionary keeps it in English on purpose or it is a name of the fixture.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyleOptionFocusRect>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>

#include <functional>
#include <map>
#include <memory>

#include <testfw/descriptor.h>

#include <ui/ApplicationSetup.h>
#include <ui/BenchmarkPage.h>
#include <ui/ChartWidget.h>
#include <ui/CursorListModel.h>
#include <ui/Dictionary.h>
#include <ui/LoadingScreen.h>
#include <ui/MainWindow.h>
#include <ui/MessageBox.h>
#include <ui/ResultDetailPage.h>
#include <ui/testing/ChartRows.h>
#include <ui/SplashScreen.h>
#include <ui/testing/ModalWatcher.h>
#include <ui/testing/QtPrinters.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/WindowCapture.h>
#include <ui/InfoDetailWidget.h>
#include <ui/InfoWidget.h>
#include <ui/ItemScrollWidget.h>
#include <ui/PushButton.h>

namespace {

// Pictures that the shell names but that are left out on purpose: the duel panel shows nothing
// where no arrow belongs.
const QStringList kAbsentPictures = {QStringLiteral(":/duel_arrow_blank.png"),
                                     QStringLiteral(":/retina_duel_arrow_blank.png")};

// Texts that are keys too: "YourDevice" reads "Your Device", which is also the key of the device
// name that the service writes.
const QStringList kKeysShownAsTexts = {QStringLiteral("Your Device")};

// Names in the fixtures that read the same in every language: renderer, device and product names.
const QStringList kFixtureNames = {QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), QStringLiteral("Vantrel"),
                                   QStringLiteral("0x0 - llvmpipe (LLVM 15.0.6, 256 bits)"),
                                   QStringLiteral("gl_5_normal_desc"), QStringLiteral("Vulkan 1.3.230"),
                                   QStringLiteral("Mesa (0x10005)"), QStringLiteral("llvmpipe")};

QString shotName(const QString& screen) {
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    return QStringLiteral("review_%1_%2_x%3.png").arg(screen, QLocale::system().name(), scale);
}

QString plainText(const QString& text) {
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The texts that the widgets under `root` show, each with its widget.
std::vector<std::pair<QWidget*, QString>> shownTexts(QWidget* root) {
    std::vector<std::pair<QWidget*, QString>> texts;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget != root && !widget->isVisibleTo(root)) {
            continue;
        }
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = plainText(label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        } else if (auto* chart = qobject_cast<ChartWidget*>(widget)) {
            const ChartPainter& painter = chart->chartPainter();
            QStringList names{painter.xLabelText(), painter.yLabelText()};
            for (const ChartSeries& series : painter.seriesList()) {
                names << series.name;
            }
            text = names.join(QLatin1Char('\n'));
        }
        if (!text.trimmed().isEmpty()) {
            texts.emplace_back(widget, text);
        }
    }
    return texts;
}

// Where the widget sits under `root`: each level's class, name and place among its siblings, so that
// the same screen built twice gives its widgets the same paths.
QString widgetPath(const QWidget* widget, const QWidget* root) {
    QStringList levels;
    for (const QObject* level = widget; level && level != root; level = level->parent()) {
        const int place = level->parent() ? level->parent()->children().indexOf(const_cast<QObject*>(level)) : 0;
        levels.prepend(QStringLiteral("%1#%2[%3]").arg(QString::fromLatin1(level->metaObject()->className()),
                                                       level->objectName()).arg(place));
    }
    return levels.join(QLatin1Char('/'));
}

// The texts that the shipped file of `language` marks as meant to read as in English.
QSet<QString> textsKeptInEnglish(const QString& language) {
    QFile file(QStringLiteral(":/localization/strings_%1.xml").arg(language));
    QSet<QString> kept;
    if (!file.open(QIODevice::ReadOnly)) {
        return kept;
    }
    QDomDocument document;
    document.setContent(&file);
    for (QDomElement entry = document.documentElement().firstChildElement(); !entry.isNull();
         entry = entry.nextSiblingElement()) {
        if (entry.attribute(QStringLiteral("translatable")) == QLatin1String("false")) {
            kept << entry.text();
        }
    }
    return kept;
}

// An interface's own name of an attribute or extension, which no dictionary translates: dotted or
// underscored ("limits.maxViewports", "VK_KHR_surface (ver. 25)" as the collector lists
// extensions) or camel case ("driverVersion").
bool isInterfaceName(const QString& text) {
    static const QRegularExpression name(QStringLiteral(
        "^([A-Za-z][A-Za-z0-9]*([._][A-Za-z0-9]+)+|[a-z]+[A-Z][A-Za-z0-9]*)( \\(ver\\. \\d+\\))?$"));
    return name.match(text).hasMatch();
}

// Every text of the shipped file of the dictionary's language and of the English one.
QSet<QString> dictionaryTexts() {
    QSet<QString> texts;
    for (const QString& language : {QtUI::Dictionary::instance().language(), QStringLiteral("en")}) {
        QFile file(QStringLiteral(":/localization/strings_%1.xml").arg(language));
        QDomDocument document;
        if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) {
            continue;
        }
        for (QDomElement entry = document.documentElement().firstChildElement(); !entry.isNull();
             entry = entry.nextSiblingElement()) {
            texts << entry.text();
        }
    }
    return texts;
}

// Whether a shown text that reads as in English may: numbers and units only, a kept text, a
// fixture's name or an interface's name, line by line and on each side of a "Label: value". The
// marks where a line may break (zero-width spaces) do not count.
bool mayReadAsEnglish(const QString& text, const QSet<QString>& kept) {
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    static const QRegularExpression unit(QStringLiteral("\\b(ms|s|MHz|KiB|MiB|GiB|TiB|B|dpi|mAh|fps|FPS|x)\\b"));
    static const QRegularExpression parts(QStringLiteral("\\n|: |:$"));
    for (const QString& part : QString(text).remove(QChar(0x200b)).split(parts)) {
        const QString trimmed = part.trimmed();
        if (QString(trimmed).remove(unit).contains(letter) && !kept.contains(trimmed) &&
            !kFixtureNames.contains(trimmed) && !isInterfaceName(trimmed)) {
            return false;
        }
    }
    return true;
}

// Every ":/" picture that a style sheet under `root` names but the resources lack.
QStringList missingPictures(QWidget* root) {
    static const QRegularExpression url(QStringLiteral("url\\(\\s*\"?(:/[^)\" ]+)\"?\\s*\\)"));
    QStringList sheets{qApp->styleSheet()};
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        sheets << widget->styleSheet();
    }
    QStringList missing;
    for (const QString& sheet : sheets) {
        for (auto match = url.globalMatch(sheet); match.hasNext();) {
            const QString name = match.next().captured(1);
            if (!QFile::exists(name) && !kAbsentPictures.contains(name) && !missing.contains(name)) {
                missing << name;
            }
        }
    }
    return missing;
}

// The characters of the text that the widget's font and its fallbacks have no glyph for.
QString undrawnCharacters(const QWidget* widget, const QString& text) {
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar::LineSeparator, QLatin1Char(' '));
    QTextLayout layout(line, widget->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString undrawn;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0) {
                undrawn = line;
            }
        }
    }
    return undrawn;
}

// The texts under `root` that are wider than their widgets, measured with each widget's own font as
// it is now (so the check follows whatever fonts the machine has): a label's lines against its
// contents (a word-wrapped label's lines against its height), a button's text against its width, a
// round button's lines against its circle; and a label's text that was elided to fit ("…").
QStringList overflowingTexts(QWidget* root) {
    QStringList overflowing;
    const auto report = [&overflowing](const QWidget* widget, const QString& text, int needed, int room) {
        if (needed > room) {
            overflowing << QStringLiteral("%1 \"%2\": %3 px in %4 px").arg(widget->objectName(), text).arg(needed).arg(room);
        }
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if ((widget != root && !widget->isVisibleTo(root)) || widget->width() <= 0) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QString text = plainText(label->text());
            if (text.trimmed().isEmpty()) {
                continue;
            }
            // A text fitted to its label by eliding it is cut as well; a dictionary's own "…" is not.
            if (text.contains(QChar(0x2026)) && !dictionaryTexts().contains(text)) {
                overflowing << QStringLiteral("%1 \"%2\": elided").arg(label->objectName(), text);
            }
            const QFontMetrics metrics(label->font());
            const int room = label->contentsRect().width() - 2 * label->margin() - std::max(label->indent(), 0);
            if (label->wordWrap()) {
                // Wrapped lines must fit the label's height.
                const int height = metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text).height();
                const int roomHeight = label->contentsRect().height() - 2 * label->margin();
                if (height > roomHeight) {
                    overflowing << QStringLiteral("%1 \"%2\": %3 px high in %4 px")
                                       .arg(label->objectName(), text).arg(height).arg(roomHeight);
                }
                continue;
            }
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                report(label, line, metrics.horizontalAdvance(line), room);
            }

        } else if (auto* round = qobject_cast<PushButton*>(widget)) {
            const PushButton::Caption caption = round->caption();
            const QFontMetrics metrics(caption.font);
            for (const QString& line : caption.lines) {
                report(round, line, metrics.horizontalAdvance(line), round->captionRoom());
            }
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            if (!button->text().trimmed().isEmpty()) {
                report(button, button->text(), QFontMetrics(button->font()).horizontalAdvance(button->text()),
                       button->width());
            }
        }
    }
    return overflowing;
}

class ShellReviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QtUI::setupApplication();
        QtUI::installFontSubstitutions();
        QtUI::Dictionary::instance().load(QStringLiteral(":/localization"));
        QFile file(QStringLiteral(":/localization/strings_en.xml"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        english().parseXml(QStringLiteral("en"), QString::fromUtf8(file.readAll()));
        english().setLanguage(QStringLiteral("en"));
    }
    static QtUI::Dictionary& english() {
        static QtUI::Dictionary dictionary;
        return dictionary;
    }

    void SetUp() override {
        if (!ui_testing::onXcb()) {
            GTEST_SKIP() << "needs the xcb platform";
        }
    }
    void TearDown() override { QtUI::Dictionary::instance().setLanguage(QLocale::system().name()); }

    // The system language's dictionary is the English one (as under the C locale too).
    static bool inEnglish() {
        QtUI::Dictionary::instance().setLanguage(QLocale::system().name());
        return QtUI::Dictionary::instance().language() == QLatin1String("en");
    }

    // Walks the screens; in another language than English first in English, keeping each screen's
    // texts for the comparison of the second walk.
    void walk(const std::function<void()>& screens) {
        if (!inEnglish()) {
            QtUI::Dictionary::instance().setLanguage(QStringLiteral("en"));
            recording = true;
            screens();
            recording = false;
            QtUI::Dictionary::instance().setLanguage(QLocale::system().name());
        }
        screens();
    }

    // Shoots the window and checks what it shows; with `fits` every text must fit its widget.
    void review(QWidget* root, const QString& screen, bool fits = true) {
        if (recording) {
            for (const auto& [widget, text] : shownTexts(root)) {
                englishTexts[screen][widgetPath(widget, root)] = text;
            }
            return;
        }
        SCOPED_TRACE(screen.toStdString());
        if (!inEnglish()) {
            const QSet<QString> kept = textsKeptInEnglish(QtUI::Dictionary::instance().language());
            EXPECT_FALSE(englishTexts[screen].empty()) << "never built in English";
            for (const auto& [widget, text] : shownTexts(root)) {
                const auto english = englishTexts[screen].find(widgetPath(widget, root));
                if (english != englishTexts[screen].end() && english->second == text) {
                    EXPECT_TRUE(mayReadAsEnglish(text, kept))
                        << widget->objectName().toStdString() << " shows the English text " << text.toStdString();
                }
            }
        }
        const QImage shot = ui_testing::captureWindow(root, shotName(screen));
        ASSERT_FALSE(shot.isNull()) << "never showed";
        EXPECT_EQ(missingPictures(root), QStringList());
        if (fits) {
            EXPECT_EQ(overflowingTexts(root), QStringList()) << "texts wider than their widgets";
        }
        const bool isJapanese = QLocale::system().language() == QLocale::Japanese;
        if (isJapanese) {
            EXPECT_EQ(QtUI::Dictionary::instance().language(), QStringLiteral("ja"));
        }
        for (const auto& [widget, text] : shownTexts(root)) {
            EXPECT_TRUE(kKeysShownAsTexts.contains(text) || english().lookup(text) == text)
                << widget->objectName().toStdString() << " shows the raw key " << text.toStdString();
            if (isJapanese) {
                EXPECT_EQ(undrawnCharacters(widget, text), QString()) << widget->objectName().toStdString();
            }
        }
    }

    void reviewEveryTab(ui_testing::ScriptedBenchmarkService& service);
    void reviewSelectionAndDescription(ui_testing::ScriptedBenchmarkService& service);

    bool recording = false;
    std::map<QString, std::map<QString, QString>> englishTexts;
};

// The comparison with the English screen passes names, numbers and kept texts only.
TEST_F(ShellReviewTest, EnglishCheckPassesOnlyNamesNumbersAndKeptTexts) {
    const QSet<QString> kept{QStringLiteral("Select API")};
    EXPECT_TRUE(mayReadAsEnglish(QStringLiteral("1,384 ms"), kept)) << "a unit only";
    EXPECT_TRUE(mayReadAsEnglish(QStringLiteral("12.5"), kept));
    EXPECT_TRUE(mayReadAsEnglish(QStringLiteral("Select API"), kept));
    EXPECT_TRUE(mayReadAsEnglish(QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), kept));
    EXPECT_FALSE(mayReadAsEnglish(QStringLiteral("Benchmark version"), kept));
    EXPECT_FALSE(mayReadAsEnglish(QStringLiteral("Select API\nMinimum"), kept)) << "every line counts";
    EXPECT_TRUE(mayReadAsEnglish(QStringLiteral("Select API: llvmpipe (LLVM 15.0.6, 256 bits)"), kept));
    EXPECT_FALSE(mayReadAsEnglish(QStringLiteral("Renderer: 12"), kept)) << "a label counts";
    EXPECT_TRUE(mayReadAsEnglish(QStringLiteral("limits.max\u200bViewports"), kept)) << "an interface's name";
    EXPECT_TRUE(mayReadAsEnglish(QStringLiteral("VK_KHR_surface (ver. 25)\nvendorID"), kept));
    EXPECT_FALSE(mayReadAsEnglish(QStringLiteral("Instance Extensions"), kept));
    EXPECT_FALSE(mayReadAsEnglish(QStringLiteral("Device"), kept)) << "one word is no interface's name";
    QWidget root;
    auto* first = new QLabel(&root);
    auto* second = new QLabel(&root);
    EXPECT_NE(widgetPath(first, &root), widgetPath(second, &root));
    EXPECT_TRUE(textsKeptInEnglish(QStringLiteral("ja")).contains(QStringLiteral("Select API")));
    EXPECT_FALSE(textsKeptInEnglish(QStringLiteral("ja")).contains(QStringLiteral("ユーザー")));
}

// The checks themselves see a raw key, a missing picture and a character without a glyph.
TEST_F(ShellReviewTest, ChecksFindWhatTheyLookFor) {
    QWidget root;
    auto* label = new QLabel(QStringLiteral("NetworkErrorTitle"), &root);
    label->setStyleSheet(QStringLiteral("QLabel { border-image: url(:/no_such_picture.png); }"));
    auto* absent = new QLabel(QStringLiteral("-"), &root);
    absent->setStyleSheet(QStringLiteral("QLabel { image: url(:/duel_arrow_blank.png); }"));
    ASSERT_EQ(shownTexts(&root).size(), 2u);
    EXPECT_NE(english().lookup(shownTexts(&root).front().second), QStringLiteral("NetworkErrorTitle"));
    EXPECT_EQ(missingPictures(&root), QStringList{QStringLiteral(":/no_such_picture.png")});
    EXPECT_EQ(undrawnCharacters(label, QString(QChar(0xE000))), QString(QChar(0xE000))) << "a private-use character";
    EXPECT_EQ(undrawnCharacters(label, QStringLiteral("Home")), QString());
}

// The fit check finds a label and a button too narrow for their texts, whatever the font's size.
TEST_F(ShellReviewTest, FitCheckFindsTextsWiderThanTheirWidgets) {
    QWidget root;
    root.resize(400, 100);
    auto* label = new QLabel(QStringLiteral("Schließen und weiter"), &root);
    label->setObjectName(QStringLiteral("narrowLabel"));
    auto* button = new QPushButton(QStringLiteral("Schließen"), &root);
    button->setObjectName(QStringLiteral("narrowButton"));
    for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(button)}) {
        widget->setFixedWidth(QFontMetrics(widget->font()).horizontalAdvance(QStringLiteral("Schließen")) - 2);
    }
    auto* wrapped = new QLabel(QStringLiteral("Schließen und weiter und zurück"), &root);
    wrapped->setObjectName(QStringLiteral("lowLabel"));
    wrapped->setWordWrap(true);
    wrapped->setFixedSize(QFontMetrics(wrapped->font()).horizontalAdvance(QStringLiteral("Schließen und")),
                          QFontMetrics(wrapped->font()).height() + 1);
    auto* wide = new QLabel(QStringLiteral("OK"), &root);
    wide->setFixedWidth(QFontMetrics(wide->font()).horizontalAdvance(QStringLiteral("OK")) + 20);
    const QStringList found = overflowingTexts(&root);
    ASSERT_EQ(found.size(), 3) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(found[0].startsWith(QStringLiteral("narrowLabel"))) << found[0].toStdString();
    EXPECT_TRUE(found[1].startsWith(QStringLiteral("narrowButton"))) << found[1].toStdString();
    EXPECT_TRUE(found[2].startsWith(QStringLiteral("lowLabel"))) << found[2].toStdString();
}

TEST_F(ShellReviewTest, StyleDrawsNoFocusRectangle) {
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    QStyleOptionFocusRect option;
    option.rect = QRect(2, 2, 36, 36);
    QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter);
    painter.end();
    QImage blank(40, 40, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    EXPECT_EQ(canvas, blank);
}

TEST_F(ShellReviewTest, SplashScreen) {
    walk([&] {
        SplashScreen splash;
        splash.setMessage(QtUI::Dictionary::translate(QStringLiteral("Loading")));
        splash.setProgress(0.4);
        splash.show();
        review(&splash, QStringLiteral("splash"));
    });
}

TEST_F(ShellReviewTest, MainWindowOnEveryTab) {
    using ui_testing::integer;
    using ui_testing::text;
    ui_testing::ScriptedBenchmarkService service;
    service.config[12] = "/nonexistent/synchronized";
    // The information tab with the records' own English texts and feature names.
    service.systemInfoItems = {
        {{integer(1), text("cpu"), text(":/cpu.png"), text("llvmpipe (LLVM 15.0.6, 256 bits)"),
          text("Number of cores: 8, Number of logical processors: 16"), integer(1), text("{}"), text("")}},
        {{integer(2), text("features"), text(":/features.png"), text(""), text(""), integer(0), text("{\"f\":1}"),
          text("")}},
    };
    // A stored result and a compare row, with their units as the service writes them: in English.
    service.sessions = {{{integer(-1), text("BestResults"), text("")}},
                        {{integer(5), text("2026-12-15 14:02:11"), text("llvmpipe")}}};
    ui_testing::FixtureRow<ui_testing::ResultColumns> result;
    result.cells = {integer(7),  text("gl_5_normal"), text("gl_5_normal_desc"), text("85.3 Frames"),
                    text("(4.27 Fps)"), text(""), text("gl_5_normal"), text("group_high_level"), text(""), text(""),
                    integer(1), ui_testing::real(85.3), text("Frames"), ui_testing::real(4.27), text("Fps"),
                    text("llvmpipe")};
    service.results = {result};
    service.compareResults = {{{integer(1), text("llvmpipe (LLVM 15.0.6, 256 bits)"), text(""), text("gl"),
                                text("gl_5_normal"), ui_testing::real(85.3), ui_testing::real(85.3), text("Frames"),
                                ui_testing::real(4.27), text("Fps")}}};
    service.systemInfoAttributes = {{{integer(1), text("wifi"), integer(1)}},
                                    {{integer(2), text("accelerometer"), integer(0)}},
                                    {{integer(3), text("camera (face)"), integer(1)}},
                                    {{integer(4), text("bluetooth"), integer(0)}}};
    walk([&] { reviewEveryTab(service); });
}

// The Vulkan device's attributes as the collector lists them: long interface names and lists of
// extensions among short rows. The table keeps one column line from top to bottom.
TEST_F(ShellReviewTest, VulkanDeviceDetailTable) {
    using ui_testing::integer;
    using ui_testing::text;
    ui_testing::ScriptedBenchmarkService service;
    service.config[12] = "/nonexistent/synchronized";
    service.systemInfoItems = {{{integer(1), text("Vulkan device"), text(":/3d_api.png"),
                                 text("llvmpipe (LLVM 15.0.6, 256 bits)"), text("Vulkan 1.3.230"), integer(1),
                                 text("{}"), text("")}}};
    const char* const extensions =
        "VK_KHR_device_group_creation (ver. 1)\nVK_KHR_external_semaphore_capabilities (ver. 1)\n"
        "VK_EXT_multisampled_render_to_single_sampled (ver. 1)\nVK_KHR_surface (ver. 25)";
    int id = 0;
    const auto attribute = [&id](const char* key, CursorValue value) {
        return ui_testing::FixtureRow<ui_testing::AttributeColumns>{{integer(++id), text(key), std::move(value)}};
    };
    service.systemInfoAttributes = {
        attribute("apiVersion", text("1.3.230")),
        attribute("deviceName", text("llvmpipe (LLVM 15.0.6, 256 bits)")),
        attribute("driverVersion", integer(1)),
        attribute("vendorID", integer(0x10005)),
        attribute("Instance Extensions", text(extensions)),
        attribute("features.shaderStorageImageArrayDynamicIndexing", integer(0)),
        attribute("Device Extensions", text(extensions)),
        attribute("limits.maxTessellationControlPerVertexOutputComponents", integer(128)),
        attribute("limits.maxViewports", integer(16)),
    };
    walk([&] {
        QtUI::MainWindow window;
        window.setBenchmarkService(&service);
        window.resize(1280, 768);
        window.show();
        window.findChild<QPushButton*>(QStringLiteral("infoButton"))->click();
        ui_testing::settle();
        auto* item = window.findChild<InfoWidget*>();
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible());
        QWidget* panel = item->findChild<QWidget*>(QStringLiteral("infoPanel"));
        QTest::mousePress(item, Qt::LeftButton, {}, panel->mapTo(item, panel->rect().center()));
        QTest::mouseRelease(item, Qt::LeftButton, {}, panel->mapTo(item, panel->rect().center()));
        ui_testing::settle();
        const QList<InfoDetailWidget*> rows = window.findChildren<InfoDetailWidget*>();
        ASSERT_EQ(rows.size(), static_cast<int>(service.systemInfoAttributes.size()));
        for (InfoDetailWidget* row : rows) {
            EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("verticalLine"))->x(),
                      rows.front()->findChild<QWidget*>(QStringLiteral("verticalLine"))->x())
                << row->findChild<QLabel*>(QStringLiteral("keyLabel"))->text().toStdString();
        }
        review(&window, QStringLiteral("info_vulkan"));
    });
}

// The detail page of a result of a 3 s run: one frame-time sample in its chart.
TEST_F(ShellReviewTest, ResultDetailOfAShortRun) {
    using ui_testing::integer;
    using ui_testing::littleEndianDoubles;
    using ui_testing::null;
    using ui_testing::real;
    using ui_testing::text;
    ui_testing::ScriptedBenchmarkService service;
    service.resultDetails = {{{integer(0), text("gl_5_normal"), real(94.8719), text("frames")}},
                             {{integer(1), text("Benchmark version"), text("5.0.0"), null()}},
                             {{integer(2), text("Renderer"), text("0x0 - llvmpipe (LLVM 15.0.6, 256 bits)"), null()}},
                             {{integer(3), text("Frametimes"), null(), null()}}};
    service.chart = {ui_testing::chartDomainRow(littleEndianDoubles({1.5}), "Time (s)"),
                     ui_testing::chartSeriesRow("Minimum", ui_testing::bytes(littleEndianDoubles({15.2})),
                                                "Frametimes (ms)"),
                     ui_testing::chartSeriesRow("Maximum", ui_testing::bytes(littleEndianDoubles({19.8})),
                                                "Frametimes (ms)"),
                     ui_testing::chartSeriesRow("Average", ui_testing::bytes(littleEndianDoubles({17.1})),
                                                "Frametimes (ms)")};
    walk([&] {
        CursorListModel details;
        ResultDetailPage page;
        page.setBenchmarkService(&service);
        page.setModel(&details);
        page.setResultId(1);
        page.setResultName(QStringLiteral("gl_5_normal"));
        details.setCursor(makeCursorPtr(service.getResultDetails(1)));
        page.resize(1280, 768);
        page.show();
        ui_testing::settle();
        ASSERT_NE(page.findChild<ChartWidget*>(), nullptr);
        review(&page, QStringLiteral("result_detail_short_run"));
        details.setCursor(nullptr);
    });
}

void ShellReviewTest::reviewEveryTab(ui_testing::ScriptedBenchmarkService& service) {
    QtUI::MainWindow window;
    window.setBenchmarkService(&service);
    window.resize(1280, 768);
    window.show();
    for (const char* tab : {"home", "results", "compare", "info", "settings"}) {
        auto* button = window.findChild<QPushButton*>(QString::fromLatin1(tab) + QStringLiteral("Button"));
        ASSERT_NE(button, nullptr);
        button->click();
        ui_testing::settle();
        review(&window, QString::fromLatin1(tab));
        if (QLatin1String(tab) == QLatin1String("info")) {
            // The detail panel of the processor.
            auto* item = window.findChild<InfoWidget*>();
            ASSERT_NE(item, nullptr);
            QWidget* panel = item->findChild<QWidget*>(QStringLiteral("infoPanel"));
            QTest::mousePress(item, Qt::LeftButton, {}, panel->mapTo(item, panel->rect().center()));
            QTest::mouseRelease(item, Qt::LeftButton, {}, panel->mapTo(item, panel->rect().center()));
            ui_testing::settle();
            review(&window, QStringLiteral("info_detail"));
            window.findChild<QPushButton*>(QStringLiteral("detailCloseButton"))->click();
        }
        // A focused tab looks the same as an unfocused one.
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(button->grab().toImage(), unfocused) << tab << " draws a focus mark";
        button->clearFocus();
    }
}

// The home page as a new user uses it: the test selection with its groups (an unavailable battery
// group among them), then the description panel of a test.
TEST_F(ShellReviewTest, HomeSelectionAndDescription) {
    using ui_testing::integer;
    using ui_testing::text;
    ui_testing::ScriptedBenchmarkService service;
    service.config[12] = "/nonexistent/synchronized";
    // An off-screen test is described by its on-screen test's description.
    const auto test = [](const char* id, const char* group, bool checked, bool enabled, bool runAlone) {
        const std::string name = id;
        const std::string onscreen = name.size() > 4 && name.substr(name.size() - 4) == "_off"
                                         ? name.substr(0, name.size() - 4) : name;
        return ui_testing::FixtureRow<ui_testing::TestColumns>{
            {integer(0), text(id), text(""), text(onscreen + "_desc"),
             text(enabled ? "" : "Missing_battery"), integer(enabled ? 1 : 0), integer(checked ? 1 : 0), text(group),
             text(""), text(""), integer(runAlone ? 1 : 0), text("GL")}};
    };
    // An off-screen test at a high resolution has the longest name and description.
    service.tests = {test("gl_5_normal", "group_high_level", true, true, false),
                     test("gl_fangor", "group_high_level", false, true, false),
                     test("gl_velmora311_wqhd_off", "group_high_level", false, true, false),
                     test("gl_alu2", "group_low_level", true, true, false),
                     test("gl_fangor_battery", "group_battery", false, false, true)};
    walk([&] { reviewSelectionAndDescription(service); });
}

void ShellReviewTest::reviewSelectionAndDescription(ui_testing::ScriptedBenchmarkService& service) {
    QtUI::MainWindow window;
    window.setBenchmarkService(&service);
    window.resize(1280, 768);
    window.show();
    ui_testing::settle();
    auto* select = window.findChild<QPushButton*>(QStringLiteral("apiSelectButton"));
    ASSERT_NE(select, nullptr);
    select->click();
    ui_testing::settle();
    review(&window, QStringLiteral("home_buttons"));
    window.findChild<QPushButton*>(QStringLiteral("selectButton"))->click();
    ui_testing::settle();
    review(&window, QStringLiteral("home_selection"));
    // The interface selector beside the test list narrows it: names and descriptions still fit.
    select->click();
    ui_testing::settle();
    review(&window, QStringLiteral("home_selector_and_selection"));
    select->click();
    ui_testing::settle();
    auto* list = window.findChild<ItemScrollWidget*>(QStringLiteral("testSelectScrollWidget"));
    ASSERT_NE(list, nullptr);
    // Rows: the high-level header and its two tests, ...
    emit list->descriptionClicked(list->model()->index(1, 0));
    ui_testing::settle();
    review(&window, QStringLiteral("home_description"));
}

// The benchmark page while a test loads: the loading screen in front with the test's name, the
// description of an off-screen test and the loading line. No graphics context is made for it.
TEST_F(ShellReviewTest, BenchmarkPageWhileATestLoads) {
    ui_testing::ScriptedBenchmarkService service;
    walk([&] {
        QtUI::BenchmarkPage page;
        page.setBenchmarkService(&service);
        page.resize(1280, 768);
        tfw::Graphics graphics;
        graphics.versions.push_back(tfw::ApiDefinition(tfw::ApiDefinition::METAL, 1, 0));
        for (const char* test : {"gl_5_high_off", "gl_5_normal"}) {
            page.startTest(test, "/nonexistent.png", graphics, QThread::currentThread());
            page.show();
            ui_testing::settle();
            ASSERT_NE(page.findChild<LoadingScreen*>(), nullptr);
            EXPECT_TRUE(page.findChild<LoadingScreen*>()->isVisible()) << test;
            review(&page, QStringLiteral("benchmark_%1").arg(QString::fromLatin1(test)));
        }
    });
}

// The download question over the splash screen, as a new user first sees it: the box leaves the
// logo, the bar and the status line free.
TEST_F(ShellReviewTest, QuestionOverTheSplashScreen) {
    walk([&] {
        SplashScreen splash;
        splash.setMessage(QtUI::Dictionary::translate(QStringLiteral("SyncQuestionStatus")).replace(
            QStringLiteral("%s"), QStringLiteral("1.2 GB")));
        splash.setProgress(0);
        splash.show();
        ui_testing::settle();
        bool reviewed = false;
        ui_testing::onNextModal([&](QWidget* box) {
            ui_testing::settle();
            const QRect frame = box->frameGeometry();
            EXPECT_FALSE(frame.intersects(splash.occupiedArea()))
                << "the box's top " << frame.top() << " and bottom " << frame.bottom() << " against the splash's "
                << splash.occupiedArea().top() << " to " << splash.occupiedArea().bottom();
            review(box, QStringLiteral("sync_question"));
            reviewed = true;
            box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
        });
        // As the main window asks it: the size filled in.
        QString body = QtUI::Dictionary::translate(QStringLiteral("SyncLotDialogBody"));
        body.replace(QRegularExpression(QStringLiteral("%s|%1")), QStringLiteral("1.2 GB"));
        showMessageBox(QStringLiteral("SyncLotDialogTitle"), body, QStringLiteral("OK"), QStringLiteral("Cancel"),
                       QMessageBox::NoIcon);
        EXPECT_TRUE(reviewed);
    });
}

TEST_F(ShellReviewTest, MessageBox) {
    walk([&] {
        bool reviewed = false;
        ui_testing::onNextModal([&](QWidget* box) {
            review(box, QStringLiteral("message_box"));
            reviewed = true;
            box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
        });
        showMessageBox(QStringLiteral("NetworkErrorTitle"), QStringLiteral("NetworkErrorBody"), QStringLiteral("OK"),
                       QStringLiteral("Cancel"), QMessageBox::Warning);
        EXPECT_TRUE(reviewed);
    });
}

} // namespace
