// The fonts the shell asks for resolve to installed families: "MS Sans Serif" is drawn in
// "DejaVu Sans", and Japanese and Chinese texts find glyphs.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>

#include <ui/ApplicationSetup.h>

namespace {

TEST(Fonts, ResultNameFontIsDrawnInDejaVuSans) {
    QtUI::installFontSubstitutions();
    // Qt keeps substitution names in lower case.
    EXPECT_EQ(QFont::substitute(QStringLiteral("MS Sans Serif")), QStringLiteral("dejavu sans"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("MS Sans Serif"), 30)).family(), QStringLiteral("DejaVu Sans"));
    // Installing twice keeps a single substitute.
    QtUI::installFontSubstitutions();
    EXPECT_EQ(QFont::substitutes(QStringLiteral("MS Sans Serif")), QStringList{QStringLiteral("dejavu sans")});
}

TEST(Fonts, WindowFontAndCjkGlyphsAreInstalled) {
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Roboto"))).family(), QStringLiteral("Roboto"))
        << "scripts/setup installs fonts-roboto";
    // Fontconfig picks the family for the text's script; every character must have a glyph there.
    struct Case { const char* family; const char* text; };
    const Case cases[] = {{"Noto Sans CJK JP", "ホーム設定"}, {"Noto Sans CJK SC", "首页设置"},
                          {"Noto Sans CJK TC", "首頁設定"}, {"Roboto", "Настройки Schließen"}};
    for (const Case& sample : cases) {
        const QFontMetrics metrics{QFont(QString::fromLatin1(sample.family))};
        for (const QChar character : QString::fromUtf8(sample.text)) {
            EXPECT_TRUE(metrics.inFont(character)) << sample.family << " lacks " << QString(character).toStdString();
        }
    }
}

} // namespace
