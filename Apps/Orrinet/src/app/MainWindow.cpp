#include <OrrinetShell/OrrinetApplication.h>

#include <OrrinetShell/GlobalServices.h>
#include <OrrinetShell/MainMenu.h>
#include <OrrinetShell/main_flight_case/MainFlightCase.h>

#include <VxEcosystemGUI/LoginManager.h>

#include <VxEcosystem/UserSession.h>

#include <VxGUI/OverlayComponents.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/desktop/UrlLauncher.h>

#include <VxCommon/Logger.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/ServiceLocator.h>
#include <VxCommon/UserMessages.h>

namespace
{
/** The size of the rack's background picture, for a rack whose picture is missing. */
constexpr int rackWidth = 1200;
constexpr int rackHeight = 760;

void quitProgram()
{
    if (auto* application = juce::JUCEApplication::getInstance())
        application->systemRequestedQuit();
}
} // namespace

OrrinetApplication::MainWindow::MainWindow (const juce::String& title)
    : juce::DocumentWindow (title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false)
{
    tooltipWindow_ = std::make_unique<juce::TooltipWindow> (nullptr, 700);
    tooltipWindow_->setOpaque (false);

    auto& theme = gui::UITheme::getInstance();
    if (auto* lookAndFeel = theme.getLookAndFeel())
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);
    // The title bar is chosen before the window goes on the desktop: changing it there makes a
    // new native window and brings it to the front, which would show an empty window in the
    // screen's corner during the login.
    setUsingNativeTitleBar (true);
    addToDesktop();

    if (! logIn())
    {
        // The program is already on its way out: the window stays empty and hidden.
        quitProgram();
        return;
    }
    loggedIn_ = true;

    offerNewerVersion();

    auto* rack = new vx::MainFlightCase();
    // A rack without its picture has no size of its own: it still gets the picture's proportions.
    if (rack->getWidth() <= 0 || rack->getHeight() <= 0)
        rack->setSize (rackWidth, rackHeight);
    setContentOwned (new gui::ResizableComponent (rack, true), true);

    mainMenu_ = std::make_unique<vx::MainMenu> (*this);
    setMenuBar (mainMenu_.get());

    setResizable (true, false);

    // The content keeps the rack's proportions, the menu bar and the frame aside.
    const auto border = getContentComponentBorder();
    sizeRules_.setBorder (border);
    const auto ratio = (double) (float) rack->getWidth() / (float) rack->getHeight();
    sizeRules_.setFixedAspectRatio (ratio);
    sizeRules_.setMinimumHeight (minimumContentHeight);
    sizeRules_.setMaximumHeight (maximumContentHeight);
    sizeRules_.setMinimumWidth ((int) std::ceil (minimumContentHeight * ratio));
    sizeRules_.setMaximumWidth ((int) (maximumContentHeight * ratio));
    setConstrainer (&sizeRules_);

    const auto contentWidth = defaultWidth - border.getLeftAndRight();
    setBounds (defaultX, defaultY, defaultWidth, border.getTopAndBottom() + (int) ((float) contentWidth / (float) ratio));

    boundsMemory_.initialize (boundsSection);
    workAreaKeeper_.keepInside();

    setVisible (true);
}

OrrinetApplication::MainWindow::~MainWindow()
{
    setMenuBar (nullptr);
    tooltipWindow_.reset();
    mainMenu_.reset();
    clearContentComponent();
}

juce::Component* OrrinetApplication::MainWindow::getRack() const
{
    if (auto* wrapper = dynamic_cast<gui::ResizableComponent*> (getContentComponent()))
        return wrapper->getContent();
    return nullptr;
}

void OrrinetApplication::MainWindow::closeButtonPressed()
{
    quitProgram();
}

bool OrrinetApplication::MainWindow::logIn()
{
    auto* session = common::ServiceLocator::instance().getServiceInstance<ecosystem::UserSession> (ecosystem::UserSession::serviceKey);
    if (session == nullptr)
    {
        // The online services could not be set up: nobody can log in, and the units say so
        // when they are opened.
        common::Logger::instance().log (common::Logger::Warning, "No user session: the login is skipped");
        return true;
    }
    ecosystemgui::LoginManager login ("dialogs/common", this);
    return login.autoLogin (*session);
}

void OrrinetApplication::MainWindow::offerNewerVersion()
{
    auto* services = vx::GlobalServices::getInstanceWithoutCreating();
    if (services == nullptr)
        return;

    const common::ProductUpdate* update = nullptr;
    const auto* download = findSoftwareUpdateOffer (services->getProductUpdateChecker().getLastProductUpdates(), &update);
    if (download == nullptr)
        return;

    const common::UserMessageAccessor texts ("Dialogs/SoftwareUpdate");
    const common::UserMessageAccessor words ("Words");
    const auto running = common::RuntimeEnvironment::instance().getVersion().toString();
    if (juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, texts ("Title"),
                                            texts ("Message", running, update->version.toString()), words ("Yes"), words ("No"), this,
                                            nullptr))
        gui::UrlLauncher::open (download->url.getURI());
}
