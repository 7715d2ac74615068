// The Settings tab over a scripted service, with the shipped English texts: switches, custom
// resolution and its limit, forced brightness, the account section, the panels, the documents and
// the links (caught by URL handlers, so nothing leaves the test). The same program runs at scale 1
// and, built with GalleryScaleTwo.cpp, at scale 2, comparing each panel state with its reference
// (VANTREL_UPDATE_REFERENCES=1 rewrites them).

#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <ui/Dictionary.h>
#include <ui/EULADialog.h>
#include <ui/OptionsPage.h>
#include <ui/testing/ModalWatcher.h>
#include <ui/testing/ReferenceImage.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/WindowCapture.h>

namespace {

using ui_testing::onNextModal;
using Calls = std::vector<std::string>;

// Receives every address the page hands to the desktop, for the schemes it may use and for
// plain http, which it must not.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    LinkCatcher() {
        for (const char* scheme : {"https", "http", "mailto"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
        }
    }
    // The handlers are registered for the whole process, so they are withdrawn when the test ends.
    // The scheme list has to match the constructor's: a scheme added there needs its entry here
    // too.
    ~LinkCatcher() override {
        for (const char* scheme : {"https", "http", "mailto"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    // Qt finds this method through the meta-object by the name given to setUrlHandler. Renaming
    // it, dropping Q_INVOKABLE or changing its parameter would still compile, but the links would
    // no longer arrive.
    Q_INVOKABLE void open(const QUrl& url) { opened.push_back(url); }
    std::vector<QUrl> opened;
};

class OptionsPageTest : public ::testing::Test {
protected:
    // Runs once for the suite. The organization domain is the base of the link texts and addresses
    // the tests expect, such as "company.morvane.example". The dictionary is one shared instance,
    // so a test that switches the language has to switch it back to "en" for those after it.
    static void SetUpTestSuite() {
        QCoreApplication::setOrganizationDomain(QStringLiteral("morvane.example"));
        QtUI::Dictionary::instance().load(QStringLiteral(":/localization"));
        QtUI::Dictionary::instance().setLanguage(QStringLiteral("en"));
    }
    void SetUp() override {
        if (!ui_testing::onXcb()) {
            GTEST_SKIP() << "needs the xcb platform";
        }
        // Entry 7 is the one tests set to "true" for the corporate edition. They do so before
        // withService(), so that the page finds the value when it gets the service.
        service.config[7] = "false";
        page = std::make_unique<QtUI::OptionsPage>();
        page->resize(1280, 720);
    }
    // Connecting may already make calls on the service. Forgetting them here lets a test compare
    // calls() with exactly what its own actions caused.
    void withService() {
        page->setBenchmarkService(&service);
        service.clearCalls();
    }
    // Waits until the window system has exposed the page. Tests that depend on a live window, for
    // instance for scroll bars or laid-out widths, call this; those that go by shown() and the
    // recorded calls can do without.
    void showPage() {
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. A missing or
    // differently typed child is therefore reported by name, and null goes back to the caller.
    template <typename T = QWidget>
    T* child(const char* name) {
        T* found = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }
    QLineEdit* field(const char* name) { return child<QLineEdit>(name); }
    // isVisibleTo asks whether the widget would be visible if the page were, so it also works
    // while the page itself is not shown. A hidden panel between the widget and the page makes the
    // answer false.
    bool shown(const char* name) { return child(name)->isVisibleTo(page.get()); }

    // Clicks the box's accept or reject button when it shows; answers its title.
    static std::shared_ptr<QString> answerNextBox(const char* buttonName) {
        // The callback runs after this function has returned, so the title lives in a shared
        // pointer held by both the callback and the caller. It stays empty when no box appears,
        // which makes the caller's comparison fail. Call this before the action that opens the
        // box, since that action does not return until the box is closed.
        auto title = std::make_shared<QString>();
        onNextModal([title, buttonName](QWidget* box) {
            *title = box->windowTitle();
            box->findChild<QPushButton*>(QString::fromLatin1(buttonName))->click();
        });
        return title;
    }

    // Declared before the page so that it is destroyed after it: the page holds a plain pointer to
    // this service.
    ui_testing::ScriptedBenchmarkService service;
    std::unique_ptr<QtUI::OptionsPage> page;
};

TEST_F(OptionsPageTest, SwitchTextsFollowTheirStateAndTheOutTrafficRowNeverShows) {
    withService();
    showPage();
    // The out-traffic switch is not checkable: it always reads "Off".
    const char* switches[] = {"customResCheckButton", "forceBrightnessCheckButton", "rememberCheckButton"};
    // Remember-me starts on, without telling the service.
    EXPECT_EQ(button("rememberCheckButton")->text(), QStringLiteral("On"));
    EXPECT_EQ(button("customResCheckButton")->text(), QStringLiteral("Off"));
    EXPECT_TRUE(service.calls().empty());
    for (bool checked : {true, false}) {
        for (const char* name : switches) {
            // With signals blocked, setChecked changes the state but triggers no handler, so the
            // texts are now out of date. localize() below must work them out from the state
            // itself.
            QSignalBlocker quiet(button(name));
            button(name)->setChecked(checked);
        }
        EXPECT_EQ(button("outTrafficCheckButton")->text(), QStringLiteral("Off"));
        // The row is shown on purpose, so that the checks below prove localize() hides it again
        // rather than finding it hidden from the start.
        child("outTrafficLabel")->show();
        button("outTrafficCheckButton")->show();
        page->localize();
        for (const char* name : switches) {
            EXPECT_EQ(button(name)->text(), checked ? QStringLiteral("On") : QStringLiteral("Off")) << name;
        }
        EXPECT_FALSE(shown("outTrafficLabel"));
        EXPECT_FALSE(shown("outTrafficCheckButton"));
    }
    // A toggle renames its switch at once.
    button("customResCheckButton")->click();
    EXPECT_EQ(button("customResCheckButton")->text(), QStringLiteral("On"));
}

TEST_F(OptionsPageTest, FormTextsComeFromTheDictionary) {
    withService();
    // The two link buttons are not plain translations: their texts come from the organization
    // domain set for the suite, once as it is and once with "company." in front.
    const std::pair<const char*, const char*> texts[] = {
        {"titleLabel", "Settings"},
        {"informationTitleLabel", "Info"},
        {"followUsButton", "Follow us"},
        {"readLicenseButton", "Read EULA"},
        {"readPrivacyButton", "Read Terms of Use"},
        {"clearResultHistoryButton", "Clear History"},
        {"aboutLicensingTitleLabel", "About licensing"},
        {"loginButton", "Login"},
        {"registerButton", "Register"},
        {"rememberMeLabel", "Remember me"},
        {"registerTitleLabel", "Registration form"},
        {"contactusButton", "Contact us"},
        {"orgLinkButton", "company.morvane.example"},
        {"productLinkButton", "morvane.example"},
        {"registerHiddenButton", "Close"},
        {"forceBrightnessLabel", "Force display brightness"},
        {"brightness75Button", "75%"},
    };
    for (const auto& [name, text] : texts) {
        QWidget* widget = child(name);
        // QLabel and QPushButton have no common base with text(), so the type is tried here. The
        // table may therefore hold labels and buttons alone; another widget type would end in a
        // null cast.
        const QString shown = qobject_cast<QLabel*>(widget) ? qobject_cast<QLabel*>(widget)->text()
                                                            : qobject_cast<QPushButton*>(widget)->text();
        EXPECT_EQ(shown, QString::fromUtf8(text)) << name;
    }
    EXPECT_EQ(field("passLineEdit")->placeholderText(), QStringLiteral("Password"));
    EXPECT_EQ(field("registerEmailLineEdit")->placeholderText(), QStringLiteral("Email"));
    EXPECT_EQ(field("passLineEdit")->echoMode(), QLineEdit::Password);
    // The community edition: the about panel instead of the corporate features.
    EXPECT_TRUE(shown("aboutPanel"));
    EXPECT_FALSE(shown("corporateFeaturesPanel"));
    EXPECT_TRUE(shown("readPrivacyButton"));
}

TEST_F(OptionsPageTest, CorporateEditionSwapsThePanelsAndLocksTheAccount) {
    service.config[7] = "true";
    withService();
    EXPECT_TRUE(shown("corporateFeaturesPanel"));
    EXPECT_FALSE(shown("aboutPanel"));
    EXPECT_FALSE(shown("readPrivacyButton"));
    // These stay in place but are disabled, unlike the privacy button and the about panel, which
    // are hidden. The check is on isEnabled() for that reason.
    for (const char* name : {"userLineEdit", "passLineEdit", "registerButton", "loginButton", "rememberCheckButton",
                             "rememberMeLabel", "readLicenseButton"}) {
        EXPECT_FALSE(child(name)->isEnabled()) << name;
    }
}

TEST_F(OptionsPageTest, CustomResolutionSendsTheFieldsAndZeroWhenOff) {
    service.config[7] = "true";
    withService();
    QLineEdit* width = field("customResWidthEdit");
    QLineEdit* height = field("customResHeightEdit");
    EXPECT_FALSE(width->isEnabled());
    struct Step {
        const char* name;
        std::function<void()> act;
        Calls calls;
    };
    // The steps build on each other, so their order matters. An empty field counts as 0 and each
    // keystroke sends at once: typing "72" gives "0 7" and then "0 72". Switching off sends "0 0"
    // but leaves the texts alone, which is why switching on again sends "9 72" without typing.
    // Refused letters change no text and so send nothing.
    const Step steps[] = {
        {"on with empty fields", [&] { button("customResCheckButton")->click(); }, {"setCustomResolution 0 0"}},
        {"height typed, width empty", [&] { QTest::keyClicks(height, "72"); },
         {"setCustomResolution 0 7", "setCustomResolution 0 72"}},
        {"width typed", [&] { QTest::keyClicks(width, "9"); }, {"setCustomResolution 9 72"}},
        {"editing finished", [&] { emit width->editingFinished(); }, {"setCustomResolution 9 72"}},
        {"off", [&] { button("customResCheckButton")->click(); }, {"setCustomResolution 0 0"}},
        {"on again with the kept values", [&] { button("customResCheckButton")->click(); },
         {"setCustomResolution 9 72"}},
        {"letters refused by the validator", [&] { QTest::keyClicks(width, "x-"); }, {}},
    };
    for (const Step& step : steps) {
        // Cleared before each step, so the comparison is exact: an extra or repeated call fails
        // the step just as a missing one does.
        service.clearCalls();
        step.act();
        EXPECT_EQ(service.calls(), step.calls) << step.name;
    }
    // The switch was last turned on, so this click turns it off. The fields are disabled then, yet
    // keep their values for the next time.
    button("customResCheckButton")->click();
    EXPECT_FALSE(width->isEnabled());
    EXPECT_FALSE(height->isEnabled());
    EXPECT_EQ(width->text(), QStringLiteral("9"));
    EXPECT_EQ(height->text(), QStringLiteral("72"));
}

TEST_F(OptionsPageTest, ResolutionAboveTheLimitIsRefusedAndTheFieldKeepsItsValue) {
    service.config[7] = "true";
    withService();
    showPage();
    button("customResCheckButton")->click();
    QLineEdit* width = field("customResWidthEdit");
    // 16384 is the largest value accepted. No box is armed here, so the test counts on this text
    // being taken without a question.
    width->setText(QStringLiteral("16384"));
    service.clearCalls();
    struct Case {
        const char* typed;
        bool refused;
    };
    // From 16384 the field goes to 1638, which is sent as "1638 0" because the height is empty.
    // 16385 is one above the limit: it is refused and the field returns to 1638. The largest
    // 32-bit signed integer is refused in the same way, and 0 is an ordinary value that is sent.
    for (const Case& c : {Case{"1638", false}, Case{"16385", true}, Case{"2147483647", true}, Case{"0", false}}) {
        service.clearCalls();
        const QString before = width->text();
        // Armed before setText because the box opens, and is answered, while setText is still
        // running. An accepted value arms nothing, so no callback is left waiting for a later box.
        auto title = c.refused ? answerNextBox("acceptButton") : nullptr;
        width->setText(QString::fromLatin1(c.typed));
        if (c.refused) {
            EXPECT_EQ(*title, QStringLiteral("Resolution too large")) << c.typed;
            EXPECT_EQ(width->text(), before) << c.typed;
            EXPECT_TRUE(service.calls().empty()) << c.typed;
        } else {
            EXPECT_EQ(service.calls(), Calls{"setCustomResolution " + std::string(c.typed) + " 0"}) << c.typed;
        }
    }
}

TEST_F(OptionsPageTest, ForcedBrightnessSendsOneLevelAndNothingForcedWhenOff) {
    service.config[7] = "true";
    withService();
    const char* levels[] = {"brightness0Button", "brightness25Button", "brightness50Button", "brightness75Button",
                            "brightness100Button"};
    for (const char* level : levels) {
        EXPECT_FALSE(button(level)->isEnabled()) << level;
    }
    struct Step {
        const char* name;
        const char* click;
        Calls calls;
        const char* checkedLevel;  // null: none
    };
    // Each step starts from the state the one before it left. A level is sent as a fraction, so 25
    // % becomes 0.25, and -1 means that none is forced, which differs from 0, a real level. At
    // most one level is checked, and clicking the checked one releases it.
    const Step steps[] = {
        {"switch on sends nothing", "forceBrightnessCheckButton", {}, nullptr},
        {"50 %", "brightness50Button", {"setCustomBrightness 0.5"}, "brightness50Button"},
        {"0 %", "brightness0Button", {"setCustomBrightness 0"}, "brightness0Button"},
        {"100 %", "brightness100Button", {"setCustomBrightness 1"}, "brightness100Button"},
        {"the checked level again: none forced", "brightness100Button", {"setCustomBrightness -1"}, nullptr},
        {"25 %", "brightness25Button", {"setCustomBrightness 0.25"}, "brightness25Button"},
        {"switch off: none forced", "forceBrightnessCheckButton", {"setCustomBrightness -1"}, nullptr},
    };
    for (const Step& step : steps) {
        service.clearCalls();
        button(step.click)->click();
        EXPECT_EQ(service.calls(), step.calls) << step.name;
        for (const char* level : levels) {
            // The null test comes first because a std::string must not be compared with a null
            // pointer. Going through std::string compares the characters and not the addresses of
            // the two literals.
            EXPECT_EQ(button(level)->isChecked(), step.checkedLevel && std::string(level) == step.checkedLevel)
                << step.name << " " << level;
        }
    }
    // The last step switched forcing off, so the levels must be disabled again, as they were at
    // the start.
    for (const char* level : levels) {
        EXPECT_FALSE(button(level)->isEnabled()) << level;
    }
}

TEST_F(OptionsPageTest, WithoutTheServiceTheControlsSendNothing) {
    // Installed although no link is expected: should a button hand out an address after all, it
    // lands here and fails the check instead of starting a program.
    LinkCatcher links;
    button("customResCheckButton")->click();
    button("forceBrightnessCheckButton")->click();
    button("brightness50Button")->click();
    button("forceBrightnessCheckButton")->click();
    button("rememberCheckButton")->click();
    // No answer is armed in this test, so clearing the history must not open its confirmation box
    // when there is no service; nobody would close it. The same goes for the login below.
    button("clearResultHistoryButton")->click();
    field("userLineEdit")->setText(QStringLiteral("ann"));
    field("passLineEdit")->setText(QStringLiteral("pw"));
    button("loginButton")->click();
    button("productLinkButton")->click();
    button("contactusButton")->click();
    EXPECT_TRUE(service.calls().empty());
    // Without a service the button still has its initial text, not the domain that
    // FormTextsComeFromTheDictionary finds once the service is set.
    EXPECT_EQ(button("productLinkButton")->text(), QStringLiteral("Product Link"));
    EXPECT_TRUE(links.opened.empty());
}

TEST_F(OptionsPageTest, RememberMeTellsTheServiceToLogOutOnCloseWhenOff) {
    withService();
    // The switch starts on, so the first click turns it off and sends 1, and the second turns it
    // on and sends 0. The value sent is the opposite of the switch.
    button("rememberCheckButton")->click();
    button("rememberCheckButton")->click();
    EXPECT_EQ(service.calls(), (Calls{"setLogoutOnClose 1", "setLogoutOnClose 0"}));
}

TEST_F(OptionsPageTest, LoginChecksTheFieldsInOrderAndSendsTheTexts) {
    withService();
    showPage();
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        bool byReturn;
        const char* focused;  // null: sent
    };
    // The user name is checked before the password, so with both empty the focus goes to the user
    // field. Just an empty text counts as missing: three spaces are sent as they are, untrimmed.
    const Case cases[] = {
        {"both empty", "", "", false, "userLineEdit"},
        {"password empty, by Return", "ann", "", true, "passLineEdit"},
        {"user empty", "", "pw", false, "userLineEdit"},
        {"spaces are a name", "   ", "pw", false, nullptr},
        {"by Return", "ann", "Secret", true, nullptr},
    };
    for (const Case& c : cases) {
        service.clearCalls();
        field("userLineEdit")->setText(QString::fromLatin1(c.user));
        field("passLineEdit")->setText(QString::fromLatin1(c.password));
        // Moves the focus to a neutral widget first. Otherwise the focus left by the previous case
        // could satisfy the check below without the page having done anything.
        button("registerButton")->setFocus();
        auto title = c.focused ? answerNextBox("acceptButton") : nullptr;
        if (c.byReturn) {
            QTest::keyClick(field("passLineEdit"), Qt::Key_Return);
        } else {
            button("loginButton")->click();
        }
        if (c.focused) {
            EXPECT_EQ(*title, QStringLiteral("Missing parameters")) << c.name;
            EXPECT_EQ(page->focusWidget(), child(c.focused)) << c.name;
            EXPECT_TRUE(service.calls().empty()) << c.name;
        } else {
            EXPECT_EQ(service.calls(), Calls{"login " + std::string(c.user) + " " + c.password}) << c.name;
            EXPECT_TRUE(field("passLineEdit")->text().isEmpty()) << c.name << ": the password was handed over";
        }
    }
}

TEST_F(OptionsPageTest, LoggedInAndOutSwapTheFieldsAndTheButton) {
    withService();
    showPage();
    field("userLineEdit")->setText(QStringLiteral("typed"));
    field("passLineEdit")->setText(QStringLiteral("left over"));
    // The test plays the service's part by calling the page's own notifications. The name has a
    // letter outside ASCII, so a wrong conversion on the way to the label or the field would show.
    page->loggedIn(QStringLiteral("Zoë"));
    EXPECT_TRUE(shown("loggedInLabel"));
    EXPECT_EQ(child<QLabel>("loggedInLabel")->text(), QStringLiteral("Welcome! You are now logged in as: Zoë"));
    for (const char* name : {"userLineEdit", "passLineEdit", "registerButton"}) {
        EXPECT_FALSE(shown(name)) << name;
    }
    EXPECT_EQ(field("userLineEdit")->text(), QStringLiteral("Zoë"));
    EXPECT_TRUE(field("passLineEdit")->text().isEmpty());
    EXPECT_EQ(button("loginButton")->text(), QStringLiteral("Logout"));
    const QString infoLoggedIn = child<QLabel>("informationLabel")->text();
    EXPECT_FALSE(infoLoggedIn.contains(QStringLiteral("create a user account"))) << infoLoggedIn.toStdString();
    EXPECT_TRUE(infoLoggedIn.contains(QStringLiteral("You are logged in"))) << infoLoggedIn.toStdString();
    // Localizing sets the texts anew, and must choose the information text by the login state
    // instead of falling back to the logged-out one.
    page->localize();
    EXPECT_EQ(child<QLabel>("informationLabel")->text(), infoLoggedIn) << "a new language keeps the logged-in text";
    // One button serves both ways: it sends "logout" while logged in, and "login" with the field
    // texts after loggedOut().
    button("loginButton")->click();
    EXPECT_EQ(service.calls(), Calls{"logout"});

    page->loggedOut();
    EXPECT_FALSE(shown("loggedInLabel"));
    for (const char* name : {"userLineEdit", "passLineEdit", "registerButton"}) {
        EXPECT_TRUE(shown(name)) << name;
    }
    EXPECT_EQ(button("loginButton")->text(), QStringLiteral("Login"));
    EXPECT_TRUE(child<QLabel>("informationLabel")->text().contains(QStringLiteral("please create a user account")));
    // The name from loggedIn() is still in the user field, so typing a password is enough to send
    // "login Zoë pw".
    service.clearCalls();
    field("passLineEdit")->setText(QStringLiteral("pw"));
    button("loginButton")->click();
    EXPECT_EQ(service.calls(), Calls{"login Zoë pw"});
}

TEST_F(OptionsPageTest, RegistrationChecksFieldsAndPasswordsThenSignsUp) {
    withService();
    showPage();
    button("registerButton")->click();
    struct Case {
        const char* name;
        const char* fields[4];  // user, password, repeated password, e-mail
        const char* box;        // null: sent
        const char* focused;
    };
    // Empty fields are looked for in the order of the form, and before the passwords are compared:
    // "x" with an empty repeat is a missing parameter, not a password error. The comparison minds
    // upper and lower case, so "Secret" and "secret" differ, and the focus goes back to the first
    // password.
    const Case cases[] = {
        {"all empty", {"", "", "", ""}, "Missing parameters", "registerUserLineEdit"},
        {"first password empty", {"ann", "", "x", "a@b.example"}, "Missing parameters", "registerPassLineEdit1"},
        {"repeat empty", {"ann", "x", "", "a@b.example"}, "Missing parameters", "registerPassLineEdit2"},
        {"e-mail empty", {"ann", "x", "x", ""}, "Missing parameters", "registerEmailLineEdit"},
        {"case differs", {"ann", "Secret", "secret", "a@b.example"}, "Password error", "registerPassLineEdit1"},
        {"matching", {"ann", "Secret", "Secret", "a@b.example"}, nullptr, nullptr},
    };
    const char* names[] = {"registerUserLineEdit", "registerPassLineEdit1", "registerPassLineEdit2",
                           "registerEmailLineEdit"};
    for (const Case& c : cases) {
        service.clearCalls();
        for (int i = 0; i < 4; ++i) {
            field(names[i])->setText(QString::fromLatin1(c.fields[i]));
        }
        auto title = c.box ? answerNextBox("acceptButton") : nullptr;
        // Return in the last field submits the form, so the test needs no button for it.
        QTest::keyClick(field("registerEmailLineEdit"), Qt::Key_Return);
        if (c.box) {
            EXPECT_EQ(*title, QString::fromLatin1(c.box)) << c.name;
            EXPECT_EQ(page->focusWidget(), child(c.focused)) << c.name;
            EXPECT_TRUE(service.calls().empty()) << c.name;
        } else {
            // The call carries the e-mail first, then the name and the password once, which is not
            // the order of the fields on the form.
            EXPECT_EQ(service.calls(), Calls{"signUp a@b.example ann Secret"}) << c.name;
        }
        if (c.box == nullptr || std::string(c.box) == "Password error") {
            // The passwords are gone; the name and the address stay.
            EXPECT_TRUE(field("registerPassLineEdit1")->text().isEmpty()) << c.name;
            EXPECT_TRUE(field("registerPassLineEdit2")->text().isEmpty()) << c.name;
            EXPECT_EQ(field("registerUserLineEdit")->text(), QStringLiteral("ann")) << c.name;
            EXPECT_EQ(field("registerEmailLineEdit")->text(), QStringLiteral("a@b.example")) << c.name;
        }
    }
    // signedUp() opens a box of its own and does not return until it is answered, so the answer is
    // armed first. Afterwards the right panel must be back in place of the form.
    auto title = answerNextBox("acceptButton");
    page->signedUp();
    EXPECT_EQ(*title, QStringLiteral("Successful registration"));
    EXPECT_FALSE(shown("registerPanel"));
    EXPECT_TRUE(shown("rightPanel"));
}

TEST_F(OptionsPageTest, FocusCallsSelectTheFieldConcerned) {
    withService();
    showPage();
    struct Case {
        // A pointer to member lets one loop run the three focus methods, which differ just in the
        // field they concern.
        void (QtUI::OptionsPage::*call)();
        const char* field;
    };
    for (const Case& c : {Case{&QtUI::OptionsPage::focusRegisterUserName, "registerUserLineEdit"},
                          Case{&QtUI::OptionsPage::focusRegisterEmail, "registerEmailLineEdit"},
                          Case{&QtUI::OptionsPage::focusPassword, "passLineEdit"}}) {
        button("registerButton")->click();
        // The field needs some text, because selectedText() of an empty field is empty whether or
        // not the method selects anything.
        field(c.field)->setText(QStringLiteral("taken"));
        (page.get()->*c.call)();
        EXPECT_EQ(page->focusWidget(), child(c.field)) << c.field;
        EXPECT_EQ(field(c.field)->selectedText(), QStringLiteral("taken")) << c.field;
    }
}

TEST_F(OptionsPageTest, PanelsTakeThePlaceOfTheRightPanel) {
    withService();
    struct Step {
        const char* click;
        const char* visible;
    };
    // The first three clicks go from one panel straight to the other without closing it in
    // between, so each opening must also hide its rival. The two close buttons then both lead back
    // to the right panel.
    const Step steps[] = {{"followUsButton", "followUsPanel"},     {"registerButton", "registerPanel"},
                          {"followUsButton", "followUsPanel"},     {"followUsCloseButton", "rightPanel"},
                          {"registerButton", "registerPanel"},     {"registerCloseButton", "rightPanel"}};
    for (const Step& step : steps) {
        button(step.click)->click();
        for (const char* panel : {"rightPanel", "followUsPanel", "registerPanel"}) {
            // Exactly one of the three panels may be visible after each click; comparing the two
            // booleans checks the shown one and the hidden ones alike.
            EXPECT_EQ(shown(panel), std::string(panel) == step.visible) << step.click << " " << panel;
        }
        EXPECT_TRUE(shown("settingPanel"));
    }
}

// In the smallest main window (1000 x 600 less the 80-pixel menu) the settings column and the
// follow-us panel are taller than the page: their rows keep their heights and their order instead
// of being squeezed over each other, and the last one can be scrolled into view.
TEST_F(OptionsPageTest, ColumnsScrollInTheSmallestWindow) {
    withService();
    // Inside the window the page gets the space left to it, whatever its layout would ask for.
    struct Host {
        explicit Host(QWidget* hosted) : page(hosted) {}
        // The page belongs to the fixture's unique_ptr. Taking it out of the window here, before
        // the window member is destroyed, keeps Qt's parent from deleting it as well.
        ~Host() { page->setParent(nullptr); }
        QWidget window;
        QWidget* page;
    } host(page.get());
    page->setParent(&host.window);
    page->setGeometry(0, 0, 1000, 520);
    host.window.resize(1000, 520);
    host.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    struct Case {
        const char* open;  // the button that shows the column, or none
        const char* column;
        std::vector<const char*> rows;
    };
    // The rows are listed from top to bottom, and the loop relies on that: a row listed out of
    // place would be reported as an overlap. The first column is visible without a click, the
    // second must be opened.
    const Case cases[] = {
        {nullptr,
         "settingPanel",
         {"userLineEdit", "passLineEdit", "loginButton", "rememberCheckButton", "informationLabel", "followUsButton",
          "readLicenseButton", "clearResultHistoryButton", "readPrivacyButton"}},
        {"followUsButton",
         "followUsContentWidget",
         {"logoWidget", "whatIsThisProductLabel", "socialWidget", "productLinkButton", "orgLinkButton",
          "contactusButton", "orgLogoWidget"}},
    };
    for (const Case& c : cases) {
        if (c.open != nullptr) {
            button(c.open)->click();
            ui_testing::settle();
        }
        auto* column = child(c.column);
        // Starts at -1 so that a first row at the very top, y = 0, passes.
        int previousBottom = -1;
        for (const char* name : c.rows) {
            QWidget* row = child(name);
            const QRect box(row->mapTo(column, QPoint(0, 0)), row->size());
            EXPECT_GE(row->height(), row->minimumSizeHint().height() - 1) << name << " is squeezed";
            // QRect::bottom() is top + height - 1, so a row of height 30 at y = 0 ends at 29 and
            // the next one may start at 29 or lower. That tolerates one shared pixel line but no
            // real overlap.
            EXPECT_GE(box.top(), previousBottom) << name << " overlaps the row above it";
            previousBottom = box.bottom();
        }
        QWidget* last = child(c.rows.back());
        QScrollArea* area = nullptr;
        // Climbs from the last row to the nearest scroll area around it, so the test does not
        // depend on the area's name or on how deeply the rows are nested.
        for (QWidget* parent = last->parentWidget(); parent != nullptr && area == nullptr;
             parent = parent->parentWidget()) {
            area = qobject_cast<QScrollArea*>(parent);
        }
        ASSERT_NE(area, nullptr) << c.column << " does not scroll";
        area->ensureWidgetVisible(last, 0, 0);
        const QRect onPage(last->mapTo(page.get(), QPoint(0, 0)), last->size());
        // The viewport's geometry is relative to its scroll area, so it is moved into page
        // coordinates, where the row's rectangle already is. The row must lie wholly inside it,
        // not just touch it.
        EXPECT_TRUE(area->viewport()->geometry().translated(area->mapTo(page.get(), QPoint(0, 0))).contains(onPage))
            << c.rows.back() << " cannot be reached";
    }
}

// The panels' close texts set the width of their buttons and of the invisible counterweights, so a
// longer word is not cut and the title stays centred.
TEST_F(OptionsPageTest, PanelCloseTextsFitTheirButtons) {
    withService();
    showPage();
    QtUI::Dictionary::instance().setLanguage(QStringLiteral("de"));
    page->localize();
    // Each triple names the button that opens the panel, the panel's close button and the
    // counterweight on the other side of the title.
    for (const auto& [open, close, counterweight] :
         {std::tuple{"followUsButton", "followUsCloseButton", "followUsHiddenButton"},
          std::tuple{"registerButton", "registerCloseButton", "registerHiddenButton"}}) {
        button(open)->click();
        // Lets the layout take up the new text before widths are read; until then the buttons
        // could still have their old sizes.
        ui_testing::settle();
        QPushButton* closeButton = button(close);
        EXPECT_NE(closeButton->text(), QStringLiteral("Close")) << "the German dictionary is loaded";
        EXPECT_GE(closeButton->width(), closeButton->fontMetrics().horizontalAdvance(closeButton->text())) << close;
        EXPECT_EQ(button(counterweight)->width(), closeButton->width()) << counterweight;
    }
    // The dictionary is shared by the suite, and the other tests compare English texts.
    QtUI::Dictionary::instance().setLanguage(QStringLiteral("en"));
}

TEST_F(OptionsPageTest, ClearHistoryOnlyAfterOk) {
    withService();
    showPage();
    // Refusing comes first and must leave the service untouched; accepting must send exactly one
    // call. The title check shows that the box did appear in both rounds, since an unanswered
    // title stays empty.
    for (const auto& [answer, calls] : {std::pair{"rejectButton", Calls{}}, std::pair{"acceptButton", Calls{"clearResults"}}}) {
        service.clearCalls();
        auto title = answerNextBox(answer);
        button("clearResultHistoryButton")->click();
        EXPECT_EQ(*title, QStringLiteral("Clear History")) << answer;
        EXPECT_EQ(service.calls(), calls) << answer;
    }
}

TEST_F(OptionsPageTest, DocumentsOpenInInformationModeAndLeaveNoDialogBehind) {
    withService();
    showPage();
    struct Case {
        const char* button;
        const char* title;
        const char* closeBy;  // "ok" or "window"
    };
    // The licence is closed once by its button and once by the window, because both ways out must
    // leave no dialog among the page's children.
    const Case cases[] = {{"readLicenseButton", "End-user licence agreement", "ok"},
                          {"readLicenseButton", "End-user licence agreement", "window"},
                          {"readPrivacyButton", "Terms of use and privacy", "ok"}};
    for (const Case& c : cases) {
        // The checks sit in the callback, and without this flag the test would pass if no dialog
        // opened at all.
        bool seen = false;
        onNextModal([&](QWidget* dialog) {
            seen = true;
            EXPECT_NE(qobject_cast<QtUI::EULADialog*>(dialog), nullptr) << c.button;
            EXPECT_EQ(dialog->parentWidget(), page.get());
            EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(c.title));
            auto* accept = dialog->findChild<QPushButton*>(QStringLiteral("acceptButton"));
            EXPECT_EQ(accept->text(), QStringLiteral("OK"));
            EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("rejectButton"))->isVisible());
            auto* text = dialog->findChild<QTextBrowser*>(QStringLiteral("textBrowser"));
            // Asks for a text of real length, so that an empty or missing document fails here, and
            // so that the vertical scroll bar has a reason to show.
            EXPECT_GT(text->toPlainText().size(), 500);
            EXPECT_TRUE(text->verticalScrollBar()->isVisible());
            EXPECT_FALSE(text->horizontalScrollBar()->isVisible());
            EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0) << "long lines wrap";
            if (std::string(c.closeBy) == "ok") {
                accept->click();
            } else {
                dialog->close();
            }
        });
        button(c.button)->click();
        EXPECT_TRUE(seen) << c.button;
        // A deleteLater() is carried out by the event loop, and the test body has none running at
        // this point. Sending the deferred deletions by hand makes sure a dialog disposed of that
        // way is gone before the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(page->findChildren<QtUI::EULADialog*>().isEmpty()) << c.button;
    }
}

TEST_F(OptionsPageTest, DocumentDialogModesAndLocalizeKeepTheMode) {
    struct Case {
        QtUI::EULADialog::Kind kind;
        bool infoOnly;
        const char* accept;
        const char* reject;
    };
    // The kind chooses the pair of words, and information mode replaces the accept text by "OK"
    // and hides the reject button. The hidden button still has its text, so it is checked in each
    // case.
    const Case cases[] = {{QtUI::EULADialog::License, true, "OK", "Decline"},
                          {QtUI::EULADialog::License, false, "Accept", "Decline"},
                          {QtUI::EULADialog::Privacy, true, "OK", "No"},
                          {QtUI::EULADialog::Privacy, false, "Yes", "No"}};
    for (const Case& c : cases) {
        QtUI::EULADialog dialog(nullptr, c.infoOnly, Qt::WindowFlags(), c.kind);
        // The first pass looks at the dialog as constructed, the second after localize(), which
        // must not bring back the question texts or the reject button in information mode.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("acceptButton"))->text(), QString::fromLatin1(c.accept));
            auto* reject = dialog.findChild<QPushButton*>(QStringLiteral("rejectButton"));
            EXPECT_EQ(reject->text(), QString::fromLatin1(c.reject));
            EXPECT_EQ(reject->isVisibleTo(&dialog), !c.infoOnly);
            dialog.localize();
        }
        EXPECT_EQ(dialog.size(), QSize(760, 480));
        EXPECT_EQ(dialog.minimumSize(), QSize(760, 480));
    }
    // The reject button and the window's close both reject.
    QtUI::EULADialog question(nullptr, false, Qt::WindowFlags(), QtUI::EULADialog::Privacy);
    // One dialog is run three times, with a new answer armed before each exec(). Accepting in
    // between shows that the last result comes from closing the window and is not left over from
    // an earlier run.
    onNextModal([](QWidget* dialog) { dialog->findChild<QPushButton*>(QStringLiteral("rejectButton"))->click(); });
    EXPECT_EQ(question.exec(), QDialog::Rejected);
    onNextModal([](QWidget* dialog) { dialog->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click(); });
    EXPECT_EQ(question.exec(), QDialog::Accepted);
    onNextModal([](QWidget* dialog) { dialog->close(); });
    EXPECT_EQ(question.exec(), QDialog::Rejected);
}

TEST_F(OptionsPageTest, LinksOpenOverHttpsOrMail) {
    LinkCatcher links;
    withService();
    // The addresses are made from the suite's organization domain: the social links add "/follow/"
    // and a name, the company link puts "company." in front, and the contact link is a mail
    // address at the domain.
    const std::pair<const char*, const char*> cases[] = {
        {"twitterButton", "https://morvane.example/follow/twitter"},
        {"linkedinButton", "https://morvane.example/follow/linkedin"},
        {"youtubeButton", "https://morvane.example/follow/youtube"},
        {"vimeoButton", "https://morvane.example/follow/vimeo"},
        {"gplusButton", "https://morvane.example/follow/gplus"},
        {"facebookButton", "https://morvane.example/follow/facebook"},
        {"productLinkButton", "https://morvane.example"},
        {"orgLinkButton", "https://company.morvane.example"},
        {"contactusButton", "mailto:help@morvane.example"},
    };
    for (const auto& [name, address] : cases) {
        links.opened.clear();
        button(name)->click();
        // An ASSERT, because the next lines read the first element. The exact count also catches a
        // click that opens the link twice.
        ASSERT_EQ(links.opened.size(), 1u) << name;
        EXPECT_EQ(links.opened[0], QUrl(QString::fromLatin1(address))) << name;
        EXPECT_NE(links.opened[0].scheme(), QStringLiteral("http")) << name;
    }
    // An empty link opens nothing.
    button("twitterButton")->setProperty("link", QString());
    links.opened.clear();
    button("twitterButton")->click();
    EXPECT_TRUE(links.opened.empty());
}

// With nothing on the machine to open a link, the user is told so, with the address.
TEST_F(OptionsPageTest, LinkThatNothingOpensIsReported) {
    withService();
    std::vector<QUrl> tried;
    // Replaces the way the page opens links, so no handler for the desktop is needed here.
    // Returning false plays a machine on which the opening failed.
    page->setUrlOpener([&tried](const QUrl& url) {
        tried.push_back(url);
        return false;
    });
    for (const char* name : {"youtubeButton", "contactusButton"}) {
        tried.clear();
        QString text;
        const auto title = std::make_shared<QString>();
        onNextModal([&text, title](QWidget* box) {
            *title = box->windowTitle();
            // The text can be read from a QMessageBox only. If the box were of another type, the
            // text would stay empty and the address check below would fail.
            if (auto* message = qobject_cast<QMessageBox*>(box)) {
                text = message->text();
            }
            box->findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
        });
        button(name)->click();
        ASSERT_EQ(tried.size(), 1u) << name;
        EXPECT_EQ(*title, QStringLiteral("Link not opened")) << name;
        // The address is looked for in its HTML-escaped form, as it has to stand in a rich text.
        EXPECT_TRUE(text.contains(tried[0].toString().toHtmlEscaped())) << name << ": " << text.toStdString();
    }
}

TEST_F(OptionsPageTest, ComputeProductKeepsTheFollowUsPanelOpen) {
    // The application name belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QString name = QCoreApplication::applicationName();
    struct Case {
        const char* application;
        bool computeProduct;
    };
    // Both the name in capitals and the longer name in mixed case must count as the compute
    // product.
    for (const Case& c : {Case{"NUMBREL", true}, Case{"Numbrel Compute", true}, Case{"Vantrel", false}}) {
        QCoreApplication::setApplicationName(QString::fromLatin1(c.application));
        // A new page for each name, built after the name is set; the fixture's page was made under
        // the old one.
        QtUI::OptionsPage product;
        product.setBenchmarkService(&service);
        auto* panel = product.findChild<QWidget*>(QStringLiteral("followUsPanel"));
        auto* open = product.findChild<QPushButton*>(QStringLiteral("followUsButton"));
        auto* close = product.findChild<QPushButton*>(QStringLiteral("followUsCloseButton"));
        EXPECT_EQ(panel->isVisibleTo(&product), c.computeProduct) << c.application;
        EXPECT_EQ(open->isVisibleTo(&product), !c.computeProduct) << c.application;
        EXPECT_EQ(close->isEnabled(), !c.computeProduct) << c.application;
        // click() does nothing on a disabled button, so in the compute product the panel stays
        // open. In the other product the panel was closed already and must remain so.
        close->click();
        EXPECT_EQ(panel->isVisibleTo(&product), c.computeProduct) << c.application;
    }
    QCoreApplication::setApplicationName(name);
}

TEST_F(OptionsPageTest, SocialPicturesFollowTheScale) {
    // The same test runs at both scales, and this flag turns the expectations round: at ratio 1
    // the style sheets are empty, above it each names its retina picture.
    const bool retina = qApp->devicePixelRatio() > 1.0;
    for (const char* name : {"twitter", "linkedin", "youtube", "vimeo", "gplus", "facebook"}) {
        const QString sheet = button((std::string(name) + "Button").c_str())->styleSheet();
        EXPECT_EQ(sheet.contains(QStringLiteral(":/retina_social_%1.png").arg(QString::fromLatin1(name))), retina)
            << name;
        EXPECT_EQ(sheet.isEmpty(), !retina) << name;
    }
}

TEST_F(OptionsPageTest, PanelStatesMatchTheirReferences) {
    withService();
    showPage();
    struct State {
        const char* name;
        std::function<void()> enter;
    };
    // The states are entered one after another on the same page, so each begins where the last one
    // ended: registration is opened from the follow-us panel and closed again before logging in.
    // Reordering them, or leaving one out, can change the later pictures.
    const State states[] = {
        {"options_settings", [] {}},
        {"options_follow_us", [this] { button("followUsButton")->click(); }},
        {"options_registration",
         [this] {
             button("registerButton")->click();
             field("registerUserLineEdit")->setText(QStringLiteral("ann"));
         }},
        {"options_logged_in",
         [this] {
             button("registerCloseButton")->click();
             page->loggedIn(QStringLiteral("ann"));
         }},
    };
    // The scale goes into the file name, so the two programs keep separate references: at scale 2
    // the first one is options_settings_x2.png, with 2560 x 1440 pixels.
    const int scale = qRound(qApp->devicePixelRatio());
    for (const State& state : states) {
        state.enter();
        ui_testing::settle();
        const QImage shot = ui_testing::settledRender(page.get());
        const QString file = QStringLiteral("%1_x%2.png").arg(QString::fromLatin1(state.name)).arg(scale);
        // Saved before it is compared, so that the picture is there to look at when the comparison
        // fails.
        shot.save(file);
        EXPECT_EQ(shot.size(), QSize(1280, 720) * scale) << state.name;
        // An empty string means the picture matches; otherwise it says what differs, and the
        // failure message passes that on.
        const QString mismatch =
            ui_testing::matchReference(shot, QDir(QStringLiteral(VANTREL_UI_REFERENCE_DIR)).filePath(file));
        EXPECT_TRUE(mismatch.isEmpty()) << mismatch.toStdString() << "; the shot is in the build folder";
    }
}

} // namespace

#include "OptionsPageTest.moc"
