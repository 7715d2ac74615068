// The shell as the user first sees it, in the shipped dictionaries of the system language: the
// splash screen, the main window on each tab and a message box are shot on a real X server and
// checked for pictures missing from the resources, dictionary keys shown raw, focus rectangles
// and characters that no installed font draws (empty boxes).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionFocusRect>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

#include <ui/ApplicationSetup.h>
#include <ui/Dictionary.h>
#include <ui/MainWindow.h>
#include <ui/MessageBox.h>
#include <ui/SplashScreen.h>
#include <ui/testing/ModalWatcher.h>
#include <ui/testing/QtPrinters.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/WindowCapture.h>

namespace {

// Pictures that the shell names but that are left out on purpose: the duel panel shows nothing
// where no arrow belongs.
const QStringList kAbsentPictures = {QStringLiteral(":/duel_arrow_blank.png"),
                                     QStringLiteral(":/retina_duel_arrow_blank.png")};

// Texts that are keys too: "YourDevice" reads "Your Device", which is also the key of the device
// name that the service writes.
const QStringList kKeysShownAsTexts = {QStringLiteral("Your Device")};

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
        }
        if (!text.trimmed().isEmpty()) {
            texts.emplace_back(widget, text);
        }
    }
    return texts;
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

    // Shoots the window and checks what it shows.
    void review(QWidget* root, const QString& screen) {
        SCOPED_TRACE(screen.toStdString());
        const QImage shot = ui_testing::captureWindow(root, shotName(screen));
        ASSERT_FALSE(shot.isNull()) << "never showed";
        EXPECT_EQ(missingPictures(root), QStringList());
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
};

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
    SplashScreen splash;
    splash.setMessage(QStringLiteral("Loading"));
    splash.setProgress(0.4);
    splash.show();
    review(&splash, QStringLiteral("splash"));
}

TEST_F(ShellReviewTest, MainWindowOnEveryTab) {
    ui_testing::ScriptedBenchmarkService service;
    service.config[12] = "/nonexistent/synchronized";
    QtUI::MainWindow window;
    window.setBenchmarkService(&service);
    window.resize(1280, 768);
    window.show();
    for (const char* tab : {"home", "results", "compare", "info", "settings"}) {
        auto* button = window.findChild<QPushButton*>(QString::fromLatin1(tab) + QStringLiteral("Button"));
        ASSERT_NE(button, nullptr);
        button->click();
        QTest::qWait(50);
        review(&window, QString::fromLatin1(tab));
        // A focused tab looks the same as an unfocused one.
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(button->grab().toImage(), unfocused) << tab << " draws a focus mark";
        button->clearFocus();
    }
}

TEST_F(ShellReviewTest, MessageBox) {
    bool reviewed = false;
    ui_testing::onNextModal([&](QWidget* box) {
        review(box, QStringLiteral("message_box"));
        reviewed = true;
        box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
    });
    showMessageBox(QStringLiteral("NetworkErrorTitle"), QStringLiteral("NetworkErrorBody"), QStringLiteral("OK"),
                   QStringLiteral("Cancel"), QMessageBox::Warning);
    EXPECT_TRUE(reviewed);
}

} // namespace
