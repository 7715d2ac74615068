#include "lookgen/Pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace lookgen {

namespace {

// The shell's palette.
const QColor kDarkBlue(0x2a, 0x56, 0x74);
const QColor kBrown(0x34, 0x2f, 0x27);
const QColor kLightBlue(0x54, 0xab, 0xe7);
const QColor kBlue(0x43, 0x89, 0xb9);
const QColor kGreen(0x83, 0xb5, 0x53);
const QColor kRed(0xc8, 0x55, 0x3d);
const QColor kWhite(0xff, 0xff, 0xff);

void fillRounded(QPainter& p, const QRectF& rect, qreal radius, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(rect, radius, radius);
}

void fillCircle(QPainter& p, const QPointF& centre, qreal radius, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, radius, radius);
}

void fillPolygon(QPainter& p, std::initializer_list<QPointF> points, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF(QVector<QPointF>(points)));
}

void strokeLine(QPainter& p, std::initializer_list<QPointF> points, qreal width, const QColor& color) {
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF(QVector<QPointF>(points)));
}

void ring(QPainter& p, const QPointF& centre, qreal radius, qreal width, const QColor& color) {
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
}

// Benchmark page buttons, 90 x 33.
Picture skipButton(const QString& name, const QColor& color) {
    return {name, {90, 33}, false, [color](QPainter& p) {
        fillRounded(p, {0.5, 0.5, 89, 32}, 4, color);
        fillPolygon(p, {{36, 10}, {45, 16.5}, {36, 23}}, kWhite);
        fillPolygon(p, {{46, 10}, {55, 16.5}, {46, 23}}, kWhite);
    }};
}

Picture stopButton(const QString& name, const QColor& color) {
    return {name, {90, 33}, false, [color](QPainter& p) {
        fillRounded(p, {0.5, 0.5, 89, 32}, 4, color);
        fillRounded(p, {38.5, 10, 13, 13}, 1.5, kWhite);
    }};
}

// Home page round buttons: a filled disc with a lighter rim.
Picture roundButton(const QString& name, int size, const QColor& fill, const QColor& rim) {
    return {name, {size, size}, false, [=](QPainter& p) {
        const QPointF centre(size / 2.0, size / 2.0);
        fillCircle(p, centre, size / 2.0 - 0.5, rim);
        fillCircle(p, centre, size / 2.0 - size / 16.0, fill);
    }};
}

Picture checkbox(const QString& name, const QColor& fill, bool checked) {
    return {name, {22, 22}, false, [=](QPainter& p) {
        if (checked) {
            fillRounded(p, {1, 1, 20, 20}, 3, fill);
            strokeLine(p, {{6, 11.5}, {9.5, 15}, {16, 7.5}}, 2.4, kWhite);
        } else {
            p.setPen(QPen(fill, 1.6));
            p.setBrush(kWhite);
            p.drawRoundedRect(QRectF(1.8, 1.8, 18.4, 18.4), 3, 3);
        }
    }};
}

// Follow-us buttons: a neutral white symbol in a dark disc.
Picture social(const QString& name, std::function<void(QPainter&)> symbol) {
    return {QStringLiteral("social_") + name, {64, 64}, false, [symbol](QPainter& p) {
        fillCircle(p, {32, 32}, 31.5, kDarkBlue);
        symbol(p);
    }};
}

Picture duelArrow(const QString& name, const QColor& color, std::initializer_list<QPointF> points) {
    const std::vector<QPointF> shape(points);
    return {QStringLiteral("duel_") + name, {58, 64}, false, [color, shape](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF(QVector<QPointF>(shape.begin(), shape.end())));
    }};
}

// Configuration icons, 40 x 40: a card with a mark per kind.
Picture configuration(const QString& kind, const QColor& color, std::function<void(QPainter&)> mark) {
    return {QStringLiteral("config_") + kind, {40, 40}, true, [color, mark](QPainter& p) {
        fillRounded(p, {2, 6, 36, 28}, 4, color);
        mark(p);
    }};
}

void chip(QPainter& p, const QRectF& body, const QColor& color) {
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 4; ++i) {
        const qreal offset = body.width() * (0.2 + 0.2 * i);
        p.drawLine(QPointF(body.left() + offset, body.top() - 4), QPointF(body.left() + offset, body.bottom() + 4));
        p.drawLine(QPointF(body.left() - 4, body.top() + offset), QPointF(body.right() + 4, body.top() + offset));
    }
    fillRounded(p, body, 2, color);
}

// Menu tab buttons, 80 x 80: a symbol above the caption, which the button draws in the lower
// quarter. The base form is white on the menu's brown; the active one is brown on the page's white.
Picture tabButton(const QString& name, bool isActive, std::function<void(QPainter&, const QColor&)> symbol) {
    const QColor ground = isActive ? kWhite : kBrown;
    const QColor ink = isActive ? kBrown : kWhite;
    return {name + (isActive ? QStringLiteral("_active") : QStringLiteral("_base")), {80, 80}, false,
            [=](QPainter& p) {
                p.fillRect(QRectF(0, 0, 80, 80), ground);
                if (isActive) {
                    p.fillRect(QRectF(0, 0, 80, 3), kLightBlue);
                }
                symbol(p, ink);
            }};
}

void tabHome(QPainter& p, const QColor& ink) {  // a house
    fillPolygon(p, {{40, 14}, {58, 30}, {22, 30}}, ink);
    p.fillRect(QRectF(26, 30, 28, 20), ink);
    p.fillRect(QRectF(36, 38, 8, 12), ink == kWhite ? kBrown : kWhite);
}

void tabResults(QPainter& p, const QColor& ink) {  // a bar chart
    p.fillRect(QRectF(24, 34, 8, 16), ink);
    p.fillRect(QRectF(36, 22, 8, 28), ink);
    p.fillRect(QRectF(48, 28, 8, 22), ink);
}

void tabCompare(QPainter& p, const QColor& ink) {  // two opposite arrows
    strokeLine(p, {{24, 26}, {54, 26}}, 3.5, ink);
    fillPolygon(p, {{52, 19}, {60, 26}, {52, 33}}, ink);
    strokeLine(p, {{26, 42}, {56, 42}}, 3.5, ink);
    fillPolygon(p, {{28, 35}, {20, 42}, {28, 49}}, ink);
}

void tabInfo(QPainter& p, const QColor& ink) {  // an "i" in a ring
    ring(p, {40, 32}, 17, 3, ink);
    fillCircle(p, {40, 23.5}, 2.6, ink);
    fillRounded(p, {37.5, 28, 5, 14}, 1.5, ink);
}

void tabSettings(QPainter& p, const QColor& ink) {  // a cog
    p.save();
    p.translate(40, 32);
    for (int i = 0; i < 8; ++i) {
        fillRounded(p, {-3.5, -19, 7, 10}, 1.5, ink);
        p.rotate(45);
    }
    p.restore();
    fillCircle(p, {40, 32}, 13, ink);
    fillCircle(p, {40, 32}, 5.5, ink == kWhite ? kBrown : kWhite);
}

// The product mark, 244 x 82 (also stretched to 244 x 44): a rising gauge in a rounded badge and
// three speed bars.
void logo(QPainter& p) {
    fillRounded(p, {4, 4, 74, 74}, 14, kDarkBlue);
    p.setPen(QPen(kLightBlue, 7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(16, 18, 50, 50), 200 * 16, -220 * 16);
    strokeLine(p, {{41, 43}, {55, 27}}, 5, kGreen);
    fillCircle(p, {41, 43}, 5, kWhite);
    const QColor colors[] = {kBlue, kLightBlue, kGreen};
    for (int i = 0; i < 3; ++i) {
        fillRounded(p, {92.0 + i * 14, 16.0 + i * 20, 146.0 - i * 28, 12}, 6, colors[i]);
    }
}

std::vector<Picture> buildPictures() {
    std::vector<Picture> list;
    list.push_back(skipButton(QStringLiteral("skip"), kBlue));
    list.push_back(skipButton(QStringLiteral("skip_hover"), kLightBlue));
    list.push_back(stopButton(QStringLiteral("stop"), kBrown));
    list.push_back(stopButton(QStringLiteral("stop_hover"), kDarkBlue));

    list.push_back({QStringLiteral("res/homePage"), {4, 3}, false, [](QPainter& p) {
        p.fillRect(QRectF(0, 0, 4, 1), kDarkBlue);
        p.fillRect(QRectF(0, 1, 4, 2), kLightBlue);
    }});
    list.push_back({QStringLiteral("start_bg"), {245, 245}, false, [](QPainter& p) {
        ring(p, {122.5, 122.5}, 118, 6, kDarkBlue);
        ring(p, {122.5, 122.5}, 108, 2, kLightBlue);
    }});
    list.push_back(roundButton(QStringLiteral("start"), 166, kGreen, QColor(0xa4, 0xcc, 0x7d)));
    list.push_back(roundButton(QStringLiteral("start_hover"), 166, QColor(0x96, 0xc4, 0x69), kWhite));
    list.push_back(roundButton(QStringLiteral("start_pressed"), 166, QColor(0x6c, 0x9a, 0x41), kGreen));
    list.push_back(roundButton(QStringLiteral("select"), 92, kBlue, kLightBlue));
    list.push_back(roundButton(QStringLiteral("select_hover"), 92, kLightBlue, kWhite));
    list.push_back(roundButton(QStringLiteral("select_pressed"), 92, kDarkBlue, kBlue));

    list.push_back(checkbox(QStringLiteral("checkbox_check"), kGreen, true));
    list.push_back(checkbox(QStringLiteral("checkbox_uncheck"), kBlue, false));
    list.push_back(checkbox(QStringLiteral("group_checkbox_check"), kDarkBlue, true));
    list.push_back(checkbox(QStringLiteral("group_checkbox_uncheck"), kDarkBlue, false));
    list.push_back({QStringLiteral("arrow"), {22, 22}, false, [](QPainter& p) {
        strokeLine(p, {{8, 5}, {15, 11}, {8, 17}}, 2.2, kBlue);
    }});

    list.push_back(social(QStringLiteral("twitter"), [](QPainter& p) {  // a speech bubble
        fillRounded(p, {16, 19, 32, 21}, 6, kWhite);
        fillPolygon(p, {{22, 38}, {22, 47}, {31, 38}}, kWhite);
    }));
    list.push_back(social(QStringLiteral("linkedin"), [](QPainter& p) {  // a person
        fillCircle(p, {32, 24}, 7, kWhite);
        p.setBrush(kWhite);
        p.drawChord(QRectF(18, 34, 28, 22), 0, 180 * 16);
    }));
    list.push_back(social(QStringLiteral("youtube"), [](QPainter& p) {  // a play button
        fillRounded(p, {15, 20, 34, 24}, 6, kWhite);
        fillPolygon(p, {{28, 26}, {38, 32}, {28, 38}}, kDarkBlue);
    }));
    list.push_back(social(QStringLiteral("vimeo"), [](QPainter& p) {  // a film frame
        fillRounded(p, {17, 20, 30, 24}, 3, kWhite);
        fillCircle(p, {32, 32}, 6, kDarkBlue);
    }));
    list.push_back(social(QStringLiteral("gplus"), [](QPainter& p) {  // a plus sign
        strokeLine(p, {{32, 19}, {32, 45}}, 6, kWhite);
        strokeLine(p, {{19, 32}, {45, 32}}, 6, kWhite);
    }));
    list.push_back(social(QStringLiteral("facebook"), [](QPainter& p) {  // two people
        fillCircle(p, {25, 26}, 5.5, kWhite);
        fillCircle(p, {39, 26}, 5.5, kWhite);
        p.setBrush(kWhite);
        p.drawChord(QRectF(14, 34, 22, 18), 0, 180 * 16);
        p.drawChord(QRectF(28, 34, 22, 18), 0, 180 * 16);
    }));
    list.push_back({QStringLiteral("org_logo"), {200, 29}, false, [](QPainter& p) {
        const QColor colors[] = {kDarkBlue, kBlue, kLightBlue, kGreen};
        for (int i = 0; i < 4; ++i) {
            fillRounded(p, {2.0 + i * 8, 4.0 + i * 2, 6, 21.0 - i * 2}, 1.5, colors[i]);
        }
        fillRounded(p, {40, 12, 158, 5}, 2.5, kBrown);
    }});

    list.push_back({QStringLiteral("loupe"), {32, 32}, false, [](QPainter& p) {
        ring(p, {13, 13}, 8, 3, kBlue);
        strokeLine(p, {{19, 19}, {27, 27}}, 4, kBlue);
    }});
    list.push_back({QStringLiteral("device"), {62, 62}, false, [](QPainter& p) {
        fillRounded(p, {6, 10, 50, 34}, 3, kDarkBlue);
        p.fillRect(QRectF(10, 14, 42, 26), kLightBlue);
        p.fillRect(QRectF(27, 44, 8, 7), kDarkBlue);
        fillRounded(p, {18, 50, 26, 4}, 2, kDarkBlue);
    }});
    list.push_back(duelArrow(QStringLiteral("blue_arrow_left"), kBlue, {{48, 8}, {48, 56}, {10, 32}}));
    list.push_back(duelArrow(QStringLiteral("blue_arrow_right"), kBlue, {{10, 8}, {10, 56}, {48, 32}}));
    // The leading side's arrows carry the lead as white text across their middle band (y 20 to 44),
    // so that band is filled from edge to edge.
    list.push_back(duelArrow(QStringLiteral("red_arrow"), kRed, {{2, 3}, {56, 3}, {56, 44}, {29, 61}, {2, 44}}));
    list.push_back(duelArrow(QStringLiteral("green_arrow"), kGreen, {{29, 3}, {56, 20}, {56, 61}, {2, 61}, {2, 20}}));

    list.push_back({QStringLiteral("cpu"), {40, 40}, false, [](QPainter& p) { chip(p, {10, 10, 20, 20}, kBrown); }});
    list.push_back({QStringLiteral("support"), {14, 14}, false, [](QPainter& p) {
        fillCircle(p, {7, 7}, 6.5, kGreen);
        strokeLine(p, {{4, 7.2}, {6.2, 9.4}, {10, 4.8}}, 1.6, kWhite);
    }});
    list.push_back({QStringLiteral("notsupport"), {14, 14}, false, [](QPainter& p) {
        fillCircle(p, {7, 7}, 6.5, kRed);
        strokeLine(p, {{4.5, 4.5}, {9.5, 9.5}}, 1.6, kWhite);
        strokeLine(p, {{9.5, 4.5}, {4.5, 9.5}}, 1.6, kWhite);
    }});

    list.push_back(configuration(QStringLiteral("acc"), kBrown, [](QPainter& p) {  // an accelerator: a bolt
        fillPolygon(p, {{22, 10}, {14, 22}, {20, 22}, {17, 30}, {26, 17}, {20, 17}}, kWhite);
    }));
    list.push_back(configuration(QStringLiteral("cpu"), kDarkBlue, [](QPainter& p) { chip(p, {15, 15, 10, 10}, kWhite); }));
    list.push_back(configuration(QStringLiteral("dgpu"), kBlue, [](QPainter& p) {  // a card with a fan
        ring(p, {20, 20}, 7, 2.5, kWhite);
        fillCircle(p, {20, 20}, 2.5, kWhite);
    }));
    list.push_back(configuration(QStringLiteral("igpu"), kLightBlue, [](QPainter& p) {  // a small chip inside
        p.fillRect(QRectF(9, 12, 22, 16), kWhite);
        p.fillRect(QRectF(13, 16, 14, 8), kLightBlue);
    }));
    list.push_back(configuration(QStringLiteral("mgpu"), kBlue, [](QPainter& p) {  // two fans
        ring(p, {13.5, 20}, 4.5, 2, kWhite);
        ring(p, {26.5, 20}, 4.5, 2, kWhite);
    }));
    list.push_back(configuration(QStringLiteral("soc"), kGreen, [](QPainter& p) {  // one die in four parts
        for (int i = 0; i < 4; ++i) {
            p.fillRect(QRectF(12.0 + (i % 2) * 8.5, 12.0 + (i / 2) * 8.5, 7, 7), kWhite);
        }
    }));

    const std::pair<const char*, void (*)(QPainter&, const QColor&)> tabs[] = {
        {"home", tabHome}, {"results", tabResults}, {"compare", tabCompare}, {"info", tabInfo},
        {"settings", tabSettings}};
    for (const auto& [name, symbol] : tabs) {
        list.push_back(tabButton(QString::fromLatin1(name), false, symbol));
        list.push_back(tabButton(QString::fromLatin1(name), true, symbol));
    }
    list.push_back({QStringLiteral("logo"), {244, 82}, false, logo});
    return list;
}

// Information icons: a white symbol on a rounded blue tile.
Picture infoIcon(const QString& name, std::function<void(QPainter&)> symbol) {
    return {name, {48, 48}, false, [symbol](QPainter& p) {
        fillRounded(p, {1, 1, 46, 46}, 8, kBlue);
        symbol(p);
    }};
}

std::vector<Picture> buildInfoIcons() {
    std::vector<Picture> list;
    list.push_back(infoIcon(QStringLiteral("device"), [](QPainter& p) {  // a desktop screen
        fillRounded(p, {9, 11, 30, 20}, 2, kWhite);
        p.fillRect(QRectF(21, 31, 6, 5), kWhite);
        fillRounded(p, {15, 35, 18, 3}, 1.5, kWhite);
    }));
    list.push_back(infoIcon(QStringLiteral("display"), [](QPainter& p) {  // a screen with a picture
        fillRounded(p, {8, 12, 32, 22}, 2, kWhite);
        fillPolygon(p, {{12, 30}, {20, 20}, {26, 27}, {30, 23}, {36, 30}}, kBlue);
    }));
    list.push_back(infoIcon(QStringLiteral("chipset"), [](QPainter& p) { chip(p, {15, 15, 18, 18}, kWhite); }));
    list.push_back(infoIcon(QStringLiteral("cpu"), [](QPainter& p) {
        chip(p, {14, 14, 20, 20}, kWhite);
        p.fillRect(QRectF(19, 19, 10, 10), kBlue);
    }));
    list.push_back(infoIcon(QStringLiteral("gpu"), [](QPainter& p) {  // a card with a fan
        fillRounded(p, {7, 14, 34, 20}, 3, kWhite);
        ring(p, {24, 24}, 6, 2.5, kBlue);
    }));
    list.push_back(infoIcon(QStringLiteral("3d_api"), [](QPainter& p) {  // a cube
        fillPolygon(p, {{24, 9}, {38, 16}, {24, 23}, {10, 16}}, kWhite);
        fillPolygon(p, {{10, 18}, {23, 25}, {23, 39}, {10, 32}}, kWhite);
        fillPolygon(p, {{38, 18}, {25, 25}, {25, 39}, {38, 32}}, kLightBlue);
    }));
    list.push_back(infoIcon(QStringLiteral("ram"), [](QPainter& p) {  // a memory module
        fillRounded(p, {7, 16, 34, 14}, 2, kWhite);
        for (int i = 0; i < 4; ++i) {
            p.fillRect(QRectF(11.0 + i * 7.5, 19, 4.5, 8), kBlue);
        }
        p.fillRect(QRectF(9, 30, 30, 3), kWhite);
    }));
    list.push_back(infoIcon(QStringLiteral("storage"), [](QPainter& p) {  // a drive
        fillRounded(p, {9, 12, 30, 24}, 3, kWhite);
        fillCircle(p, {24, 23}, 6, kBlue);
        fillCircle(p, {33, 32}, 1.5, kBlue);
    }));
    list.push_back(infoIcon(QStringLiteral("features"), [](QPainter& p) {  // a checklist
        for (int i = 0; i < 3; ++i) {
            strokeLine(p, {{11, 15.0 + i * 9}, {13.5, 17.5 + i * 9}, {17, 12.5 + i * 9}}, 2, kWhite);
            strokeLine(p, {{21, 15.0 + i * 9}, {37, 15.0 + i * 9}}, 2.5, kWhite);
        }
    }));
    list.push_back(infoIcon(QStringLiteral("battery"), [](QPainter& p) {
        p.setPen(QPen(kWhite, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(8, 16, 28, 16), 2, 2);
        p.fillRect(QRectF(37, 21, 3, 6), kWhite);
        p.fillRect(QRectF(11, 19, 15, 10), kGreen);
    }));
    const auto camera = [](QPainter& p, bool isFront) {
        fillRounded(p, {8, 15, 32, 21}, 3, kWhite);
        p.fillRect(QRectF(17, 12, 10, 4), kWhite);
        fillCircle(p, {24, 25.5}, 6.5, kBlue);
        if (isFront) {
            fillCircle(p, {24, 25.5}, 2.5, kWhite);
        }
    };
    list.push_back(infoIcon(QStringLiteral("front_camera"), [camera](QPainter& p) { camera(p, true); }));
    list.push_back(infoIcon(QStringLiteral("back_camera"), [camera](QPainter& p) { camera(p, false); }));
    list.push_back(infoIcon(QStringLiteral("windows"), [](QPainter& p) {  // a window with a title bar
        fillRounded(p, {8, 10, 32, 28}, 3, kWhite);
        p.fillRect(QRectF(11, 17, 26, 18), kLightBlue);
    }));
    list.push_back(infoIcon(QStringLiteral("none"), [](QPainter& p) {  // a question mark of strokes
        p.setPen(QPen(kWhite, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(17, 11, 14, 13), 180 * 16 - 30 * 16, -240 * 16);
        p.drawLine(QPointF(24, 24), QPointF(24, 29));
        fillCircle(p, {24, 36}, 2.2, kWhite);
    }));
    return list;
}

} // namespace

const std::vector<Picture>& infoIcons() {
    static const std::vector<Picture> list = buildInfoIcons();
    return list;
}

namespace {

// The information icons join the compiled-in pictures, where the items' icon texts (":/cpu.png")
// find them; a name the shell already has keeps the shell's picture.
std::vector<Picture> buildCompiledIn() {
    std::vector<Picture> list = buildPictures();
    for (const Picture& icon : infoIcons()) {
        const bool taken = std::any_of(list.begin(), list.end(), [&](const Picture& p) { return p.name == icon.name; });
        if (!taken) {
            list.push_back(icon);
        }
    }
    return list;
}

} // namespace

const std::vector<Picture>& pictures() {
    static const std::vector<Picture> list = buildCompiledIn();
    return list;
}

QImage render(const Picture& picture, int scale) {
    QImage image(picture.size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    picture.draw(painter);
    painter.end();
    return image;
}

QString fileName(const Picture& picture, int scale) {
    const QFileInfo path(picture.name + QStringLiteral(".png"));
    const QString file = (scale == 1 ? QString() : QStringLiteral("retina_")) + path.fileName();
    return path.path() == QStringLiteral(".") ? file : path.path() + QLatin1Char('/') + file;
}

QString resourceList() {
    QString text = QStringLiteral("<!DOCTYPE RCC><RCC version=\"1.0\">\n"
                                  "<!-- Written by lookgen; do not edit. -->\n<qresource prefix=\"/\">\n");
    for (const Picture& picture : pictures()) {
        for (int scale : {1, 2}) {
            const QString file = fileName(picture, scale);
            text += QStringLiteral("    <file>%1</file>\n").arg(file);
            if (picture.hasAliasWithoutExtension) {
                text += QStringLiteral("    <file alias=\"%1\">%2</file>\n").arg(file.chopped(4), file);
            }
        }
    }
    return text + QStringLiteral("</qresource>\n</RCC>\n");
}

bool writeAll(const QString& folder) {
    const QDir root(folder);
    for (const Picture& picture : pictures()) {
        for (int scale : {1, 2}) {
            const QString path = root.filePath(fileName(picture, scale));
            if (!QDir().mkpath(QFileInfo(path).path()) || !render(picture, scale).save(path, "PNG")) {
                return false;
            }
        }
    }
    QFile list(root.filePath(QStringLiteral("pictures.qrc")));
    return list.open(QIODevice::WriteOnly | QIODevice::Truncate) && list.write(resourceList().toUtf8()) >= 0;
}

} // namespace lookgen
