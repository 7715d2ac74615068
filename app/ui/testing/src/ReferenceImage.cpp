/*
 * Judges a screenshot by the share of its pixels that differ visibly from a stored picture, or
 * saves it as the new picture.
 */
#include "ui/testing/ReferenceImage.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

namespace ui_testing {

double differingShare(const QImage& shot, const QImage& reference, int channelTolerance) {
    // Two null images have equal sizes, so the null check also prevents a division by zero below.
    if (shot.size() != reference.size() || shot.isNull()) {
        return 1.0;
    }
    // RGB32 stores one QRgb per pixel, which the row casts below rely on.
    const QImage a = shot.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int delta = std::max({std::abs(qRed(rowA[x]) - qRed(rowB[x])),
                                        std::abs(qGreen(rowA[x]) - qGreen(rowB[x])),
                                        std::abs(qBlue(rowA[x]) - qBlue(rowB[x]))});
            // With a tolerance of 24, channels of 100 and 124 still match, while 100 and 125
            // differ.
            differing += delta > channelTolerance ? 1 : 0;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

QString matchReference(const QImage& shot, const QString& referencePath, double maxShare) {
    if (shot.isNull()) {
        return QStringLiteral("no screenshot");
    }
    if (qEnvironmentVariableIntValue("VANTREL_UPDATE_REFERENCES") == 1) {
        return shot.save(referencePath) ? QString() : QStringLiteral("cannot write ") + referencePath;
    }
    const QImage expected(referencePath);
    if (expected.isNull()) {
        return QStringLiteral("no reference ") + referencePath;
    }
    const double share = differingShare(shot, expected);
    // The limit itself passes: at 0.002, a 100 by 100 picture may have 20 differing pixels, but
    // not 21.
    return share <= maxShare ? QString()
                             : QStringLiteral("%1 of the pixels differ from %2").arg(share).arg(referencePath);
}

} // namespace ui_testing
