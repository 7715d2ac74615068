#pragma once
// The compiled-in pictures of the shell, drawn from flat shapes: one table of names, sizes and
// painters. Each picture is drawn at scale 1 as "<name>.png" and at scale 2 as "retina_<name>.png".

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace lookgen {

struct Picture {
    QString name;      // file name without ".png", may hold a folder ("res/homePage")
    QSize size;        // at scale 1
    bool hasAliasWithoutExtension = false;  // also reachable as ":/<name>"
    std::function<void(QPainter&)> draw;    // paints in scale-1 coordinates
};

// Every compiled-in picture, the information icons among them.
const std::vector<Picture>& pictures();

// The information page's item icons (48 x 48), named as the items' icon texts name them
// ("3d_api" for ":/3d_api.png"). "device" and "cpu" are compiled in as the shell's own pictures
// of those names; the tiles drawn here for them serve the page's gallery.
const std::vector<Picture>& infoIcons();

// The picture's pixels at the given scale (1 or 2), transparent where nothing is drawn.
QImage render(const Picture& picture, int scale);

// "<name>.png" or "retina_<name>.png", the folder kept in front.
QString fileName(const Picture& picture, int scale);

// The resource list of every picture at both scales, relative to the folder it lies in.
QString resourceList();

// Writes every picture at both scales and "pictures.qrc" into the folder; false on the first
// file that cannot be written.
bool writeAll(const QString& folder);

} // namespace lookgen
