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

// The bright pixels of the card in rows [top, bottom) from column left on: on the card's colours
// only its texts and marks are white.
TextRows brightExtent(const QImage& card, int top, int bottom, int left) {
    TextRows rows;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < card.width(); ++x) {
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

// The loading screen's panel covers the band's top, and a name that wraps to two lines must stay
// above the card's bottom.
TEST(TitleCards, NamesOfAnyLengthStayInTheVisiblePartOfTheBand) {
    ensureFontApplication();
    QTemporaryDir folder;
    const QList<lookgen::CardTest> tests = {
        {QStringLiteral("short"), QStringLiteral("Scene"), QStringLiteral("GL"), false, false},
        {QStringLiteral("two_lines"), QStringLiteral("OpenGL Scene 5 Normal Offscreen"), QStringLiteral("VULKAN"), false,
         false},
        {QStringLiteral("many_lines"),
         QStringLiteral("Direct3D 12 Velmora 3.1 (2560 x 1440) Offscreen with a name long enough for many lines"),
         QStringLiteral("DX12"), false, false},
    };
    ASSERT_TRUE(lookgen::writeTitleCards(tests, folder.path()));
    for (const lookgen::CardTest& test : tests) {
        for (const char* suffix : {"_loading.png", "_full.png"}) {
            const QImage card(QDir(folder.path()).filePath(test.id + QLatin1String(suffix)));
            ASSERT_FALSE(card.isNull()) << test.id.toStdString() << suffix;
            const double unit = card.height() / 10.0;
            const TextRows name = brightExtent(card, card.height() * 7 / 10, card.height(), 0);
            SCOPED_TRACE(test.id.toStdString() + suffix);
            ASSERT_GE(name.first, 0) << "no name drawn";
            EXPECT_GE(name.first, int(7.6 * unit) - 1);
            EXPECT_LE(name.last, int(9.7 * unit) + 1);
            EXPECT_GE(name.left, int(unit) - 1);
            EXPECT_LE(name.right, card.width() - int(unit) + 1);
        }
    }
}

// The service names the loading picture by the test's name, so the on-screen test's picture is
// also shown for the off-screen one: it must not say which.
TEST(TitleCards, TheLoadingPictureServesBothScreenModes) {
    ensureFontApplication();
    QTemporaryDir folder;
    const QList<lookgen::CardTest> tests = {
        {QStringLiteral("vk_a"), QStringLiteral("Scene A"), QStringLiteral("VULKAN"), false, false},
        {QStringLiteral("vk_a_off"), QStringLiteral("Scene A Offscreen"), QStringLiteral("VULKAN"), true, false},
    };
    ASSERT_TRUE(lookgen::writeTitleCards(tests, folder.path()));
    const QDir root(folder.path());
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("vk_a_off_loading.png"))));
    const QImage loading(root.filePath(QStringLiteral("vk_a_loading.png")));
    ASSERT_FALSE(loading.isNull());
    // The screen mark stood in the right half of the top rows; the API's name is on the left.
    const int unit = loading.height() / 10;
    EXPECT_LT(brightExtent(loading, 0, 7 * unit, loading.width() / 2).first, 0);
    EXPECT_GE(brightExtent(loading, 0, 3 * unit, 0).first, 0) << "the API's name is drawn";
    // The detail pictures keep their marks.
    for (const char* name : {"vk_a_full.png", "vk_a_off_full.png"}) {
        const QImage full(root.filePath(QString::fromLatin1(name)));
        EXPECT_GE(brightExtent(full, 0, 7 * full.height() / 10, full.width() / 2).first, 0) << name;
    }
}

} // namespace
