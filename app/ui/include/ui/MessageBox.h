#pragma once
// The application's one modal dialog and the link maker for its texts.
// Threads: user-interface thread only.

#include <QMessageBox>
#include <QString>

// Shows a modal, stays-on-top box: the title and text are dictionary keys (or literal texts);
// the text is shown as escaped rich text with its web addresses as links and its line feeds as
// line breaks. A null reject key means one button. True when the accept button was clicked. Over
// a visible splash screen the box stands below the splash screen's logo, bar and texts (above
// them where the screen has no room below).
bool showMessageBox(const QString& titleKey, const QString& textKey, const QString& acceptKey,
                    const QString& rejectKey, QMessageBox::Icon icon);
bool showMessageBox(const QString& titleKey, const QString& textKey, const QString& acceptKey,
                    QMessageBox::Icon icon);

// Rich text for a plain text: everything HTML-escaped, each "http://" or "https://" address
// (up to a blank, '"', '<' or '>') made a link to itself, line feeds made line breaks.
QString linkify(const QString& text);
