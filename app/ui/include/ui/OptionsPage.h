#pragma once
// The Settings tab: the account (log-in, remember me, registration), the information text, the
// licence and terms documents, clearing the result history, the corporate features (custom
// resolution, forced brightness) or the licensing text, and the follow-us panel with its links.
// Every setting goes to the service at once; the page keeps nothing.
//
// Threads: user-interface thread only.
// Ownership: the service is borrowed; the form's widgets are the page's children.

#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>

class BenchmarkService;
class QLineEdit;
class QUrl;

namespace QtUI {

class OptionsPage : public QWidget {
    Q_OBJECT

public:
    // The largest custom width or height accepted; 0 means the test's own size.
    static constexpr int kMaxCustomResolution = 16384;

    explicit OptionsPage(QWidget* parent = nullptr);
    ~OptionsPage() override;

    void setBenchmarkService(BenchmarkService* service);

    // The service's reports of the account, through the main window.
    void loggedIn(const QString& name);
    void loggedOut();
    void signedUp();
    // Focus and select the field that a refusal of the server concerns.
    void focusRegisterUserName();
    void focusRegisterEmail();
    void focusPassword();

    // Hands a link's address to the desktop; false when nothing could open it. The desktop's
    // default handler unless replaced.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener opener);

public slots:
    void localize();

private slots:
    void onButtonChecked(bool checked);
    void onFollowUsClicked();
    void onFollowUsCloseClicked();
    void onLoginClicked();
    void onLogoutClicked();
    void onRegisterClicked();
    void onRegisterCloseClicked();
    void onReadEULAClicked();
    void onReadPrivacyClicked();
    void onClearResultsClicked();
    void onExternalLinkClicked();
    void onBrightnessButtonClicked(bool checked);
    void forceBrightness(bool state);
    void onSubmitButtonClicked();
    void onRememberChecked(bool checked);
    void onCustomResChecked(bool enable);
    void onCustomResEdited();
    void onOutTrafficClicked();

private:
    struct Form;

    void applyComputeProductRule();
    bool isLoggedIn() const;
    void setSwitchText(QWidget* button, bool checked);
    // Shows the missing-parameters box and focuses the first empty field; true when one was empty.
    bool focusFirstEmpty(std::initializer_list<QLineEdit*> fields);
    void showDocument(int kind);

    std::unique_ptr<Form> ui;
    BenchmarkService* benchmarkService = nullptr;
    UrlOpener openUrl;
    QString userName;
    QString loginKey = QStringLiteral("Login");
    // The last resolution texts within the limit, restored when a field goes beyond it.
    QString acceptedWidth;
    QString acceptedHeight;
    bool refusingResolution = false;
};

} // namespace QtUI
