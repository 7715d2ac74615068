// The checked-in pictures are exactly what lookgen draws now, and the resource list names them all.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cursors/SystemInfoItem.h>
#include <lookgen/Pictures.h>

namespace {

const QString kResources = QStringLiteral(VANTREL_UI_RESOURCES);

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(Lookgen, RedrawnPicturesMatchTheCheckedInPixels) {
    QTemporaryDir folder;
    ASSERT_TRUE(lookgen::writeAll(folder.path()));
    for (const lookgen::Picture& picture : lookgen::pictures()) {
        for (int scale : {1, 2}) {
            const QString name = lookgen::fileName(picture, scale);
            const QImage drawn(QDir(folder.path()).filePath(name));
            const QImage shipped(QDir(kResources).filePath(name));
            ASSERT_FALSE(shipped.isNull()) << name.toStdString() << " is not checked in; run lookgen";
            EXPECT_EQ(drawn.size(), picture.size * scale) << name.toStdString();
            EXPECT_TRUE(drawn.convertToFormat(QImage::Format_ARGB32) == shipped.convertToFormat(QImage::Format_ARGB32))
                << name.toStdString() << " differs from what lookgen draws; run lookgen";
        }
    }
    EXPECT_EQ(readText(QDir(folder.path()).filePath(QStringLiteral("pictures.qrc"))),
              readText(QDir(kResources).filePath(QStringLiteral("pictures.qrc"))));
}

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
    EXPECT_EQ(lookgen::fileName(lookgen::pictures().front(), 2), QStringLiteral("retina_skip.png"));
    EXPECT_FALSE(names.contains(QStringLiteral("duel_arrow_blank"))) << "the duel panel relies on its absence";
}

TEST(Lookgen, InfoIconsCoverEveryIconTheInformationItemsName) {
    QStringList names;
    for (const lookgen::Picture& picture : lookgen::infoIcons()) {
        names << picture.name;
    }
    EXPECT_EQ(names, (QStringList{"device", "display", "chipset", "cpu", "gpu", "3d_api", "ram", "storage", "features",
                                  "battery", "front_camera", "back_camera", "windows", "none"}));
}

// The items' icon texts, with the program's resource prefix, name compiled-in pictures.
TEST(Lookgen, EveryInformationItemsIconIsCompiledIn) {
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
    const QRegularExpression entry(QStringLiteral("<file(?: alias=\"([^\"]+)\")?>([^<]+)</file>"));
    QSet<QString> names;
    for (auto match = entry.globalMatch(listed); match.hasNext();) {
        const auto found = match.next();
        names.insert(found.captured(1).isEmpty() ? found.captured(2) : found.captured(1));
    }
    const QRegularExpression use(QStringLiteral("\":/([A-Za-z0-9_/]+\\.(?:png|css))\""));
    const QDir sources(QStringLiteral(VANTREL_UI_SOURCES));
    for (const QString& file : sources.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
        const QString text = readText(sources.filePath(file));
        for (auto match = use.globalMatch(text); match.hasNext();) {
            const QString name = match.next().captured(1);
            EXPECT_TRUE(names.contains(name)) << file.toStdString() << " uses :/" << name.toStdString();
        }
    }
}

} // namespace
