#include "ui/MessageBox.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

#include "ui/Dictionary.h"

namespace {

QString escapedText(const QString& text) {
    QString html = text.toHtmlEscaped();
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

bool showMessageBox(const QString& titleKey, const QString& textKey, const QString& acceptKey,
                    const QString& rejectKey, QMessageBox::Icon icon) {
    QMessageBox box;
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
