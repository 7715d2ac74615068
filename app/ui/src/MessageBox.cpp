/*
 * Shows modal message boxes with translated texts and tells the caller whether the accept button
 * was chosen. The text passes through linkify, which escapes it for rich text and makes web
 * addresses clickable. While a splash screen is visible, the box moves itself to a place beside
 * the splash screen's contents.
 */
#include "ui/MessageBox.h"

#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include "ui/Dictionary.h"
#include "ui/SplashScreen.h"

namespace {

constexpr int kSplashGap = 12;

// A box that, over a visible splash screen, stands below (or else above) the splash screen's logo,
// bar and texts instead of on them.
class BoxClearOfSplash : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override {
        // The base class comes first, so that the box has its final size when the position is
        // worked out.
        QMessageBox::showEvent(event);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* splash = qobject_cast<SplashScreen*>(window);
            if (splash && splash->isVisible()) {
                placeClearOf(splash->occupiedArea(), splash->screen()->availableGeometry(),
                             splash->frameGeometry().center().x());
                return;
            }
        }
    }

private:
    void placeClearOf(const QRect& occupied, const QRect& screen, int centreX) {
        const QSize frame = frameGeometry().size();
        // Centred on the splash screen and kept on the screen. The inner max keeps clamp's upper
        // limit from falling below its lower one when the box is wider than the screen.
        const int x = std::clamp(centreX - frame.width() / 2, screen.left(),
                                 std::max(screen.left(), screen.right() + 1 - frame.width()));
        const int below = occupied.bottom() + 1 + kSplashGap;
        const int above = occupied.top() - kSplashGap - frame.height();
        // With contents from 300 to 599 and a box 200 high, below is 612. On a screen 800 high it
        // would end at 812, so it goes above, to 300 - 12 - 200 = 88.
        int y = below;
        if (below + frame.height() > screen.bottom() + 1) {
            y = above >= screen.top() ? above : std::max(screen.top(), screen.bottom() + 1 - frame.height());
        }
        move(x, y);
    }
};

QString escapedText(const QString& text) {
    QString html = text.toHtmlEscaped();
    // After the escaping, which would otherwise turn the tag into visible text.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

QString styleSheet() {
    QFile file(QStringLiteral(":/QMessageBox.css"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Walks through the matches, escaping the text between them and wrapping each address in a link to
// itself. The address is escaped too, since it may contain an ampersand.
QString linkify(const QString& text) {
    static const QRegularExpression address(QStringLiteral("https?://[^\\s\"<>]*"));
    QString result;
    int previousEnd = 0;
    QRegularExpressionMatchIterator matches = address.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += escapedText(text.mid(previousEnd, match.capturedStart() - previousEnd));
        const QString target = match.captured().toHtmlEscaped();
        result += QStringLiteral("<A href=\"%1\">%1</A>").arg(target);
        previousEnd = match.capturedEnd();
    }
    result += escapedText(text.mid(previousEnd));
    return result;
}

// Blocks until the box closes. Closing it without the accept button counts as a refusal, and a
// null rejectKey leaves out the second button.
bool showMessageBox(const QString& titleKey, const QString& textKey, const QString& acceptKey,
                    const QString& rejectKey, QMessageBox::Icon icon) {
    BoxClearOfSplash box;
    box.setTextFormat(Qt::RichText);
    box.setWindowTitle(QtUI::Dictionary::translate(titleKey));
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(icon);
    box.setText(linkify(QtUI::Dictionary::translate(textKey)));
    QPushButton* accept = box.addButton(QtUI::Dictionary::translate(acceptKey), QMessageBox::AcceptRole);
    accept->setObjectName(QStringLiteral("acceptButton"));
    if (!rejectKey.isNull()) {
        QPushButton* reject = box.addButton(QtUI::Dictionary::translate(rejectKey), QMessageBox::RejectRole);
        reject->setObjectName(QStringLiteral("rejectButton"));
    }
    box.setStyleSheet(styleSheet());
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.exec();
    box.setWindowFlags(box.windowFlags() & ~Qt::WindowStaysOnTopHint);
    return box.clickedButton() == accept;
}

bool showMessageBox(const QString& titleKey, const QString& textKey, const QString& acceptKey,
                    QMessageBox::Icon icon) {
    return showMessageBox(titleKey, textKey, acceptKey, QString(), icon);
}
