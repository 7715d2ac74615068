// The compare bars and the duel rows: texts, bar lengths, arrows and clicks.

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <ui/CompareWidget.h>
#include <ui/DuelWidget.h>
#include <ui/testing/UiDictionaryFixture.h>

namespace {

class CompareRowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The expected texts below rest on these entries: "N/A" for a score that is missing or
        // zero, "Your Device" for the own row and "Cascade" for the duel's test name.
        ui_testing::loadEnglish({
            {QStringLiteral("Results_NA"), QStringLiteral("N/A")},
            {QStringLiteral("YourDevice"), QStringLiteral("Your Device")},
            {QStringLiteral("gl_cascade"), QStringLiteral("Cascade")},
        });
    }

    // Reports a missing label by its object name. It uses EXPECT because gtest's ASSERT macros
    // cannot return from a function that yields a value.
    static QLabel* label(QWidget& widget, const char* name) {
        auto* found = widget.findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static std::unique_ptr<CompareWidget> bar(double score, double maxScore, double fps = -1.0,
                                              const QString& subtitle = QStringLiteral("OpenGL")) {
        // Created without a parent, so the unique_ptr is the sole owner. The default frame rate of
        // -1 means none, and the non-null subtitle gives the row the look of another device
        // instead of the own one.
        return std::unique_ptr<CompareWidget>(CompareWidget::create(
            QStringLiteral("Device A"), subtitle, score, maxScore, fps, QStringLiteral("Frames"), QIcon(), nullptr));
    }

    // Duel rows of these (own, other) scores, one under the other in the shown window.
    static std::vector<DuelWidget*> shownDuelRows(QWidget& window, const std::vector<std::pair<double, double>>& scores) {
        // Allows 120 pixels of height for each row. The rows are children of the window, which
        // deletes them, so the returned pointers are good only as long as the window lives.
        window.resize(900, 120 * static_cast<int>(scores.size()));
        auto* column = new QVBoxLayout(&window);
        std::vector<DuelWidget*> rows;
        for (const auto& [your, other] : scores) {
            rows.push_back(DuelWidget::create(QStringLiteral("gl_cascade"), QIcon(), your, 0.0, other, 0.0,
                                              QStringLiteral("Frames"), &window));
            column->addWidget(rows.back());
        }
        window.show();
        // Sizes and style sheet fonts are settled only once the window is up, and the callers
        // measure both.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return rows;
    }

    // The colour of the bar's top pixel row at x, where no label lies over it.
    static QColor barPixel(CompareWidget& row, int x) {
        const QImage image = row.grab().toImage();
        // The grabbed image is in native pixels, so x is scaled by the ratio of the widths: at
        // ratio 2 a row of 600 gives an image of 1200, and x 299 is read at 598.
        return image.pixelColor(x * image.width() / row.width(), 1);
    }
};

// --- Compare bars ---

TEST_F(CompareRowsTest, ScoreAndFrameRateTexts) {
    struct Case {
        const char* name;
        double score;
        double fps;
        const char* scoreText;
        // The unit goes with the score: where the score reads "N/A", the unit is hidden.
        bool metricShown;
        const char* fpsText;  // null: hidden
    };
    // Scores and frame rates are rounded to one decimal, so 59.96 reads 60.0. Zero and -1 both
    // count as missing. The two values are judged apart: a zero score with 30 frames per second
    // still shows its rate.
    const Case cases[] = {
        {"one decimal", 1234.56, 59.96, "1234.6", true, "(60.0 FPS)"},
        {"rounds down", 2098.44, 60.14, "2098.4", true, "(60.1 FPS)"},
        {"zero frame rate hides", 10.0, 0.0, "10.0", true, nullptr},
        {"no frame rate hides", 10.0, -1.0, "10.0", true, nullptr},
        {"zero score", 0.0, 30.0, "N/A", false, "(30.0 FPS)"},
        {"no score", -1.0, -1.0, "N/A", false, nullptr},
    };
    for (const Case& c : cases) {
        auto row = bar(c.score, 1000.0, c.fps);
        EXPECT_EQ(label(*row, "scoreLabel")->text(), QString::fromLatin1(c.scoreText)) << c.name;
        // The row itself is never shown, so isVisible would be false for every label. isVisibleTo
        // tells whether the label would appear if the row did.
        EXPECT_EQ(label(*row, "metricLabel")->isVisibleTo(row.get()), c.metricShown) << c.name;
        EXPECT_EQ(label(*row, "fpsLabel")->isVisibleTo(row.get()), c.fpsText != nullptr) << c.name;
        if (c.fpsText) {
            EXPECT_EQ(label(*row, "fpsLabel")->text(), QString::fromLatin1(c.fpsText)) << c.name;
        }
        if (c.metricShown) {
            EXPECT_EQ(label(*row, "metricLabel")->text(), QStringLiteral("Frames")) << c.name;
        }
    }
}

TEST_F(CompareRowsTest, BarLengthIsTheShareOfTheReference) {
    struct Case {
        const char* name;
        double score;
        double maxScore;
        double ratio;
        int filledWidth;  // of 600 pixels
    };
    // The fill is the ratio times 600, rounded: 1001 of 2000 gives 0.5005 and 300.3 pixels, hence
    // 300. A score or a reference of zero or below gives an empty bar, which also avoids dividing
    // by zero.
    const Case cases[] = {
        {"equal fills", 1000.0, 1000.0, 1.0, 600},
        {"half", 500.0, 1000.0, 0.5, 300},
        {"rounds to nearest", 1001.0, 2000.0, 0.5005, 300},
        {"above the reference fills", 1500.0, 1000.0, 1.5, 600},
        {"zero score empty", 0.0, 1000.0, 0.0, 0},
        {"no score empty", -1.0, 1000.0, 0.0, 0},
        {"zero reference empty", 1000.0, 0.0, 0.0, 0},
        {"negative reference empty", 1000.0, -5.0, 0.0, 0},
    };
    const QColor barColor(QStringLiteral("#d4eafc"));
    const QColor background(QStringLiteral("#fff"));
    for (const Case& c : cases) {
        auto row = bar(c.score, c.maxScore);
        row->resize(600, 75);
        // The ratio itself is not capped: 1500 against 1000 reports 1.5, and only the painted bar
        // ends at the row's edge.
        EXPECT_DOUBLE_EQ(row->barRatio(), c.ratio) << c.name;
        if (c.filledWidth > 0) {
            // The row's last two columns are its separator line and border.
            EXPECT_EQ(barPixel(*row, std::min(c.filledWidth - 1, 596)), barColor) << c.name;
        }
        // Probes one column beyond the first empty one, which leaves a pixel of slack at the edge.
        // For a half bar x 299 must be filled and x 301 empty, while x 300 is left open.
        if (c.filledWidth < 600) {
            EXPECT_EQ(barPixel(*row, c.filledWidth + 1), background) << c.name;
        }
    }
}

TEST_F(CompareRowsTest, NewReferenceRemeasuresTheBar) {
    // A reference of zero is allowed at creation; the bar stays empty until setMaxScore brings a
    // real one.
    auto row = bar(500.0, 0.0);
    EXPECT_EQ(row->barRatio(), 0.0);
    row->setMaxScore(2000.0);
    EXPECT_DOUBLE_EQ(row->barRatio(), 0.25);
    row->setScore(1000.0, -1.0);
    EXPECT_DOUBLE_EQ(row->barRatio(), 0.25) << "a new score waits for the next reference";
    // The reference is the same 2000 as before, yet the call must measure again: 1000 of 2000 is
    // 0.5. An early return for an unchanged value in setMaxScore would leave the bar at 0.25.
    row->setMaxScore(2000.0);
    EXPECT_DOUBLE_EQ(row->barRatio(), 0.5);
}

TEST_F(CompareRowsTest, NullSubtitleGivesTheOwnDeviceLook) {
    // The null subtitle, not the name, selects the own look: no subtitle line, no arrow and a
    // slightly different bar colour. The name is passed as a dictionary key and comes out
    // translated.
    auto own = std::unique_ptr<CompareWidget>(CompareWidget::create(
        QStringLiteral("YourDevice"), QString(), -1.0, 0.0, -1.0, QString(), QIcon(), nullptr));
    EXPECT_EQ(label(*own, "deviceNameLabel")->text(), QStringLiteral("Your Device"));
    EXPECT_EQ(label(*own, "scoreLabel")->text(), QStringLiteral("N/A"));
    EXPECT_FALSE(label(*own, "manufacturerLabel")->isVisibleTo(own.get()));
    EXPECT_FALSE(label(*own, "openArrowLabel")->isVisibleTo(own.get()));
    EXPECT_EQ(own->barColor(), QStringLiteral("#d4eaf9"));
    // A widget without a parent counts as a window, so it would pop up on its own if create made
    // it visible.
    EXPECT_FALSE(own->isWindow() && own->isVisible()) << "building the row opens no window";

    auto other = bar(10.0, 10.0, -1.0, QStringLiteral("Vulkan"));
    EXPECT_EQ(label(*other, "manufacturerLabel")->text(), QStringLiteral("Vulkan"));
    EXPECT_TRUE(label(*other, "manufacturerLabel")->isVisibleTo(other.get()));
    EXPECT_TRUE(label(*other, "openArrowLabel")->isVisibleTo(other.get()));
    EXPECT_EQ(other->barColor(), QStringLiteral("#d4eafc"));
}

TEST_F(CompareRowsTest, OnlyALeftPressAndReleaseClicks) {
    struct Case {
        const char* name;
        Qt::MouseButton press;
        Qt::MouseButton release;
        int clicks;
    };
    const Case cases[] = {
        {"left", Qt::LeftButton, Qt::LeftButton, 1},
        {"left press, right release", Qt::LeftButton, Qt::RightButton, 0},
        {"right", Qt::RightButton, Qt::RightButton, 0},
    };
    for (const Case& c : cases) {
        // A fresh row for each case, so that the left press still pending after a right release
        // cannot leak into the next one.
        auto row = bar(10.0, 10.0);
        row->resize(600, 75);
        QSignalSpy clicked(row.get(), &CompareWidget::clicked);
        QTest::mousePress(row.get(), c.press, {}, QPoint(300, 30));
        QTest::mouseRelease(row.get(), c.release, {}, QPoint(300, 30));
        EXPECT_EQ(clicked.count(), c.clicks) << c.name;
    }
}

TEST_F(CompareRowsTest, DeviceWithoutAPictureShowsTheGenericOne) {
    // The generic picture is compared at its own size, so the label has to show it unscaled.
    const QImage generic = QPixmap(QStringLiteral(":/device.png")).toImage();
    ASSERT_FALSE(generic.isNull());
    // An icon made from a missing file is not null in Qt, though it yields no pixmap. The first
    // case therefore fails if the row checks only isNull, which is enough for the second.
    const struct {
        const char* name;
        QIcon icon;
        QImage expected;
    } cases[] = {
        {"missing picture", QIcon(QStringLiteral(":/no_such_device.png")), generic},
        {"no picture", QIcon(), generic},
        {"own picture", QIcon(QStringLiteral(":/gpu.png")),
         QIcon(QStringLiteral(":/gpu.png")).pixmap(QSize(62, 62)).toImage()},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CompareWidget> row(CompareWidget::create(QStringLiteral("Device A"), QStringLiteral("OpenGL"),
                                                                 10.0, 20.0, -1.0, QStringLiteral("Frames"), c.icon,
                                                                 nullptr));
        const QPixmap shown = label(*row, "deviceIconLabel")->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(shown.isNull()) << c.name;
        // QImage treats pictures of different formats as unequal, so both sides are brought to one
        // format and only their pixels decide.
        EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32),
                  c.expected.convertToFormat(QImage::Format_ARGB32))
            << c.name;
    }
}

// --- Duel rows ---

struct Arrow {
    // When this is false, the text and the picture are not checked.
    bool shown;
    const char* text;
    const char* picture;  // the image named in the label's sheet
};

// The left arrow belongs to the own score and the right one to the other. The leader's arrow
// carries the text, while the trailing side stays visible with the blank picture.
TEST_F(CompareRowsTest, DuelArrowsShowWhoLeadsAndByHowMuch) {
    struct Case {
        const char* name;
        double your;
        double other;
        Arrow left;
        Arrow right;
    };
    // A lead is the larger score over the smaller: 1100 to 1000 reads 10.00%, and from exactly
    // double on it becomes a factor, x2.00. Against zero no ratio exists, so the leader shows
    // "N/A", but two zeros are a draw. A side at -1 hides both arrows.
    const Case cases[] = {
        {"4 % apart is a draw", 1000, 1040, {true, "", "duel_blue_arrow_left"}, {true, "", "duel_blue_arrow_right"}},
        {"equal is a draw", 1000, 1000, {true, "", "duel_blue_arrow_left"}, {true, "", "duel_blue_arrow_right"}},
        {"own ahead by a tenth", 1100, 1000, {true, "10.00%", "duel_green_arrow"}, {true, "", "duel_arrow_blank"}},
        {"other ahead by a factor", 1000, 2500, {true, "", "duel_arrow_blank"}, {true, "x2.50", "duel_red_arrow"}},
        {"exactly double", 2000, 1000, {true, "x2.00", "duel_green_arrow"}, {true, "", "duel_arrow_blank"}},
        {"other without result", 1000, -1, {false, "", ""}, {false, "", ""}},
        {"own without result", -1, 1000, {false, "", ""}, {false, "", ""}},
        {"own zero", 0, 1000, {true, "", "duel_arrow_blank"}, {true, "N/A", "duel_red_arrow"}},
        {"other zero", 1000, 0, {true, "N/A", "duel_green_arrow"}, {true, "", "duel_arrow_blank"}},
        {"both zero is a draw", 0, 0, {true, "", "duel_blue_arrow_left"}, {true, "", "duel_blue_arrow_right"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DuelWidget> row(DuelWidget::create(QStringLiteral("gl_cascade"), QIcon(), c.your, 0.0,
                                                           c.other, 0.0, QStringLiteral("Frames"), nullptr));
        const std::pair<const char*, const Arrow*> sides[] = {{"indicatorLabelLeft", &c.left},
                                                              {"indicatorLabelRight", &c.right}};
        for (const auto& [name, arrow] : sides) {
            QLabel* indicator = label(*row, name);
            EXPECT_EQ(indicator->isVisibleTo(row.get()), arrow->shown) << c.name << " " << name;
            if (arrow->shown) {
                EXPECT_EQ(indicator->text(), QString::fromLatin1(arrow->text)) << c.name << " " << name;
                // Matching up to ".png)" keeps a name from passing as the start of a longer one.
                EXPECT_TRUE(indicator->styleSheet().contains(QStringLiteral("url(:/%1.png)").arg(arrow->picture)))
                    << c.name << " " << name << ": " << indicator->styleSheet().toStdString();
            }
        }
    }
}

// Every lead fits its arrow, measured with the arrow's own font once the row is shown: long
// factors widen the arrow beyond its picture, short texts keep the picture's width.
TEST_F(CompareRowsTest, DuelArrowTextsFitTheirArrows) {
    struct Case {
        double your;
        double other;
        const char* text;
    };
    // The texts at the edges of each form: 99.98% is just short of the switch to factors, x9.99 is
    // a short factor, and the two long ones must widen the arrow on the left and on the right.
    const Case cases[] = {
        {1999.8, 1000, "99.98%"}, {9990, 1000, "x9.99"}, {12345678, 1, "x12345678.00"},
        {1, 98765432.1, "x98765432.10"}, {1000, 0, "N/A"},
    };
    QWidget window;
    std::vector<std::pair<double, double>> scores;
    for (const Case& c : cases) {
        scores.emplace_back(c.your, c.other);
    }
    const std::vector<DuelWidget*> rows = shownDuelRows(window, scores);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The text stands on the side with the higher score; for 1000 against 0 that is the left
        // one.
        const char* name = cases[i].your > cases[i].other ? "indicatorLabelLeft" : "indicatorLabelRight";
        QLabel* indicator = label(*rows[i], name);
        ASSERT_EQ(indicator->text(), QString::fromLatin1(cases[i].text));
        const int needed = QFontMetrics(indicator->font()).horizontalAdvance(indicator->text());
        // Compares with the contents rectangle, since the whole width may include a border that
        // the text cannot use.
        EXPECT_LE(needed, indicator->contentsRect().width()) << cases[i].text;
        EXPECT_GE(indicator->width(), 58) << cases[i].text << ": never narrower than the arrow picture";
    }
}

// The lead is white text on the arrow picture: where the text lies the picture must be drawn, or
// the white digits vanish on the white panel. The picture named in the arrow's sheet is stretched
// over the arrow as its border image is; the text's box is centred as the label centres it.
TEST_F(CompareRowsTest, DuelLeadTextLiesOnItsArrowPicture) {
    struct Case {
        double your;
        double other;
        const char* arrow;
    };
    // The first two cases mirror each other, so the same 39.60% is tested on the green and on the
    // red arrow. The last two add a plain factor and one long enough to stretch its picture.
    const Case cases[] = {{54.08, 38.74, "indicatorLabelLeft"}, {38.74, 54.08, "indicatorLabelRight"},
                          {9990, 1000, "indicatorLabelLeft"}, {1, 98765432.1, "indicatorLabelRight"}};
    QWidget window;
    std::vector<std::pair<double, double>> scores;
    for (const Case& c : cases) {
        scores.emplace_back(c.your, c.other);
    }
    const std::vector<DuelWidget*> rows = shownDuelRows(window, scores);
    // Captures the resource path between the brackets, such as :/duel_green_arrow.png. If nothing
    // matches, the path is empty, the image is null and the assertion below stops the test.
    const QRegularExpression pictureName(QStringLiteral("url\\((:/[^)]+)\\)"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QLabel* indicator = label(*rows[i], cases[i].arrow);
        const QString picture = pictureName.match(indicator->styleSheet()).captured(1);
        const QImage arrow =
            QImage(picture).scaled(indicator->size(), Qt::IgnoreAspectRatio).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(arrow.isNull()) << picture.toStdString();
        const QFontMetrics metrics(indicator->font());
        const QSize textSize(metrics.horizontalAdvance(indicator->text()), metrics.ascent() + metrics.descent());
        QRect text(QPoint(), textSize);
        text.moveCenter(indicator->contentsRect().center());
        int covered = 0;
        // QRect's right and bottom are the last pixels inside, hence the <=. The loops visit
        // exactly width times height pixels, the number that the share is divided by.
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x) {
                // A pixel counts when it is more than half opaque. Text reaching beyond the
                // picture counts as uncovered, and valid must come first because pixel may not be
                // asked for a point outside.
                covered += arrow.valid(x, y) && qAlpha(arrow.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        const double share = double(covered) / (textSize.width() * textSize.height());
        // Leaves 3 % for transparent edges: of a text box of 50 x 16, or 800 pixels, at most 24
        // may lie off the picture.
        EXPECT_GE(share, 0.97) << indicator->text().toStdString() << " on " << picture.toStdString();
    }
}

TEST_F(CompareRowsTest, DuelScoresUnitsAndFrameRates) {
    std::unique_ptr<DuelWidget> row(DuelWidget::create(QStringLiteral("gl_cascade"), QIcon(), 2098.7, 59.96, -1.0,
                                                       0.0, QStringLiteral("Frames"), nullptr));
    EXPECT_EQ(label(*row, "testNameLabel")->text(), QStringLiteral("Cascade"));
    // Duel scores are cut, not rounded: 2098.7 reads 2098, whereas a compare bar would show one
    // decimal.
    EXPECT_EQ(label(*row, "yourScoreLabel")->text(), QStringLiteral("2098")) << "the integer part";
    EXPECT_EQ(label(*row, "yourMetricLabel")->text(), QStringLiteral("Frames"));
    EXPECT_TRUE(label(*row, "yourMetricLabel")->isVisibleTo(row.get()));
    EXPECT_EQ(label(*row, "yourFpsLabel")->text(), QStringLiteral("(60.0 FPS)"));
    EXPECT_TRUE(label(*row, "yourFpsLabel")->isVisibleTo(row.get()));
    EXPECT_EQ(label(*row, "otherScoreLabel")->text(), QStringLiteral("N/A"));
    EXPECT_FALSE(label(*row, "otherMetricLabel")->isVisibleTo(row.get())) << "no unit without a result";
    EXPECT_FALSE(label(*row, "otherFpsLabel")->isVisibleTo(row.get()));

    // Zero and -1 both read "N/A" here, but only -1 removes the unit. The compare bars differ:
    // they drop the unit for a zero score too.
    row->setOtherScore(0.0, -1.0);
    EXPECT_EQ(label(*row, "otherScoreLabel")->text(), QStringLiteral("N/A"));
    EXPECT_TRUE(label(*row, "otherMetricLabel")->isVisibleTo(row.get())) << "a zero score keeps its unit";
}

} // namespace
