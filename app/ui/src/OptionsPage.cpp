/*
 * Builds the settings page: account, information and privacy on the left, and on the right either
 * the licensing or corporate column, the follow-us panel or the registration form. Form creates
 * the widgets, the constructor connects them, and setBenchmarkService decides which of them an
 * edition offers. Input goes to the service as login, sign-up, resolution and brightness calls;
 * the results of account calls come back later through loggedIn, loggedOut and signedUp. The login
 * state lives in loginKey, which localize, isLoggedIn and the login button's text share.
 */
#include "ui/OptionsPage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include <hexrt/log.h>
#include <service/BenchmarkService.h>

#include "FormParts.h"
#include "ui/ApplicationSetup.h"
#include "ui/Dictionary.h"
#include "ui/EULADialog.h"
#include "ui/MessageBox.h"

namespace QtUI {

namespace {

using form_parts::boxLayout;
using form_parts::named;

// The configuration entry that setBenchmarkService compares with "true".
constexpr int kCorporateConfigKey = 7;
// The service's value for "no brightness forced". Switching the forced brightness off, or
// unchecking the checked level, sends it: the tests that follow then run at the display's own
// brightness, as the switch says, instead of a forced half brightness.
constexpr double kNoForcedBrightness = -1.0;

// Selects by the object names given in Form and by the property "fitting" that FittingScrollArea
// sets on itself; both must stay in step with this text.
const char* const kPageStyleSheet = R"(
QPushButton { background-color: #54abe7; border: none; min-height: 40px; max-height: 40px; color: #ffffff; }
QPushButton:hover { background-color: #59b7ef; }
QPushButton:pressed { background-color: #4fa0dd; }
QPushButton:disabled { background-color: #ccc; color: #828282; }
QWidget#topBar { background-color: #2a5674; }
QLabel#titleLabel { color: #ffffff; font-weight: bold; font-size: 16px; }
QPushButton#customResCheckButton, QPushButton#forceBrightnessCheckButton, QPushButton#rememberCheckButton,
QPushButton#outTrafficCheckButton {
	min-width: 86px; max-width: 86px; min-height: 36px; max-height: 36px;
	background-color: #fff; color: #bbb; border: 1px solid #bbb;
}
QPushButton#customResCheckButton:checked, QPushButton#forceBrightnessCheckButton:checked,
QPushButton#rememberCheckButton:checked, QPushButton#outTrafficCheckButton:checked {
	background-color: #54abe7; color: #fff; border: none;
}
QPushButton#brightness0Button, QPushButton#brightness25Button, QPushButton#brightness50Button,
QPushButton#brightness75Button, QPushButton#brightness100Button { background-color: #ddd; color: #999; }
QPushButton#brightness0Button:checked, QPushButton#brightness25Button:checked, QPushButton#brightness50Button:checked,
QPushButton#brightness75Button:checked, QPushButton#brightness100Button:checked { background-color: #54abe7; color: #fff; }
QLabel#horizontalLine, QLabel#horizontalLine2, QLabel#horizontalLine3, QLabel#horizontalLine4, QLabel#horizontalLine5,
QLabel#horizontalLine6, QLabel#horizontalLine7 { background-color: #54abe7; max-height: 2px; }
QLabel#bottomLine1 { background-color: #4389b9; }
QLabel#bottomLine2 { background-color: #54abe7; }
QWidget#contentWidget { background-color: #ffffff; }
QScrollArea[fitting="true"], QWidget#fittingViewport { background: transparent; border: none; }
QScrollArea[fitting="true"] QScrollBar:vertical { border: none; background: #eee; width: 27px; margin: 10px; }
QScrollArea[fitting="true"] QScrollBar::handle:vertical { border-radius: 3px; background: #ccc; min-height: 40px; }
QScrollArea[fitting="true"] QScrollBar::add-line:vertical, QScrollArea[fitting="true"] QScrollBar::sub-line:vertical {
	border: none; height: 0px; }
QScrollArea[fitting="true"] QScrollBar::add-page:vertical, QScrollArea[fitting="true"] QScrollBar::sub-page:vertical {
	border: none; background: none; }
QLabel#informationTitleLabel, QLabel#userLabel, QLabel#corporateFeaturesLabel, QLabel#aboutLicensingTitleLabel,
QLabel#registerLabel { color: #54abe7; }
QLineEdit { background-color: #fff; color: #000; min-height: 40px; max-height: 40px; padding-left: 8px;
	border: 2px solid #bbb; }
QLineEdit:disabled { background-color: #eee; color: #bbb; }
QLineEdit#customResWidthEdit, QLineEdit#customResHeightEdit { min-width: 300px; max-width: 300px; }
QWidget#registerTopBar, QWidget#followUsTopBar { background-color: #2a5674; border: solid #28475c;
	border-width: 0px 0px 0px 1px; }
QLabel#registerTitleLabel, QLabel#followUsTitleLabel { background-color: #2a5674; color: #fff; font-weight: bold;
	font-size: 16px; }
QPushButton#registerCloseButton, QPushButton#registerHiddenButton, QPushButton#followUsCloseButton,
QPushButton#followUsHiddenButton {
	background-color: #2a5674; border: none; min-width: 70px; max-width: 70px; color: #fff; font-weight: normal;
	font-size: 16px;
}
QPushButton#registerCloseButton:hover, QPushButton#followUsCloseButton:hover { background-color: #2d5c7c; }
QPushButton#registerCloseButton:pressed, QPushButton#followUsCloseButton:pressed { background-color: #27516d; }
QPushButton#followUsCloseButton:disabled { color: #2a5674; }
QPushButton#registerHiddenButton, QPushButton#followUsHiddenButton { color: #2a5674; }
QLabel#orgLogoLabel { border-image: url(:/org_logo.png) 0 0 0 0 stretch stretch; }
QPushButton#twitterButton, QPushButton#linkedinButton, QPushButton#youtubeButton, QPushButton#vimeoButton,
QPushButton#gplusButton, QPushButton#facebookButton {
	background-color: transparent; min-width: 64px; max-width: 64px; min-height: 64px; max-height: 64px;
}
QPushButton#twitterButton { border-image: url(:/social_twitter.png) 0 0 0 0 stretch stretch; }
QPushButton#linkedinButton { border-image: url(:/social_linkedin.png) 0 0 0 0 stretch stretch; }
QPushButton#youtubeButton { border-image: url(:/social_youtube.png) 0 0 0 0 stretch stretch; }
QPushButton#vimeoButton { border-image: url(:/social_vimeo.png) 0 0 0 0 stretch stretch; }
QPushButton#gplusButton { border-image: url(:/social_gplus.png) 0 0 0 0 stretch stretch; }
QPushButton#facebookButton { border-image: url(:/social_facebook.png) 0 0 0 0 stretch stretch; }
)";

// A scroll area over a column, or a row of columns, whose texts wrap: the contents are as wide as
// the area and as high as the tallest column needs at that width, at least as high as the area.
// (A resizable scroll area would take the columns' minimum heights at their narrowest, which
// wrapped texts make far too tall.)
class FittingScrollArea : public QScrollArea {
public:
    // The contents must already have their layout, because the first fit() uses it. setWidget
    // makes the scroll area the owner of the contents.
    FittingScrollArea(QWidget* contents, QWidget* parent) : QScrollArea(parent) {
        setProperty("fitting", true);
        setFrameShape(QFrame::NoFrame);
        // Not needed, as fit() makes the contents exactly as wide as the viewport.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setObjectName(QStringLiteral("fittingViewport"));
        viewport()->setAutoFillBackground(false);
        setWidget(contents);
        contents->setAutoFillBackground(false);
        contents->installEventFilter(this);
        viewport()->installEventFilter(this);
        fit();
    }

protected:
    // Refits when the contents ask for a new layout, for instance after a change of language or
    // when a column is hidden, and when the viewport changes size. The base class sees the event
    // first, and its answer is returned, so no event is swallowed here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool handled = QScrollArea::eventFilter(watched, event);
        if ((watched == widget() && event->type() == QEvent::LayoutRequest) ||
            (watched == viewport() && event->type() == QEvent::Resize)) {
            fit();
        }
        return handled;
    }

private:
    // The least height of a column at its present width.
    static int columnHeight(const QWidget* column) {
        // A layout with wrapped labels needs more height the narrower it is, so it is asked for
        // its present width; others have one fixed minimum.
        const QLayout* layout = column->layout();
        return layout->hasHeightForWidth() ? layout->minimumHeightForWidth(column->width())
                                           : layout->minimumSize().height();
    }

    void fit() {
        QWidget* contents = widget();
        // Resizing the contents can raise the very events that call this method, so a nested call
        // returns at once.
        if (fitting) {
            return;
        }
        fitting = true;
        const int width = viewport()->width();
        // The width comes first and the layout is activated, because the columns must have their
        // new widths before their heights are measured.
        contents->resize(width, contents->height());
        contents->layout()->activate();
        int needed = 0;
        if (qobject_cast<QHBoxLayout*>(contents->layout()) != nullptr) {
            for (QWidget* column : contents->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                // isVisibleTo also works while the page itself is not shown yet, where isVisible
                // would be false for all columns. A hidden right column does not count.
                if (column->isVisibleTo(contents) && column->layout() != nullptr) {
                    needed = std::max(needed, columnHeight(column));
                }
            }
        } else {
            needed = columnHeight(contents);
        }
        // In a viewport 700 high, columns that need 900 and 620 give 900 and a scroll bar; if the
        // tallest needs 620, the contents are stretched to 700.
        contents->resize(width, std::max(needed, viewport()->height()));
        fitting = false;
    }

    bool fitting = false;
};

// The constructor replaces <name> with an entry of kSocialNames. Only the image changes; the sizes
// still come from the page's sheet.
const char* const kRetinaSocialStyleSheet =
    "QPushButton#<name>Button     {         border-image: url(:/retina_social_<name>.png) 0 0 0 0 stretch stretch;     }";

// Parallel to kSocialLinks. A name also forms the button's object name and thereby picks its image
// in the style sheet.
const char* const kSocialNames[] = {"twitter", "linkedin", "youtube", "vimeo", "gplus", "facebook"};
const char* const kSocialLinks[] = {FollowUsLinks::twitter, FollowUsLinks::linkedin, FollowUsLinks::youtube,
                                    FollowUsLinks::vimeo,   FollowUsLinks::gplus,    FollowUsLinks::facebook};
// The position carries the value: onBrightnessButtonClicked sends index times 0.25, so names and
// texts must stay in ascending steps of 25%.
const char* const kBrightnessNames[] = {"brightness0Button", "brightness25Button", "brightness50Button",
                                        "brightness75Button", "brightness100Button"};
const char* const kBrightnessTexts[] = {"0%", "25%", "50%", "75%", "100%"};

// The dynamic property in which a link button carries its address, so that one slot can serve all
// of them.
const char* const kLinkProperty = "link";

QString translated(const char* key) {
    return Dictionary::translate(QString::fromLatin1(key));
}

// An empty label drawn as a line by the style sheet.
QLabel* line(QWidget* parent, const char* name) {
    // The name must be one of the horizontalLine names in the style sheet, from which the line
    // gets its colour.
    auto* label = named(new QLabel(parent), name);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    label->setMaximumHeight(2);
    return label;
}

QSpacerItem* verticalSpacer() {
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

QSpacerItem* horizontalSpacer() {
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QLineEdit* lineEdit(QWidget* parent, const char* name, bool password = false) {
    auto* edit = named(new QLineEdit(parent), name);
    // The style sheet draws the border instead.
    edit->setFrame(false);
    if (password) {
        edit->setEchoMode(QLineEdit::Password);
    }
    return edit;
}

// A checkable button without a text. The on and off switches get theirs from setSwitchText, the
// brightness levels from their builder.
QPushButton* switchButton(QWidget* parent, const char* name) {
    auto* button = named(new QPushButton(parent), name);
    button->setCheckable(true);
    button->setFlat(true);
    return button;
}

// A field's value as the service takes it: base 10, 0 when empty.
int fieldValue(const QLineEdit* edit) {
    // toInt gives 0 for text it cannot convert as well; the validators set in the constructor
    // restrict what can be typed.
    return edit->text().isEmpty() ? 0 : edit->text().toInt(nullptr, 10);
}

} // namespace

// Keeps the widgets that the page uses after building. They belong to their Qt parents, and
// widgets needed only for the layout are reachable by object name alone.
struct OptionsPage::Form {
    QWidget* contentWidget = nullptr;
    QLabel* titleLabel = nullptr;
    QWidget* settingPanel = nullptr;
    // The right-hand column of the main panel. It is hidden while the follow-us or registration
    // panel is open, which gives that panel room.
    QWidget* rightPanel = nullptr;
    // Account.
    QLabel* userLabel = nullptr;
    // The welcome text with the user's name, shown instead of the name and password fields while
    // logged in.
    QLabel* loggedInLabel = nullptr;
    QLineEdit* userLineEdit = nullptr;
    QLineEdit* passLineEdit = nullptr;
    // Serves for logging out too: loggedIn and loggedOut exchange its slot and its text.
    QPushButton* loginButton = nullptr;
    QPushButton* registerButton = nullptr;
    QLabel* rememberMeLabel = nullptr;
    QPushButton* rememberCheckButton = nullptr;
    // Settings column.
    QLabel* informationTitleLabel = nullptr;
    QLabel* informationLabel = nullptr;
    QPushButton* followUsButton = nullptr;
    QPushButton* readLicenseButton = nullptr;
    QPushButton* clearResultHistoryButton = nullptr;
    QPushButton* readPrivacyButton = nullptr;
    // This label and the button after it are created, but localize hides both.
    QLabel* outTrafficLabel = nullptr;
    QPushButton* outTrafficCheckButton = nullptr;
    // Corporate features and about panel.
    QWidget* corporateFeaturesPanel = nullptr;
    QLabel* corporateFeaturesLabel = nullptr;
    QLabel* customResLabel = nullptr;
    QPushButton* customResCheckButton = nullptr;
    // Holds the two resolution fields and is enabled together with them by onCustomResChecked.
    QWidget* customResWidget = nullptr;
    QLabel* customResWidthLabel = nullptr;
    QLineEdit* customResWidthEdit = nullptr;
    QLabel* customResHeightLabel = nullptr;
    QLineEdit* customResHeightEdit = nullptr;
    QLabel* forceBrightnessLabel = nullptr;
    QPushButton* forceBrightnessCheckButton = nullptr;
    // From 0% to 100%; at most one is checked, which onBrightnessButtonClicked sees to.
    QPushButton* brightnessButtons[5] = {};
    QWidget* aboutPanel = nullptr;
    QLabel* aboutLicensingTitleLabel = nullptr;
    QLabel* aboutLicensingLabel = nullptr;
    // Follow-us panel.
    QWidget* followUsPanel = nullptr;
    QPushButton* followUsHiddenButton = nullptr;
    QLabel* followUsTitleLabel = nullptr;
    QPushButton* followUsCloseButton = nullptr;
    QLabel* whatIsThisProductLabel = nullptr;
    // Same order as kSocialNames.
    QPushButton* socialButtons[6] = {};
    QPushButton* productLinkButton = nullptr;
    QPushButton* orgLinkButton = nullptr;
    QPushButton* contactusButton = nullptr;
    // Registration panel.
    QWidget* registerPanel = nullptr;
    QPushButton* registerHiddenButton = nullptr;
    QLabel* registerTitleLabel = nullptr;
    QPushButton* registerCloseButton = nullptr;
    QLabel* registerLabel = nullptr;
    QLineEdit* registerUserLineEdit = nullptr;
    QLineEdit* registerPassLineEdit1 = nullptr;
    QLineEdit* registerPassLineEdit2 = nullptr;
    QLineEdit* registerEmailLineEdit = nullptr;
    QPushButton* submitButton = nullptr;

    // Lays out the settings area and the two side panels next to each other. All three are created
    // here, and the constructor then hides the side panels.
    void setupUi(QWidget* page) {
        page->setObjectName(QStringLiteral("OptionsPage"));
        page->setAutoFillBackground(false);
        page->setStyleSheet(QString::fromLatin1(kPageStyleSheet));

        auto* pageLayout = boxLayout(new QVBoxLayout(page), "verticalLayout_5", 0);
        contentWidget = named(new QWidget(page), "contentWidget");
        // Lets a plain QWidget paint the background the style sheet gives it.
        contentWidget->setAttribute(Qt::WA_StyledBackground);
        auto* contentLayout = boxLayout(new QHBoxLayout(contentWidget), "horizontalLayout_14", 0);

        auto* settingsWidget = named(new QWidget(contentWidget), "settingsWidget");
        // Keeps the settings readable when a side panel takes its share of the width.
        settingsWidget->setMinimumWidth(500);
        auto* settingsLayout = boxLayout(new QVBoxLayout(settingsWidget), "verticalLayout_9", 0);
        auto* topBar = named(new QWidget(settingsWidget), "topBar");
        topBar->setAttribute(Qt::WA_StyledBackground);
        auto* topBarLayout = boxLayout(new QHBoxLayout(topBar), "horizontalLayout", 0);
        titleLabel = named(new QLabel(topBar), "titleLabel");
        titleLabel->setFixedHeight(44);
        titleLabel->setAlignment(Qt::AlignCenter);
        topBarLayout->addWidget(titleLabel);
        auto* mainPanel = named(new QWidget(settingsWidget), "mainPanel");
        auto* mainLayout = boxLayout(new QHBoxLayout(mainPanel), "horizontalLayout_15", 0);
        // Both columns are built before the scroll area is made around mainPanel, since that
        // measures them in its constructor.
        buildSettingPanel(mainPanel);
        buildRightPanel(mainPanel);
        // Equal stretch gives both columns the same width; when the right one is hidden, the left
        // one has the whole panel.
        mainLayout->addWidget(settingPanel, 1);
        mainLayout->addWidget(rightPanel, 1);
        settingsLayout->addWidget(topBar);
        // The columns scroll when the window is lower than they are, instead of squeezing their
        // buttons and fields over each other.
        settingsLayout->addWidget(named(new FittingScrollArea(mainPanel, settingsWidget), "mainPanelScrollArea"));

        buildFollowUsPanel(contentWidget);
        buildRegisterPanel(contentWidget);
        // Hidden widgets take no space in a layout: alone, the settings fill the page, and beside
        // one open panel the stretch factors are equal.
        contentLayout->addWidget(settingsWidget, 1);
        contentLayout->addWidget(followUsPanel, 1);
        contentLayout->addWidget(registerPanel, 1);
        pageLayout->addWidget(contentWidget);

        // Two lines along the lower edge, 1 and 2 pixels high, coloured through their object
        // names.
        for (auto [name, height] : {std::pair{"bottomLine1", 1}, std::pair{"bottomLine2", 2}}) {
            auto* bottom = named(new QLabel(page), name);
            bottom->setFixedHeight(height);
            pageLayout->addWidget(bottom);
        }
        // Comes last, because it names widgets from all the builders above.
        setTabOrder(page);
    }

    // Creates the widgets first and then adds them from top to bottom, so the second block shows
    // the order on screen. Most texts are missing here, as localize sets them.
    void buildSettingPanel(QWidget* parent) {
        settingPanel = named(new QWidget(parent), "settingPanel");
        auto* layout = boxLayout(new QVBoxLayout(settingPanel), "verticalLayout_12", 16, 62, -1, 62, -1);
        userLabel = named(new QLabel(settingPanel), "userLabel");
        userLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        loggedInLabel = named(new QLabel(settingPanel), "loggedInLabel");
        userLineEdit = lineEdit(settingPanel, "userLineEdit");
        passLineEdit = lineEdit(settingPanel, "passLineEdit", true);
        auto* buttons = named(new QWidget(settingPanel), "widget");
        auto* buttonsLayout = boxLayout(new QHBoxLayout(buttons), "horizontalLayout_13", 20);
        loginButton = named(new QPushButton(buttons), "loginButton");
        registerButton = named(new QPushButton(buttons), "registerButton");
        for (QPushButton* button : {loginButton, registerButton}) {
            button->setFlat(true);
            buttonsLayout->addWidget(button);
        }
        auto* remember = named(new QWidget(settingPanel), "widget_2");
        auto* rememberLayout = boxLayout(new QHBoxLayout(remember), "horizontalLayout_16", 0);
        rememberMeLabel = named(new QLabel(remember), "rememberMeLabel");
        rememberCheckButton = named(new QPushButton(remember), "rememberCheckButton");
        // Switched on in the constructor before its signal is connected, so that the initial state
        // sends nothing to the service.
        rememberCheckButton->setCheckable(true);
        rememberLayout->addWidget(rememberMeLabel);
        rememberLayout->addWidget(rememberCheckButton);

        informationTitleLabel = named(new QLabel(settingPanel), "informationTitleLabel");
        informationLabel = named(new QLabel(settingPanel), "informationLabel");
        // Wrapping is what makes the column's height depend on its width, the case
        // FittingScrollArea is written for.
        informationLabel->setWordWrap(true);
        followUsButton = named(new QPushButton(settingPanel), "followUsButton");
        readLicenseButton = named(new QPushButton(settingPanel), "readLicenseButton");
        clearResultHistoryButton = named(new QPushButton(settingPanel), "clearResultHistoryButton");
        auto* privacy = named(new QWidget(settingPanel), "widget_4");
        privacy->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* privacyLayout = boxLayout(new QHBoxLayout(privacy), "horizontalLayout_2", 10);
        readPrivacyButton = named(new QPushButton(privacy), "readPrivacyButton");
        outTrafficLabel = named(new QLabel(QStringLiteral("Outgoing traffic:"), privacy), "outTrafficLabel");
        outTrafficLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        outTrafficCheckButton = named(new QPushButton(privacy), "outTrafficCheckButton");
        // Not checkable, so its text does not follow a toggle; a click opens the privacy document.
        outTrafficCheckButton->setFlat(true);
        privacyLayout->addWidget(readPrivacyButton);
        privacyLayout->addWidget(outTrafficLabel);
        privacyLayout->addWidget(outTrafficCheckButton);

        layout->addWidget(userLabel);
        layout->addWidget(line(settingPanel, "horizontalLine"));
        layout->addWidget(loggedInLabel);
        layout->addWidget(userLineEdit);
        layout->addWidget(passLineEdit);
        layout->addWidget(buttons);
        layout->addWidget(remember);
        layout->addWidget(line(settingPanel, "horizontalLine2"));
        layout->addWidget(informationTitleLabel);
        layout->addWidget(informationLabel);
        layout->addWidget(line(settingPanel, "horizontalLine3"));
        layout->addWidget(followUsButton);
        layout->addWidget(readLicenseButton);
        layout->addWidget(clearResultHistoryButton);
        layout->addWidget(line(settingPanel, "horizontalLine7"));
        layout->addWidget(privacy);
        // Takes up spare height, so that the rows stay together at the top.
        layout->addItem(verticalSpacer());
    }

    // Stacks the corporate features over the licensing text. Once a service is set,
    // setBenchmarkService leaves just one of the two visible.
    void buildRightPanel(QWidget* parent) {
        rightPanel = named(new QWidget(parent), "rightPanel");
        auto* layout = boxLayout(new QVBoxLayout(rightPanel), "verticalLayout_11", 16, 62, -1, 62, -1);

        corporateFeaturesPanel = named(new QWidget(rightPanel), "corporateFeaturesPanel");
        auto* corporateLayout = boxLayout(new QVBoxLayout(corporateFeaturesPanel), "verticalLayout", 16);
        corporateFeaturesLabel = named(new QLabel(corporateFeaturesPanel), "corporateFeaturesLabel");
        corporateFeaturesLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto* customResRow = new QHBoxLayout();
        customResRow->setObjectName(QStringLiteral("horizontalLayout_11"));
        customResRow->setSpacing(6);
        customResLabel = named(new QLabel(corporateFeaturesPanel), "customResLabel");
        customResCheckButton = switchButton(corporateFeaturesPanel, "customResCheckButton");
        // Keeps the switch at its own size, so that the label takes the rest of the row.
        customResCheckButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        customResRow->addWidget(customResLabel);
        customResRow->addWidget(customResCheckButton);

        customResWidget = named(new QWidget(corporateFeaturesPanel), "customResWidget");
        auto* customResLayout = boxLayout(new QVBoxLayout(customResWidget), "verticalLayout_10", 16);
        auto* widthRow = boxLayout(new QHBoxLayout(), "horizontalLayout_6", 0, 20, 0, -1, -1);
        customResWidthLabel = named(new QLabel(customResWidget), "customResWidthLabel");
        customResWidthEdit = resolutionEdit(customResWidget, "customResWidthEdit");
        widthRow->addWidget(customResWidthLabel);
        widthRow->addWidget(customResWidthEdit);
        auto* heightRow = boxLayout(new QHBoxLayout(), "horizontalLayout_7", 0, 20, 0, -1, 0);
        customResHeightLabel = named(new QLabel(customResWidget), "customResHeightLabel");
        customResHeightEdit = resolutionEdit(customResWidget, "customResHeightEdit");
        heightRow->addWidget(customResHeightLabel);
        heightRow->addWidget(customResHeightEdit);
        customResLayout->addLayout(widthRow);
        customResLayout->addLayout(heightRow);

        auto* brightnessWidget = named(new QWidget(corporateFeaturesPanel), "forceBrightnessWidget");
        auto* brightnessLayout = boxLayout(new QVBoxLayout(brightnessWidget), "verticalLayout_7", 16);
        auto* switchRow = boxLayout(new QHBoxLayout(), "horizontalLayout_4", 0, -1, -1, -1, 0);
        forceBrightnessLabel =
            named(new QLabel(QStringLiteral("Force display brightness"), brightnessWidget), "forceBrightnessLabel");
        forceBrightnessCheckButton = switchButton(brightnessWidget, "forceBrightnessCheckButton");
        forceBrightnessCheckButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        switchRow->addWidget(forceBrightnessLabel);
        switchRow->addWidget(forceBrightnessCheckButton);
        auto* levelsRow = new QHBoxLayout();
        levelsRow->setObjectName(QStringLiteral("horizontalLayout_8"));
        levelsRow->setSpacing(0);
        // The loop index becomes the level's position in brightnessButtons, from which its value
        // is calculated later.
        for (int i = 0; i < 5; ++i) {
            auto* level = switchButton(brightnessWidget, kBrightnessNames[i]);
            level->setText(QString::fromLatin1(kBrightnessTexts[i]));
            // Ignoring the texts' widths makes the five levels share the row equally; by their
            // size hints "100%" would be wider than "0%".
            level->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            levelsRow->addWidget(level);
            brightnessButtons[i] = level;
        }
        brightnessLayout->addLayout(switchRow);
        brightnessLayout->addLayout(levelsRow);

        corporateLayout->addWidget(corporateFeaturesLabel);
        corporateLayout->addWidget(line(corporateFeaturesPanel, "horizontalLine4"));
        corporateLayout->addLayout(customResRow);
        corporateLayout->addWidget(customResWidget);
        corporateLayout->addWidget(brightnessWidget);
        corporateLayout->addItem(verticalSpacer());

        aboutPanel = named(new QWidget(rightPanel), "aboutPanel");
        auto* aboutLayout = boxLayout(new QVBoxLayout(aboutPanel), "verticalLayout_13", 16);
        aboutLicensingTitleLabel = named(new QLabel(aboutPanel), "aboutLicensingTitleLabel");
        aboutLicensingTitleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        aboutLicensingLabel = named(new QLabel(aboutPanel), "aboutLicensingLabel");
        aboutLicensingLabel->setWordWrap(true);
        aboutLayout->addWidget(aboutLicensingTitleLabel);
        aboutLayout->addWidget(line(aboutPanel, "horizontalLine5"));
        aboutLayout->addWidget(aboutLicensingLabel);
        aboutLayout->addItem(verticalSpacer());

        auto* fpsWidget = named(new QWidget(rightPanel), "fpsWidget");
        boxLayout(new QVBoxLayout(fpsWidget), "verticalLayout_8", 16);

        layout->addWidget(corporateFeaturesPanel);
        layout->addWidget(aboutPanel);
        layout->addWidget(fpsWidget);
    }

    static QLineEdit* resolutionEdit(QWidget* parent, const char* name) {
        QLineEdit* edit = lineEdit(parent, name);
        // The custom resolution switch starts off; onCustomResChecked enables the fields.
        edit->setEnabled(false);
        edit->setMinimumSize(312, 44);
        edit->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        return edit;
    }

    // A side panel's bar: a hidden button that balances the close button, the title, the close button.
    static QWidget* panelTopBar(QWidget* parent, const char* name, const char* layoutName, QPushButton** hidden,
                                const char* hiddenName, QLabel** title, const char* titleName, QPushButton** close,
                                const char* closeName) {
        // The three widgets go back to the caller through the pointer arguments and so land
        // directly in the form's fields. The bar itself is returned for the caller to place, as it
        // is not in a layout yet.
        auto* bar = named(new QWidget(parent), name);
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setFixedHeight(44);
        auto* layout = boxLayout(new QHBoxLayout(bar), layoutName, 10, 1, 0, 0, 0);
        *hidden = named(new QPushButton(QStringLiteral("Close"), bar), hiddenName);
        *title = named(new QLabel(bar), titleName);
        (*title)->setAlignment(Qt::AlignCenter);
        *close = named(new QPushButton(bar), closeName);
        for (QPushButton* button : {*hidden, *close}) {
            button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
            button->setFlat(false);
        }
        layout->addWidget(*hidden);
        // Equal spacers on both sides centre the title only if the hidden and the visible button
        // are equally wide, which localize sees to after changing their text.
        layout->addItem(horizontalSpacer());
        layout->addWidget(*title);
        layout->addItem(horizontalSpacer());
        layout->addWidget(*close);
        return bar;
    }

    // Bar on top, and below it a scrolling column with logo, text, social buttons and links. The
    // link buttons differ only in the address they carry as a property.
    void buildFollowUsPanel(QWidget* parent) {
        followUsPanel = named(new QWidget(parent), "followUsPanel");
        auto* layout = boxLayout(new QVBoxLayout(followUsPanel), "verticalLayout_2", 0);
        QWidget* bar = panelTopBar(followUsPanel, "followUsTopBar", "horizontalLayout_18", &followUsHiddenButton,
                                   "followUsHiddenButton", &followUsTitleLabel, "followUsTitleLabel",
                                   &followUsCloseButton, "followUsCloseButton");
        auto* content = named(new QWidget(followUsPanel), "followUsContentWidget");
        auto* contentLayout = boxLayout(new QVBoxLayout(content), "verticalLayout_3", 16, 62, -1, 62, -1);

        auto* logoWidget = named(new QWidget(content), "logoWidget");
        auto* logoLayout = boxLayout(new QHBoxLayout(logoWidget), "horizontalLayout_5", 6, 11, 11, 11, 11);
        auto* logoLabel = named(new QLabel(logoWidget), "logoLabel");
        logoLabel->setPixmap(QPixmap(QStringLiteral(":/logo.png")));
        logoLabel->setAlignment(Qt::AlignCenter);
        logoLayout->addWidget(logoLabel);

        whatIsThisProductLabel = named(new QLabel(content), "whatIsThisProductLabel");
        // Its height follows from the panel's width, so the column is put in a FittingScrollArea.
        whatIsThisProductLabel->setWordWrap(true);

        auto* socialWidget = named(new QWidget(content), "socialWidget");
        socialWidget->setFixedHeight(164);
        socialWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        auto* grid = new QGridLayout(socialWidget);
        grid->setObjectName(QStringLiteral("gridLayout_2"));
        grid->setSpacing(12);
        grid->setContentsMargins(88, -1, 88, -1);
        for (int i = 0; i < 6; ++i) {
            auto* button = named(new QPushButton(socialWidget),
                                 (std::string(kSocialNames[i]) + "Button").c_str());
            button->setProperty(kLinkProperty, QString::fromLatin1(kSocialLinks[i]));
            // Fills two rows of three: index 4 goes to row 1, column 1.
            grid->addWidget(button, i / 3, i % 3);
            socialButtons[i] = button;
        }

        productLinkButton = named(new QPushButton(QStringLiteral("Product Link"), content), "productLinkButton");
        // The address depends on the application's domain and is filled in by setBenchmarkService,
        // as is that of the contact button.
        productLinkButton->setProperty(kLinkProperty, QString());
        orgLinkButton = named(new QPushButton(content), "orgLinkButton");
        orgLinkButton->setProperty(kLinkProperty, QString::fromLatin1(FollowUsLinks::companySite));
        contactusButton = named(new QPushButton(content), "contactusButton");
        contactusButton->setProperty(kLinkProperty, QString());

        auto* orgLogoWidget = named(new QWidget(content), "orgLogoWidget");
        auto* orgLogoLayout = boxLayout(new QHBoxLayout(orgLogoWidget), "horizontalLayout_19", 6, 11, 11, 11, 11);
        auto* orgLogoLabel = named(new QLabel(orgLogoWidget), "orgLogoLabel");
        // The logo is a border image from the style sheet, which gives a label no size hint, so
        // its limits are set here.
        orgLogoLabel->setMinimumSize(142, 29);
        orgLogoLabel->setMaximumSize(242, 29);
        // Pushes the logo to the right-hand side.
        orgLogoLayout->addItem(horizontalSpacer());
        orgLogoLayout->addWidget(orgLogoLabel);

        contentLayout->addWidget(logoWidget);
        contentLayout->addWidget(whatIsThisProductLabel);
        contentLayout->addWidget(socialWidget);
        contentLayout->addWidget(productLinkButton);
        contentLayout->addWidget(orgLinkButton);
        contentLayout->addWidget(contactusButton);
        contentLayout->addWidget(orgLogoWidget);
        contentLayout->addItem(verticalSpacer());
        layout->addWidget(bar);
        layout->addWidget(named(new FittingScrollArea(content, followUsPanel), "followUsScrollArea"));
    }

    // The form for a new account. Its fields hold single lines without wrapped texts, and the
    // column goes into the panel directly instead of into a scroll area.
    void buildRegisterPanel(QWidget* parent) {
        registerPanel = named(new QWidget(parent), "registerPanel");
        auto* layout = boxLayout(new QVBoxLayout(registerPanel), "verticalLayout_4", 0);
        QWidget* bar = panelTopBar(registerPanel, "registerTopBar", "horizontalLayout_20", &registerHiddenButton,
                                   "registerHiddenButton", &registerTitleLabel, "registerTitleLabel",
                                   &registerCloseButton, "registerCloseButton");
        auto* content = named(new QWidget(registerPanel), "registerContentWidget");
        auto* contentLayout = boxLayout(new QVBoxLayout(content), "verticalLayout_6", 16, 62, -1, 62, -1);
        registerLabel = named(new QLabel(content), "registerLabel");
        registerUserLineEdit = lineEdit(content, "registerUserLineEdit");
        registerPassLineEdit1 = lineEdit(content, "registerPassLineEdit1", true);
        // The password is asked for twice; onSubmitButtonClicked compares the two entries before
        // anything is sent.
        registerPassLineEdit2 = lineEdit(content, "registerPassLineEdit2", true);
        registerEmailLineEdit = lineEdit(content, "registerEmailLineEdit");
        submitButton = named(new QPushButton(content), "submitButton");
        submitButton->setFlat(true);
        contentLayout->addWidget(registerLabel);
        contentLayout->addWidget(line(content, "horizontalLine6"));
        // The casts give the braced list the one element type that a range-for needs.
        for (QWidget* field : {static_cast<QWidget*>(registerUserLineEdit), static_cast<QWidget*>(registerPassLineEdit1),
                               static_cast<QWidget*>(registerPassLineEdit2), static_cast<QWidget*>(registerEmailLineEdit),
                               static_cast<QWidget*>(submitButton)}) {
            contentLayout->addWidget(field);
        }
        contentLayout->addItem(verticalSpacer());
        layout->addWidget(bar);
        layout->addWidget(content);
    }

    // Links the widgets into one chain by joining each to its predecessor: for A, B, C it calls
    // (A, B) and (B, C). A new focusable widget has to be added to the list, otherwise it keeps
    // the place Qt gave it on creation.
    void setTabOrder(QWidget* page) {
        std::vector<QWidget*> order = {userLineEdit, passLineEdit, loginButton, registerButton, rememberCheckButton,
                                       followUsButton, readLicenseButton, clearResultHistoryButton,
                                       customResCheckButton, customResHeightEdit, customResWidthEdit,
                                       forceBrightnessCheckButton};
        order.insert(order.end(), std::begin(brightnessButtons), std::end(brightnessButtons));
        order.insert(order.end(), std::begin(socialButtons), std::end(socialButtons));
        order.insert(order.end(), {productLinkButton, orgLinkButton, contactusButton, registerUserLineEdit,
                                   registerPassLineEdit1, registerPassLineEdit2, registerEmailLineEdit, submitButton,
                                   followUsHiddenButton, followUsCloseButton, registerHiddenButton,
                                   registerCloseButton});
        for (std::size_t i = 1; i < order.size(); ++i) {
            page->setTabOrder(order[i - 1], order[i]);
        }
    }
};

// Builds the form, sets the initial states, connects the signals and fills in the texts. By
// default links are opened by the desktop; setUrlOpener can replace that. Without a service the
// page already works as a form, and the slots that need one return early.
OptionsPage::OptionsPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Form>()), openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    ui->setupUi(this);
    if (devicePixelRatioF() > 1.0) {
        for (int i = 0; i < 6; ++i) {
            // A sheet on the button itself takes precedence over the page's, so the sharper image
            // replaces the ordinary one.
            ui->socialButtons[i]->setStyleSheet(
                QString::fromLatin1(kRetinaSocialStyleSheet).replace(QStringLiteral("<name>"), kSocialNames[i]));
        }
    }
    // Allows what fits an int and no negative number. The lower limit kMaxCustomResolution is
    // checked in onCustomResEdited, which can explain the refusal.
    ui->customResWidthEdit->setValidator(new QIntValidator(0, 2147483647, this));
    ui->customResHeightEdit->setValidator(new QIntValidator(0, 2147483647, this));
    // Before the toggled signal is connected below, so that onRememberChecked is not called for
    // the default.
    ui->rememberCheckButton->setChecked(true);
    for (QPushButton* level : ui->brightnessButtons) {
        connect(level, &QPushButton::clicked, this, &OptionsPage::onBrightnessButtonClicked);
        // The levels can be chosen only after the force brightness switch is turned on.
        level->setEnabled(false);
    }
    ui->followUsPanel->hide();
    ui->registerPanel->hide();

    // toggled reports changes made by code too, while the levels above use clicked, which
    // setChecked does not send. forceBrightness depends on that difference.
    connect(ui->forceBrightnessCheckButton, &QPushButton::toggled, this, &OptionsPage::forceBrightness);
    connect(ui->followUsButton, &QPushButton::clicked, this, &OptionsPage::onFollowUsClicked);
    connect(ui->followUsCloseButton, &QPushButton::clicked, this, &OptionsPage::onFollowUsCloseClicked);
    connect(ui->registerButton, &QPushButton::clicked, this, &OptionsPage::onRegisterClicked);
    connect(ui->registerCloseButton, &QPushButton::clicked, this, &OptionsPage::onRegisterCloseClicked);
    connect(ui->readLicenseButton, &QPushButton::clicked, this, &OptionsPage::onReadEULAClicked);
    connect(ui->readPrivacyButton, &QPushButton::clicked, this, &OptionsPage::onReadPrivacyClicked);
    connect(ui->clearResultHistoryButton, &QPushButton::clicked, this, &OptionsPage::onClearResultsClicked);
    connect(ui->submitButton, &QPushButton::clicked, this, &OptionsPage::onSubmitButtonClicked);
    for (QLineEdit* field : {ui->registerUserLineEdit, ui->registerPassLineEdit1, ui->registerPassLineEdit2,
                             ui->registerEmailLineEdit}) {
        // Return in a field of the form acts like the submit button, with the same checks.
        connect(field, &QLineEdit::returnPressed, this, &OptionsPage::onSubmitButtonClicked);
    }
    connect(ui->loginButton, &QPushButton::clicked, this, &OptionsPage::onLoginClicked);
    connect(ui->userLineEdit, &QLineEdit::returnPressed, this, &OptionsPage::onLoginClicked);
    connect(ui->passLineEdit, &QLineEdit::returnPressed, this, &OptionsPage::onLoginClicked);
    // Connected after the default state was set above.
    connect(ui->rememberCheckButton, &QPushButton::toggled, this, &OptionsPage::onRememberChecked);
    connect(ui->customResCheckButton, &QPushButton::toggled, this, &OptionsPage::onCustomResChecked);
    connect(ui->outTrafficCheckButton, &QPushButton::clicked, this, &OptionsPage::onOutTrafficClicked);
    for (QLineEdit* field : {ui->customResWidthEdit, ui->customResHeightEdit}) {
        // Both signals lead to the same slot: textChanged passes on each keystroke,
        // editingFinished confirms the value when the field is left.
        connect(field, &QLineEdit::editingFinished, this, &OptionsPage::onCustomResEdited);
        connect(field, &QLineEdit::textChanged, this, &OptionsPage::onCustomResEdited);
    }
    // A second slot on the same signal keeps the switch's text in step with its state, apart from
    // the slot that acts on it.
    for (QPushButton* button : {ui->customResCheckButton, ui->forceBrightnessCheckButton, ui->rememberCheckButton}) {
        connect(button, &QPushButton::toggled, this, &OptionsPage::onButtonChecked);
    }
    std::vector<QPushButton*> links(std::begin(ui->socialButtons), std::end(ui->socialButtons));
    links.insert(links.end(), {ui->productLinkButton, ui->orgLinkButton, ui->contactusButton});
    // One slot for the six social and three other link buttons; it reads the address from the
    // button that was clicked.
    for (QPushButton* link : links) {
        connect(link, &QPushButton::clicked, this, &OptionsPage::onExternalLinkClicked);
    }

    ui->loggedInLabel->hide();
    // The page starts logged out. This must come before localize, which translates the key for the
    // login button.
    loginKey = QStringLiteral("Login");
    // Works by clicking a button, so the connections above have to exist.
    applyComputeProductRule();
    localize();
}

// Defined here because deleting the form through its unique_ptr needs the complete type, which
// only this source file has.
OptionsPage::~OptionsPage() = default;

// If the application's name contains the given word in upper or lower case, the follow-us panel
// opens and its own buttons can no longer open or close it. The style sheet gives the disabled
// close button the colour of the bar, so its text vanishes but its width still balances the title.
void OptionsPage::applyComputeProductRule() {
    if (!QCoreApplication::applicationName().toLower().contains(QLatin1String("numbrel"))) {
        return;
    }
    ui->followUsButton->click();
    ui->followUsButton->hide();
    ui->followUsCloseButton->setEnabled(false);
}

// Null is allowed: it is stored, the slots test for it and the rest is skipped. Otherwise the
// links are completed from the organisation's domain, which must be set by then, and the page is
// switched to the corporate or the ordinary edition.
void OptionsPage::setBenchmarkService(BenchmarkService* service) {
    benchmarkService = service;
    if (!service) {
        return;
    }
    const QString domain = QCoreApplication::organizationDomain();
    ui->productLinkButton->setText(domain);
    ui->productLinkButton->setProperty(kLinkProperty, QStringLiteral("https://") + domain);
    ui->contactusButton->setProperty(kLinkProperty, QStringLiteral("mailto:%1@%2")
                                                        .arg(QString::fromLatin1(FollowUsLinks::contactMailbox), domain));

    // Exactly "true" counts; any other text, including an empty one, means the ordinary edition.
    const bool corporate = QString::fromUtf8(service->getConfig(kCorporateConfigKey)) == QLatin1String("true");
    // In the corporate edition these account and licence widgets stay visible but disabled, while
    // the lines below hide the privacy button and exchange the panels.
    for (QWidget* widget : {static_cast<QWidget*>(ui->userLineEdit), static_cast<QWidget*>(ui->passLineEdit),
                            static_cast<QWidget*>(ui->registerButton), static_cast<QWidget*>(ui->loginButton),
                            static_cast<QWidget*>(ui->rememberCheckButton), static_cast<QWidget*>(ui->rememberMeLabel),
                            static_cast<QWidget*>(ui->readLicenseButton)}) {
        widget->setEnabled(!corporate);
    }
    ui->readPrivacyButton->setVisible(!corporate);
    ui->aboutPanel->setVisible(!corporate);
    ui->corporateFeaturesPanel->setVisible(corporate);
}

// Can be called at any time and as often as needed: it rebuilds all texts from the dictionary and
// the stored state, namely loginKey, userName and the switches. loggedIn and loggedOut rely on
// this and only change that state before calling it.
void OptionsPage::localize() {
    const std::pair<QWidget*, const char*> texts[] = {
        {ui->titleLabel, "TabSettings"},
        {ui->corporateFeaturesLabel, "CorporateFeatures"},
        {ui->informationTitleLabel, "NotRegisteredSectionTitle"},
        // A logged-in user is not asked to create an account.
        {ui->informationLabel, isLoggedIn() ? "RegisteredSectionBody" : "NotRegisteredSectionBody"},
        {ui->followUsButton, "FollowUs"},
        {ui->readLicenseButton, "ReadLicense"},
        {ui->readPrivacyButton, "ReadPrivacy"},
        {ui->clearResultHistoryButton, "ClearHistoryDialogTitle"},
        {ui->aboutLicensingTitleLabel, "CorporateCommercialTitle"},
        {ui->aboutLicensingLabel, "CorporateCommercial"},
        {ui->customResLabel, "SetOnscrResolution"},
        {ui->customResWidthLabel, "Width"},
        {ui->customResHeightLabel, "Height"},
        {ui->userLabel, "User"},
        {ui->registerButton, "Register"},
        {ui->registerCloseButton, "Close"},
        {ui->registerTitleLabel, "RegistrationForm"},
        {ui->registerLabel, "FillTheForm"},
        {ui->submitButton, "Register"},
        {ui->rememberMeLabel, "RememberMe"},
        {ui->followUsTitleLabel, "FollowUs"},
        {ui->followUsCloseButton, "Close"},
        {ui->whatIsThisProductLabel, "FollowUsSectionBody"},
        {ui->contactusButton, "ContactUs"},
    };
    for (const auto& [widget, key] : texts) {
        const QString text = translated(key);
        // QWidget has no setText, so the table's entries are tried as a label and then as a
        // button. A widget of another type would be passed over silently.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setText(text);
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            button->setText(text);
        }
    }
    const std::pair<QLineEdit*, const char*> placeholders[] = {
        {ui->userLineEdit, "Username"},          {ui->passLineEdit, "Password"},
        {ui->registerUserLineEdit, "Username"},  {ui->registerPassLineEdit1, "Password"},
        {ui->registerPassLineEdit2, "Password"}, {ui->registerEmailLineEdit, "Email"},
    };
    for (const auto& [field, key] : placeholders) {
        field->setPlaceholderText(translated(key));
    }
    // Not in the table because its key changes between "Login" and "Logout".
    ui->loginButton->setText(Dictionary::translate(loginKey));
    ui->loggedInLabel->setText(translated("Welcome") + QLatin1Char(' ') + userName);
    // A domain name, shown as it is in every language.
    ui->orgLinkButton->setText(QString::fromLatin1(FollowUsLinks::companyDomain));
    // Reads the current state instead of waiting for a toggle, as the states do not change with
    // the language.
    for (QPushButton* button : {ui->customResCheckButton, ui->forceBrightnessCheckButton, ui->rememberCheckButton,
                                ui->outTrafficCheckButton}) {
        setSwitchText(button, button->isChecked());
    }
    ui->outTrafficLabel->hide();
    ui->outTrafficCheckButton->hide();
    // After the new texts are in place, since the width of "Close" differs between languages and
    // the hidden twin has to match it for the title to stay centred.
    form_parts::fitCloseButtonAndTwin(ui->followUsCloseButton, ui->followUsHiddenButton);
    form_parts::fitCloseButtonAndTwin(ui->registerCloseButton, ui->registerHiddenButton);
}

// Derived from the login button's key, so there is no second flag that could disagree. The
// comparison is with the key and not its translation and therefore holds in all languages.
bool OptionsPage::isLoggedIn() const {
    return loginKey == QLatin1String("Logout");
}

// A null pointer or a widget that is no push button is ignored, because the cast then gives null.
void OptionsPage::setSwitchText(QWidget* button, bool checked) {
    if (auto* pushButton = qobject_cast<QPushButton*>(button)) {
        pushButton->setText(translated(checked ? "SwitchStateOn" : "SwitchStateOff"));
    }
}

// Finds the switch through sender(), so it is only of use as a slot.
void OptionsPage::onButtonChecked(bool checked) {
    setSwitchText(qobject_cast<QWidget*>(sender()), checked);
}

// The two side panels exclude each other, and the right column makes way for whichever is open.
void OptionsPage::onFollowUsClicked() {
    ui->registerPanel->hide();
    ui->followUsPanel->show();
    ui->rightPanel->hide();
}

// Brings back the column that onFollowUsClicked hid.
void OptionsPage::onFollowUsCloseClicked() {
    ui->followUsPanel->hide();
    ui->rightPanel->show();
}

// Closes the follow-us panel first, so that switching directly from one panel to the other leaves
// one open.
void OptionsPage::onRegisterClicked() {
    ui->followUsPanel->hide();
    ui->rightPanel->hide();
    ui->registerPanel->show();
}

void OptionsPage::onRegisterCloseClicked() {
    ui->registerPanel->hide();
    ui->rightPanel->show();
}

// Any kind other than License shows the privacy text. The call blocks until the dialog closes; the
// unique_ptr then deletes it at once, where the page as its parent would keep it until the page
// itself goes.
void OptionsPage::showDocument(int kind) {
    const std::unique_ptr<EULADialog> dialog(kind == EULADialog::License
                                                 ? EULADialog::createLicenseDialog(this, true, Qt::WindowFlags())
                                                 : EULADialog::createPrivacyDialog(this, true, Qt::WindowFlags()));
    dialog->exec();
}

void OptionsPage::onReadEULAClicked() {
    showDocument(EULADialog::License);
}

void OptionsPage::onReadPrivacyClicked() {
    showDocument(EULADialog::Privacy);
}

// Shows the same document as the privacy button and changes no setting.
void OptionsPage::onOutTrafficClicked() {
    onReadPrivacyClicked();
}

// Tests for the service before asking, so that the user is not asked to confirm something that
// could not be done.
void OptionsPage::onClearResultsClicked() {
    if (!benchmarkService) {
        return;
    }
    // Cancel, or closing the box, returns false and leaves the results alone.
    if (showMessageBox(QStringLiteral("ClearHistoryDialogTitle"), QStringLiteral("ClearHistoryDialogBody"),
                       QStringLiteral("OK"), QStringLiteral("Cancel"), QMessageBox::NoIcon)) {
        benchmarkService->clearResults();
    }
}

// Takes the address from the clicked button's property. A button without an address, such as the
// contact button before a service is set, does nothing.
void OptionsPage::onExternalLinkClicked() {
    const QString link = sender() ? sender()->property(kLinkProperty).toString() : QString();
    if (link.isEmpty()) {
        return;
    }
    // Tolerant parsing corrects common slips, such as an unescaped space, instead of rejecting the
    // address.
    const QUrl url(link, QUrl::TolerantMode);
    if (!openUrl(url)) {
        hexrt::log::Logger::log(hexrt::log::Warning, "No program opened the link %s", url.toString().toStdString());
        showMessageBox(QStringLiteral("LinkNotOpenedTitle"),
                       Dictionary::translate(QStringLiteral("LinkNotOpenedBody")).arg(url.toString()),
                       QStringLiteral("OK"), QMessageBox::Warning);
    }
}

// The opener's result matters: false makes onExternalLinkClicked log a warning and tell the user.
void OptionsPage::setUrlOpener(UrlOpener opener) {
    openUrl = std::move(opener);
}

// Switching on sends nothing yet; it only enables the levels, and the service hears of a
// brightness when one is clicked. Switching off withdraws the forced brightness and clears the
// choice, so that the next time starts without a checked level.
void OptionsPage::forceBrightness(bool state) {
    if (!state && benchmarkService) {
        benchmarkService->setCustomBrightness(kNoForcedBrightness);
    }
    for (QPushButton* level : ui->brightnessButtons) {
        level->setEnabled(state);
        if (!state) {
            // setChecked does not emit clicked, so onBrightnessButtonClicked is not called for it.
            level->setChecked(false);
        }
    }
}

// The argument is the clicked level's new state. Unlike in an exclusive button group, the checked
// level can be unchecked again, so the others are cleared by hand.
void OptionsPage::onBrightnessButtonClicked(bool checked) {
    if (!benchmarkService) {
        return;
    }
    // Unchecking the checked level leaves none forced.
    if (!checked) {
        benchmarkService->setCustomBrightness(kNoForcedBrightness);
        return;
    }
    for (int i = 0; i < 5; ++i) {
        QPushButton* level = ui->brightnessButtons[i];
        if (level == sender()) {
            // The index gives the value: the fourth button, "75%", has index 3 and sends 0.75.
            benchmarkService->setCustomBrightness(i * 0.25);
        } else {
            level->setChecked(false);
        }
    }
}

// Switching off sends 0 by 0 but leaves the numbers in the fields, so that switching on again
// sends them once more.
void OptionsPage::onCustomResChecked(bool enable) {
    for (QWidget* widget : {static_cast<QWidget*>(ui->customResWidget), static_cast<QWidget*>(ui->customResHeightEdit),
                            static_cast<QWidget*>(ui->customResWidthEdit)}) {
        // The fields were disabled one by one when they were created, so enabling the widget
        // around them would not be enough.
        widget->setEnabled(enable);
    }
    if (!benchmarkService) {
        return;
    }
    if (enable) {
        benchmarkService->setCustomResolution(fieldValue(ui->customResWidthEdit), fieldValue(ui->customResHeightEdit));
    } else {
        benchmarkService->setCustomResolution(0, 0);
    }
}

// Checks both fields together after each change. Accepted texts are remembered; a value above the
// limit puts both fields back to the last accepted pair and explains why. If 800 was accepted and
// one more digit makes it 8001, beyond the limit, the field shows 800 again.
void OptionsPage::onCustomResEdited() {
    // Restoring a refused text changes it again, and the box takes the focus (editing finishes).
    if (refusingResolution) {
        return;
    }
    const int width = fieldValue(ui->customResWidthEdit);
    const int height = fieldValue(ui->customResHeightEdit);
    if (width > kMaxCustomResolution || height > kMaxCustomResolution) {
        // Must be set before the first setText, whose textChanged signal calls this method again,
        // and stay set until the box has closed.
        refusingResolution = true;
        ui->customResWidthEdit->setText(acceptedWidth);
        ui->customResHeightEdit->setText(acceptedHeight);
        showMessageBox(QStringLiteral("CustomResolutionLimitDialogTitle"),
                       QStringLiteral("CustomResolutionLimitDialogBody"), QStringLiteral("OK"), QMessageBox::NoIcon);
        refusingResolution = false;
        return;
    }
    // Kept as text and not as a number, so that a field that was empty is restored as empty and
    // not as "0".
    acceptedWidth = ui->customResWidthEdit->text();
    acceptedHeight = ui->customResHeightEdit->text();
    if (benchmarkService) {
        // Typing 1920 as the width sends 1, 19, 192 and 1920 in turn; the last call counts.
        benchmarkService->setCustomResolution(width, height);
    }
}

// Returns true if a field was empty, which tells the caller to stop. Only the first empty one is
// reported, so the order of the list decides where the cursor goes. Spaces count as content.
bool OptionsPage::focusFirstEmpty(std::initializer_list<QLineEdit*> fields) {
    for (QLineEdit* field : fields) {
        if (field->text().isEmpty()) {
            showMessageBox(QStringLiteral("MissingParametersDialogTitle"), QStringLiteral("MissingParametersDialogBody"),
                           QStringLiteral("OK"), QMessageBox::NoIcon);
            // After the modal box has closed, so that the user can type straight away.
            field->setFocus();
            return true;
        }
    }
    return false;
}

// Sends the entered name and password; the outcome arrives later through loggedIn or as a message.
// The service is tested first, so that without one no box appears about empty fields.
void OptionsPage::onLoginClicked() {
    if (!benchmarkService || focusFirstEmpty({ui->userLineEdit, ui->passLineEdit})) {
        return;
    }
    userName = ui->userLineEdit->text();
    // The pointers refer to temporary byte arrays that live only until the end of this statement.
    benchmarkService->login(userName.toUtf8().constData(), ui->passLineEdit->text().toUtf8().constData());
    // The password does not stay in the field, whether the login succeeds or not.
    ui->passLineEdit->clear();
}

// Changes nothing on the page; the fields come back when the service reports the logout through
// loggedOut.
void OptionsPage::onLogoutClicked() {
    if (benchmarkService) {
        benchmarkService->logout();
    }
}

// Checks first for empty fields, then for differing passwords, and only then calls the service.
// Only the password fields are cleared afterwards: name and email stay, so that
// focusRegisterUserName and focusRegisterEmail can offer them for correction.
void OptionsPage::onSubmitButtonClicked() {
    if (!benchmarkService || focusFirstEmpty({ui->registerUserLineEdit, ui->registerPassLineEdit1,
                                              ui->registerPassLineEdit2, ui->registerEmailLineEdit})) {
        return;
    }
    if (ui->registerPassLineEdit1->text() != ui->registerPassLineEdit2->text()) {
        showMessageBox(QStringLiteral("PasswordMismatchDialogTitle"), QStringLiteral("PasswordMismatchDialogBody"),
                       QStringLiteral("OK"), QMessageBox::NoIcon);
        // The characters are hidden, so the user could not see which entry was mistyped; both are
        // asked for again.
        ui->registerPassLineEdit1->clear();
        ui->registerPassLineEdit2->clear();
        ui->registerPassLineEdit1->setFocus();
        return;
    }
    benchmarkService->signUp(ui->registerEmailLineEdit->text().toUtf8().constData(),
                             ui->registerUserLineEdit->text().toUtf8().constData(),
                             ui->registerPassLineEdit1->text().toUtf8().constData());
    ui->registerPassLineEdit1->clear();
    ui->registerPassLineEdit2->clear();
}

void OptionsPage::onRememberChecked(bool checked) {
    if (benchmarkService) {
        // The service's setting is the opposite of the switch: remembering the user means not
        // logging out on close.
        benchmarkService->setLogoutOnClose(!checked);
    }
}

// Replaces the input fields with the welcome text and turns the login button into a logout button.
// The name comes from the service, so this also works when nothing was typed on the page.
void OptionsPage::loggedIn(const QString& name) {
    ui->loggedInLabel->show();
    ui->userLineEdit->setText(name);
    ui->userLineEdit->hide();
    ui->passLineEdit->clear();
    ui->passLineEdit->hide();
    ui->registerButton->hide();
    userName = name;
    // Name and key must be set before localize, which builds the welcome text, the button's text
    // and the information text from them.
    loginKey = QStringLiteral("Logout");
    localize();
    // The old slot has to go, or one click would log out and try to log in as well. The unique
    // connection keeps a repeated call from connecting the new slot twice.
    disconnect(ui->loginButton, &QPushButton::clicked, this, &OptionsPage::onLoginClicked);
    connect(ui->loginButton, &QPushButton::clicked, this, &OptionsPage::onLogoutClicked, Qt::UniqueConnection);
}

// The reverse of loggedIn, step by step. The user name stays in its field for the next login,
// while the password must be typed again.
void OptionsPage::loggedOut() {
    ui->loggedInLabel->hide();
    ui->userLineEdit->show();
    ui->passLineEdit->clear();
    ui->passLineEdit->show();
    ui->registerButton->show();
    loginKey = QStringLiteral("Login");
    localize();
    // Does nothing if the page was not logged in; the unique connection then leaves the existing
    // login slot single.
    disconnect(ui->loginButton, &QPushButton::clicked, this, &OptionsPage::onLogoutClicked);
    connect(ui->loginButton, &QPushButton::clicked, this, &OptionsPage::onLoginClicked, Qt::UniqueConnection);
}

// Confirms the registration and returns to the right column once the box is closed. It does not
// change the login state, so the user still has to log in.
void OptionsPage::signedUp() {
    showMessageBox(QStringLiteral("RegistrationFeedbackDialogTitle"), QStringLiteral("RegistrationFeedbackDialogBody"),
                   QStringLiteral("OK"), QMessageBox::NoIcon);
    ui->registerPanel->hide();
    ui->rightPanel->show();
}

// MainWindow::showMessage calls this when the name is taken. The selected text is replaced by the
// first key typed.
void OptionsPage::focusRegisterUserName() {
    ui->registerUserLineEdit->setFocus();
    ui->registerUserLineEdit->selectAll();
}

// Used for an email address that is taken as well as for an invalid one.
void OptionsPage::focusRegisterEmail() {
    ui->registerEmailLineEdit->setFocus();
    ui->registerEmailLineEdit->selectAll();
}

// Chosen by MainWindow::showMessage when the login was refused; the cursor then stands ready for
// another attempt.
void OptionsPage::focusPassword() {
    ui->passLineEdit->setFocus();
    ui->passLineEdit->selectAll();
}

} // namespace QtUI
