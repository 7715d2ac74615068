#pragma once
// The licence agreement or the terms of use in a modal dialog: information mode with one "OK"
// button, or question mode with accept and decline (licence) or yes and no (terms). It only
// shows the text and reports the closing button through exec().
//
// Threads: user-interface thread only.

#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace QtUI {

class EULADialog : public QDialog {
    Q_OBJECT

public:
    enum Kind { License = 0, Privacy = 1 };

    // Empty `flags` keep the dialog's default window flags.
    EULADialog(QWidget* parent, bool infoOnly, Qt::WindowFlags flags, Kind kind);
    ~EULADialog() override;

    // On the heap; the caller owns the dialog.
    static EULADialog* createLicenseDialog(QWidget* parent, bool infoOnly, Qt::WindowFlags flags);
    static EULADialog* createPrivacyDialog(QWidget* parent, bool infoOnly, Qt::WindowFlags flags);

    Kind kind() const { return kind_; }
    bool infoOnly() const { return infoOnly_; }

public slots:
    void localize();

private:
    void setupUi();

    bool infoOnly_;
    Kind kind_;
    QTextBrowser* textBrowser = nullptr;
    QPushButton* acceptButton = nullptr;
    QPushButton* rejectButton = nullptr;
};

} // namespace QtUI
