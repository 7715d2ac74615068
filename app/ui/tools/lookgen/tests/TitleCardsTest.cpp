// The title cards cover every test id and every result title of the test lists, and their names
// fit the card.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <lookgen/TitleCards.h>

namespace {

TEST(TitleCards, EveryTestIdAndResultTitleWithItsName) {
    QTemporaryDir folder;
    const QString list = QDir(folder.path()).filePath(QStringLiteral("testlist.json"));
    const QString names = QDir(folder.path()).filePath(QStringLiteral("strings_en.xml"));
    QFile listFile(list);
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
    listFile.write(R"({"version": 1, "tests": [
        {"test_name": "gl_a", "variant_postfixes": ["", "_off"], "minimum_api": [{"type": "GL"}],
         "results": [{"result_postfix": ""}]},
        {"test_name": "dx_b", "variant_postfixes": [""], "minimum_api": [{"type": "DX"}],
         "results": [{"result_postfix": "_performance"}, {"result_postfix": "_lifetime"}]},
        {"test_name": "gl_a", "variant_postfixes": [""], "minimum_api": [{"type": "GL"}], "results": []}]})");
    listFile.close();
    QFile namesFile(names);
    ASSERT_TRUE(namesFile.open(QIODevice::WriteOnly));
    namesFile.write(R"(<resources><string name="gl_a">Scene A</string><string name="dx_b_lifetime">B life</string></resources>)");
    namesFile.close();

    const QList<lookgen::CardTest> tests = lookgen::cardTests({list, QStringLiteral("/nonexistent.json")}, names);
    struct Expected { const char* id; const char* name; const char* api; bool isOffscreen; bool isResultTitle; };
    const Expected expected[] = {
        {"gl_a", "Scene A", "GL", false, false},
        {"gl_a_off", "gl_a_off", "GL", true, false},
        {"dx_b", "dx_b", "DX", false, false},
        {"dx_b_performance", "dx_b_performance", "DX", false, true},
        {"dx_b_lifetime", "B life", "DX", false, true},
    };
    ASSERT_EQ(tests.size(), int(std::size(expected)));
    for (int i = 0; i < tests.size(); ++i) {
        EXPECT_EQ(tests[i].id.toStdString(), expected[i].id);
        EXPECT_EQ(tests[i].name.toStdString(), expected[i].name) << expected[i].id;
        EXPECT_EQ(tests[i].api.toStdString(), expected[i].api) << expected[i].id;
        EXPECT_EQ(tests[i].isOffscreen, expected[i].isOffscreen) << expected[i].id;
        EXPECT_EQ(tests[i].isResultTitle, expected[i].isResultTitle) << expected[i].id;
    }
}

// Text needs an application for its fonts; the off-screen platform needs no display.
void ensureFontApplication() {
    static int argc = 3;
    static char name[] = "lookgen_tests";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        static QGuiApplication application(argc, argv);
    }
}

struct TextRows {
    int first = -1;
    int last = -1;
    int left = -1;
    int right = -1;
};

// The bright pixels of the card's band (its lower three tenths), where only the name is white.
TextRows nameExtent(const QImage& card) {
    TextRows rows;
    for (int y = card.height() * 7 / 10; y < card.height(); ++y) {
        for (int x = 0; x < card.width(); ++x) {
            const QColor c = card.pixelColor(x, y);
            if (c.red() > 160 && c.green() > 160 && c.blue() > 160) {
                rows.first = rows.first < 0 ? y : rows.first;
                rows.last = y;
                rows.left = rows.left < 0 ? x : qMin(rows.left, x);
                rows.right = qMax(rows.right, x);
            }
        }
    }
    return rows;
}

// The loading screen's panel covers the band's top, and the name used to run off the card's
// bottom when it wrapped to two lines.
TEST(TitleCards, NamesOfAnyLengthStayInTheVisiblePartOfTheBand) {
    ensureFontApplication();
    QTemporaryDir folder;
    const QList<lookgen::CardTest> tests = {
        {QStringLiteral("short"), QStringLiteral("Scene"), QStringLiteral("GL"), false, false},
        {QStringLiteral("two_lines"), QStringLiteral("OpenGL Scene 5 Normal Offscreen"), QStringLiteral("VULKAN"), true,
         false},
        {QStringLiteral("many_lines"),
         QStringLiteral("Direct3D 12 Velmora 3.1 (2560 x 1440) Offscreen with a name long enough for many lines"),
         QStringLiteral("DX12"), true, false},
    };
    ASSERT_TRUE(lookgen::writeTitleCards(tests, folder.path()));
    for (const lookgen::CardTest& test : tests) {
        for (const char* suffix : {"_loading.png", "_full.png"}) {
            const QImage card(QDir(folder.path()).filePath(test.id + QLatin1String(suffix)));
            ASSERT_FALSE(card.isNull()) << test.id.toStdString() << suffix;
            const double unit = card.height() / 10.0;
            const TextRows name = nameExtent(card);
            SCOPED_TRACE(test.id.toStdString() + suffix);
            ASSERT_GE(name.first, 0) << "no name drawn";
            EXPECT_GE(name.first, int(7.6 * unit) - 1);
            EXPECT_LE(name.last, int(9.7 * unit) + 1);
            EXPECT_GE(name.left, int(unit) - 1);
            EXPECT_LE(name.right, card.width() - int(unit) + 1);
        }
    }
}

} // namespace
