// The title cards cover every test id and every result title of the test lists.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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

} // namespace
