// The checked-in pictures are what lookgen draws now, within the tolerance of another processor's
// antialiasing, and the resource list names them all.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <cursors/SystemInfoItem.h>
#include <lookgen/Pictures.h>

namespace {

// QStringLiteral takes only a literal, so the build must define this macro as a quoted string.
const QString kResources = QStringLiteral(VANTREL_UI_RESOURCES);

// An unreadable file reads as empty text, so callers can't tell the two apart.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Qt's raster engine does not promise the same antialiased pixels on every processor: redrawn
// edges were seen to move by one level of 255. A pixel counts as changed when one of its
// premultiplied channels moves by more than kChannelTolerance; a picture matches while at most
// kChangedShare of its pixels (and never more than a few) changed.
constexpr int kChannelTolerance = 4;
constexpr double kChangedShare = 0.005;
// This is a floor for small pictures, where the share rounds down to almost nothing: 16 by 16
// pixels give 1.28, cut to 1, and 2 are allowed instead. At 128 by 128 the share gives 81.
constexpr int kChangedPixelsAlwaysAllowed = 2;

// Empty when the pictures match, else what differs.
std::string pictureDifference(const QImage& drawn, const QImage& shipped) {
    // The loops below index both pictures by the first one's width and height, so unequal sizes
    // must leave here. Two null images have equal sizes and no pixels, and so count as matching.
    if (drawn.size() != shipped.size()) {
        return "size " + std::to_string(drawn.width()) + "x" + std::to_string(drawn.height()) + " against " +
               std::to_string(shipped.width()) + "x" + std::to_string(shipped.height());
    }
    // One common format lets the rows be read as QRgb, and premultiplied values weigh a colour
    // change by how visible the pixel is.
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = shipped.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int changed = 0;
    int largestMove = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The channel that moved furthest decides for the pixel: a move of 4 is let through, a
            // move of 5 counts as changed.
            const int move = std::max({std::abs(qAlpha(rowA[x]) - qAlpha(rowB[x])),
                                       std::abs(qRed(rowA[x]) - qRed(rowB[x])),
                                       std::abs(qGreen(rowA[x]) - qGreen(rowB[x])),
                                       std::abs(qBlue(rowA[x]) - qBlue(rowB[x]))});
            largestMove = std::max(largestMove, move);
            changed += move > kChannelTolerance ? 1 : 0;
        }
    }
    const int allowed = std::max(kChangedPixelsAlwaysAllowed, static_cast<int>(kChangedShare * a.width() * a.height()));
    if (changed <= allowed) {
        return {};
    }
    return std::to_string(changed) + " pixels changed (at most " + std::to_string(allowed) + " may), by up to " +
           std::to_string(largestMove) + " levels";
}

TEST(Lookgen, RedrawnPicturesMatchTheCheckedInPixels) {
    QTemporaryDir folder;
    ASSERT_TRUE(lookgen::writeAll(folder.path()));
    for (const lookgen::Picture& picture : lookgen::pictures()) {
        for (int scale : {1, 2}) {
            const QString name = lookgen::fileName(picture, scale);
            const QImage drawn(QDir(folder.path()).filePath(name));
            const QImage shipped(QDir(kResources).filePath(name));
            // Stops the whole test at the first missing file, whereas the checks below carry on
            // and report every picture that differs.
            ASSERT_FALSE(shipped.isNull()) << name.toStdString() << " is not checked in; run lookgen";
            // The size in the list is that of scale 1, so the file drawn at scale 2 must have
            // twice the width and height.
            EXPECT_EQ(drawn.size(), picture.size * scale) << name.toStdString();
            EXPECT_EQ(pictureDifference(drawn, shipped), "") << name.toStdString() << " differs from what lookgen draws; run lookgen";
        }
    }
    EXPECT_EQ(readText(QDir(folder.path()).filePath(QStringLiteral("pictures.qrc"))),
              readText(QDir(kResources).filePath(QStringLiteral("pictures.qrc"))));
}

// The tolerance lets another processor's rounding through and still catches an edited picture.
TEST(Lookgen, PictureComparisonTellsRoundingFromEdits) {
    // A picture named cpu must exist, as the result of find_if is dereferenced unchecked. Both
    // calls of pictures() must also refer to the same lasting list for the iterators and the
    // reference to hold.
    const lookgen::Picture& cpu = *std::find_if(lookgen::pictures().begin(), lookgen::pictures().end(),
                                                [](const lookgen::Picture& p) { return p.name == "cpu"; });
    const QImage original = lookgen::render(cpu, 2).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Each edit works on a deep copy, so the original stays fit to compare against.
    auto edited = [&](const std::function<void(QImage&)>& edit) {
        QImage copy = original.copy();
        edit(copy);
        return copy;
    };
    auto nudgeEdges = [](QImage& image) {  // every partly covered pixel one level up, as rounding moves them
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(row[x]);
                // Full and empty pixels are left alone: 255 plus one would not fit the channel.
                // Raising only alpha keeps every colour at or below it, as the premultiplied
                // format requires.
                if (alpha > 0 && alpha < 255) {
                    row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), alpha + 1);
                }
            }
        }
    };
    // Turns a drawing function into an image edit. It captures draw by value because the returned
    // lambda outlives the parameter, and the painter ends before the image is handed back.
    auto paint = [](const std::function<void(QPainter&)>& draw) {
        return [draw](QImage& image) {
            QPainter painter(&image);
            draw(painter);
        };
    };
    struct Case {
        const char* name;
        QImage picture;
        bool matches;
    };
    // An edit is noticed only if it changes more pixels than the allowance. The added line covers
    // at most 60 by 2, or 120 pixels, which a picture of about 24,000 pixels would let through, so
    // a much larger cpu picture needs larger edits here.
    const Case cases[] = {
        {"the same pixels", original, true},
        {"edges rounded one level apart", edited(nudgeEdges), true},
        {"a line added", edited(paint([](QPainter& p) { p.fillRect(10, 40, 60, 2, Qt::black); })), false},
        {"a part erased", edited(paint([](QPainter& p) {
             // Under the default mode, painting with a transparent colour would change nothing;
             // Clear really empties the pixels.
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             p.fillRect(20, 20, 12, 12, Qt::transparent);
         })),
         false},
        {"colour shifted", edited([](QImage& image) {
             for (int y = 0; y < image.height(); ++y) {
                 auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                 for (int x = 0; x < image.width(); ++x) {
                     // The step of 12 lies well above the tolerance of 4. Capping red at alpha
                     // keeps the pixel valid, so a red of 250 under alpha 255 moves by 5 and still
                     // counts, while transparent pixels stay as they are.
                     row[x] = qRgba(std::min(qRed(row[x]) + 12, qAlpha(row[x])), qGreen(row[x]), qBlue(row[x]),
                                    qAlpha(row[x]));
                 }
             }
         }),
         false},
        {"another size", original.scaled(original.size() + QSize(2, 0)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pictureDifference(c.picture, original).empty(), c.matches) << c.name;
    }
}

// Names must be unique because the file names are made from them. The pixel search stops at the
// first one that isn't fully transparent.
TEST(Lookgen, EveryPictureHasPaintAndARetinaTwin) {
    QSet<QString> names;
    for (const lookgen::Picture& picture : lookgen::pictures()) {
        EXPECT_FALSE(names.contains(picture.name)) << picture.name.toStdString() << " twice";
        names.insert(picture.name);
        const QImage image = lookgen::render(picture, 2);
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y) {
            for (int x = 0; x < image.width() && !painted; ++x) {
                painted = qAlpha(image.pixel(x, y)) != 0;
            }
        }
        EXPECT_TRUE(painted) << picture.name.toStdString() << " is empty";
    }
    // Ties the first place in the list to the skip picture and fixes the prefix of scale 2 files.
    EXPECT_EQ(lookgen::fileName(lookgen::pictures().front(), 2), QStringLiteral("retina_skip.png"));
    EXPECT_FALSE(names.contains(QStringLiteral("duel_arrow_blank"))) << "the duel panel relies on its absence";
}

TEST(Lookgen, InfoIconsCoverEveryIconTheInformationItemsName) {
    QStringList names;
    for (const lookgen::Picture& picture : lookgen::infoIcons()) {
        names << picture.name;
    }
    // The comparison covers order and length too, so a new icon has to be added here at its own
    // position.
    EXPECT_EQ(names, (QStringList{"device", "display", "chipset", "cpu", "gpu", "3d_api", "ram", "storage", "features",
                                  "battery", "front_camera", "back_camera", "windows", "none"}));
}

// The items' icon texts, with the program's resource prefix, name compiled-in pictures.
TEST(Lookgen, EveryInformationItemsIconIsCompiledIn) {
    // Only scale 1 names are collected, so an item's icon must be the plain name and not the
    // retina one.
    QSet<QString> compiledIn;
    for (const lookgen::Picture& picture : lookgen::pictures()) {
        compiledIn.insert(QStringLiteral(":/") + lookgen::fileName(picture, 1));
    }
    for (const char* title : {"device", "os", "display", "chipset", "cpu", "gpu", "multiGpu", "memory", "storage",
                              "battery", "frontCamera", "backCamera", "OpenCL device", "Cuda device", "egl", "gles",
                              "gl", "Vulkan device", "DirectX 11 device", "DirectX 12 device", "Metal device",
                              "features", "sensor"}) {
        SystemInfoItem item;
        item.name = title;
        item.imagePrefix = ":";
        const QString icon = QString::fromStdString(item.getIcon());
        EXPECT_TRUE(compiledIn.contains(icon)) << title << ": " << icon.toStdString() << " is not compiled in";
    }
}

// Every ":/name" that the shell's sources use is listed in one of the resource files.
TEST(Lookgen, ResourceFilesListEveryNameTheSourcesUse) {
    QString listed;
    for (const QString& file : QDir(kResources).entryList({QStringLiteral("*.qrc")})) {
        listed += readText(QDir(kResources).filePath(file));
    }
    // The first group is the alias, the second the path. An alias replaces the path as the name
    // the program uses: alias "a.png" on "img/a.png" is stored as "a.png", while an entry without
    // alias is stored by its path.
    const QRegularExpression entry(QStringLiteral("<file(?: alias=\"([^\"]+)\")?>([^<]+)</file>"));
    QSet<QString> names;
    for (auto match = entry.globalMatch(listed); match.hasNext();) {
        const auto found = match.next();
        names.insert(found.captured(1).isEmpty() ? found.captured(2) : found.captured(1));
    }
    // Finds only complete quoted literals ending in png or css; a name put together at run time is
    // not checked.
    const QRegularExpression use(QStringLiteral("\":/([A-Za-z0-9_/]+\\.(?:png|css))\""));
    const QDir sources(QStringLiteral(VANTREL_UI_SOURCES));
    // entryList doesn't descend into subfolders, so only sources directly in this folder are
    // searched.
    for (const QString& file : sources.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
        const QString text = readText(sources.filePath(file));
        for (auto match = use.globalMatch(text); match.hasNext();) {
            const QString name = match.next().captured(1);
            EXPECT_TRUE(names.contains(name)) << file.toStdString() << " uses :/" << name.toStdString();
        }
    }
}

} // namespace
