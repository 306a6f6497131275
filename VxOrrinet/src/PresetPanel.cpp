#include <VxOrrinet/PresetPanel.h>

#include <VxOrrinet/ExecutionContexts.h>
#include <VxOrrinet/SavePresetCommands.h>
#include <VxOrrinet/SavePresetComponent.h>
#include <VxOrrinet/SwitchToPresetCommand.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/ResourceLoader.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/dialogs/DialogFrames.h>
#include <VxGUI/dialogs/DialogHelper.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>
#include <VxGUI/menus/MenuNavigator.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/UserMessages.h>

#include <cmath>
#include <memory>

namespace remote
{
namespace
{
model::NumericalParameter<int>* intParameter (const model::ParameterSet& set, const juce::String& path)
{
    return dynamic_cast<model::NumericalParameter<int>*> (set.getParameter (path).get());
}

bool isDesktopHost()
{
    return common::RuntimeEnvironment::instance().getHostType() == common::RuntimeEnvironment::desktopHost;
}

/** The screen font of the folder; the default font when it cannot be loaded (the loader has
    logged why). */
juce::Font loadScreenFont (const juce::String& resourceFolder)
{
    const auto data = gui::ResourceLoader (resourceFolder).load (PresetPanel::screenFontFile);
    if (data.getSize() > 0)
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
            return juce::Font (typeface);
    return {};
}

/** The area of the named placeholder in the host's coordinates; empty when the host lacks it. */
juce::Rectangle<int> placeholderArea (gui::CompositeComponent& host, const juce::String& name)
{
    auto* placeholder = host.findChildByName (name);
    jassert (placeholder != nullptr); // the mockup must hold the panel's placeholders
    if (placeholder == nullptr)
        return {};
    return host.getLocalArea (placeholder, placeholder->getLocalBounds());
}

void setClickAction (gui::CompositeComponent& host, const juce::String& name, std::function<void()> action)
{
    auto* button = host.findChildByName<gui::Button> (name);
    jassert (button != nullptr); // the mockup must hold the panel's buttons
    if (button != nullptr)
        button->onClick = std::move (action);
}
} // namespace

//==============================================================================
PresetPanel::PresetNameScreen::PresetNameScreen (PresetPanel& owner, const juce::Font& screenFont)
    : screenFont_ (screenFont.withHeight (19.0f)),
      owner_ (&owner),
      clickGestureRecognizer_ (this, [this] (const juce::MouseEvent&) { owner_->showPresetMenu(); }),
      swipeGestureRecognizer_ (this, [this] (const juce::MouseEvent& e)
                               {
                                   const auto dx = juce::roundToInt (e.position.x - e.mouseDownPosition.x);
                                   if (dx > 0)
                                       owner_->toPreviousPreset();
                                   else
                                       owner_->toNextPreset();
                               })
{
    nameLabel_.setJustificationType (juce::Justification::centredLeft);
    nameLabel_.setMinimumHorizontalScale (1.0f);
    nameLabel_.setInterceptsMouseClicks (false, false);
    nameLabel_.setFont (screenFont_);
    nameLabel_.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (nameLabel_);
    setText ({}, juce::dontSendNotification);
    if (isDesktopHost())
        swipeGestureRecognizer_.setEnabled (false);
}

void PresetPanel::PresetNameScreen::setText (const juce::String& name, juce::NotificationType)
{
    tooltipText_ = name.substring (0, maxTooltipCharacters);
    setTooltip (tooltipText_);

    constexpr int m = maxShownCharacters;
    auto shown = name;
    if (m > 0 && name.length() > m)
        shown = m < 2 ? juce::String (">") : name.substring (0, m - 1) + ">";
    nameLabel_.setText (shown, juce::dontSendNotification);
}

void PresetPanel::PresetNameScreen::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY > 0.0f)
        owner_->toPreviousPreset();
    else
        owner_->toNextPreset();
}

void PresetPanel::PresetNameScreen::resized()
{
    // The margin gives way on a screen too low for it and a line of the font: the name keeps
    // a box as tall as its letters, in the middle of the screen, rather than losing their tops.
    const int line = (int) std::ceil (nameLabel_.getFont().getHeight());
    const int margin = juce::jlimit (0, verticalMargin, (getHeight() - line) / 2);
    nameLabel_.setBounds (0, margin, getWidth(), juce::jmax (0, getHeight() - 2 * margin));
}

//==============================================================================
PresetPanel::PresetPanel (DravonSession& session, const model::ParameterSet& presetSet, juce::StringRef resourceFolder)
    : gui::ParameterSetComponent (resourceFolder, presetSet),
      session_ (session),
      presetManager_ (session.getDravon()->getPresetManager()),
      presetPopupMenu_ (presetSet, presetManager_, (int) session.getDravon()->getHardwareDescription().presetCount),
      presetMenuProvider_ (presetSet, presetManager_, (int) session.getDravon()->getHardwareDescription().presetCount),
      currentPreset_ (intParameter (presetSet, "current")),
      modifiedSource_ (intParameter (presetSet, "modified-source")),
      starPresetAvailable_ (intParameter (presetSet, "star-preset-available"))
{
}

PresetPanel::PresetPanel (DravonSession& session, const model::ParameterSet& presetSet, juce::StringRef resourceFolder,
                          gui::CompositeComponent& host)
    : PresetPanel (session, presetSet, resourceFolder)
{
    init (host);
    setTopLeftPosition (host.getPosition());
}

PresetPanel::PresetPanel (DravonSession& session, const model::ParameterSet& presetSet, juce::StringRef resourceFolder,
                          const juce::String& layout)
    : PresetPanel (session, presetSet, resourceFolder)
{
    gui::layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (*this, presetSet, getResourceFolder(), getResource (layout));
    if (auto* background = findChildByName ("background"))
        setBounds (background->getBounds());
    init (*this);
}

PresetPanel::~PresetPanel()
{
    // The navigator browses this panel's menu provider: its window goes now, before the
    // provider does. The modal manager sees the window go and drops it.
    if (auto* navigator = navigator_.getComponent())
    {
        if (auto* window = navigator->findParentComponentOfClass<gui::DialogWindow>())
            delete window;
        else
            delete navigator;
    }
}

void PresetPanel::init (gui::CompositeComponent& host)
{
    setInterceptsMouseClicks (false, true);

    screenFont_ = loadScreenFont (getResourceFolder());

    nameScreen_ = &addChild<PresetNameScreen> (placeholderArea (host, "screens/name-screen"), *this, screenFont_);
    nameScreen_->setColour (juce::TextEditor::highlightColourId, juce::Colour (highlightColour));

    slotScreen_ = &addChild<PresetSlotScreen> (placeholderArea (host, "screens/slot-screen"));
    // The number reads as large as the name beside it and sits in the middle of its screen,
    // as the name does; the edited copy's star goes on a second line.
    slotScreen_->setJustificationType (juce::Justification::centred);
    slotScreen_->setFont (screenFont_.withHeight (nameScreen_->getLabel().getFont().getHeight()));
    slotScreen_->setMinimumHorizontalScale (1.0f);
    slotScreen_->setColour (juce::Label::textColourId, juce::Colours::white);
    slotScreen_->setInterceptsMouseClicks (false, false);

    setClickAction (host, "select", [this] { showPresetMenu(); });

    nameObserver_.setFunction ([this] (const PresetHandler::CurrentPresetNameChangedEvent&) { updateNameScreen(); });
    if (auto* handler = session_.getPresetHandler())
        handler->getCurrentPresetNameChangedSubject().registerObserver (&nameObserver_);
    parameterObserver_.setFunction ([this] (const model::ParameterValueChangedEvent&) { updatePresetSlotScreen(); });
    if (modifiedSource_ != nullptr)
        modifiedSource_->registerObserver (&parameterObserver_);
    if (currentPreset_ != nullptr)
        currentPreset_->registerObserver (&parameterObserver_);
    presetManager_.registerObserver (this);

    presetPopupMenu_.dravonPresetCallback_ = [this] (int id) { setPresetFromPopup (id); };

    setClickAction (host, "save", [this] { showSavePresetDialog(); });

    updateNameScreen();
    updatePresetSlotScreen();
    setBoundsToChildrenBounds();
}

int PresetPanel::valueOf (const model::NumericalParameter<int>* parameter) const
{
    return parameter != nullptr ? parameter->getValue() : 0;
}

int PresetPanel::getStarSlotIndex() const
{
    return (int) session_.getDravon()->getHardwareDescription().presetCount;
}

int PresetPanel::getPresetSlotCount() const
{
    return (int) session_.getDravon()->getHardwareDescription().presetListSize;
}

common::observer::ObserveResult PresetPanel::observe (const dravon::PresetsChangedEvent&)
{
    updateNameScreen();
    updatePresetSlotScreen();
    return {};
}

void PresetPanel::updateNameScreen()
{
    if (auto* handler = session_.getPresetHandler())
        nameScreen_->setText (handler->getCurrentPresetName(), juce::dontSendNotification);
}

void PresetPanel::updatePresetSlotScreen()
{
    const int c = valueOf (currentPreset_);
    const auto text = c == getStarSlotIndex() ? presetManager_.getPresetShortId (valueOf (modifiedSource_)) + "\n*"
                                              : presetManager_.getPresetShortId (c);
    slotScreen_->setText (text, juce::dontSendNotification);
}

//==============================================================================
PresetPanel::Cycle PresetPanel::readCycle() const
{
    return { valueOf (currentPreset_), valueOf (modifiedSource_), getStarSlotIndex(), getPresetSlotCount(),
             valueOf (starPresetAvailable_) == 1 };
}

void PresetPanel::toNextPreset()
{
    const auto [c, s, S, N, A] = readCycle();

    // The star slot sits in the cycle right after the preset it was edited from.
    if (c == s && A)
    {
        setPreset (S);
        return;
    }
    int t = c == S ? s + 1 : c + 1;
    if (t == S)
        ++t;
    setPreset (t < N ? t : 0);
}

void PresetPanel::toPreviousPreset()
{
    const auto [c, s, S, N, A] = readCycle();

    int w = s + 1 == S ? s + 2 : s + 1;
    if (w >= N)
        w = 0;
    if (c == w && A)
    {
        setPreset (S);
        return;
    }
    if (c == S)
    {
        setPreset (s);
        return;
    }
    const int u = c < 1 ? N : c;
    int t = u == S + 1 ? u - 2 : u - 1;
    if (t < 0)
        t = N - 1;
    setPreset (t);
}

void PresetPanel::setPreset (int index)
{
    if (index < 0)
        return;
    SwitchToPresetCommand::launch (session_, {}, index);
}

void PresetPanel::setPresetFromPopup (int id)
{
    if (id < 0)
        return;

    // Ids are read against the menu the user saw, never against the unit's state now: the
    // star item may have come or gone while the menu was open.
    if (id > presetPopupMenu_.getDravonItemCount())
    {
        const auto& files = presetPopupMenu_.getPresetFiles();
        const auto file = files.find (id);
        if (file != files.end())
            SwitchToPresetCommand::launch (session_, file->second, -1);
        return;
    }
    const int slot = presetPopupMenu_.getHelper().getSlotForItemId (id);
    if (slot >= 0)
        SwitchToPresetCommand::launch (session_, {}, slot);
}

void PresetPanel::showPresetMenu()
{
    if (isDesktopHost())
    {
        presetPopupMenu_.show (nameScreen_);
        return;
    }

    presetMenuProvider_.refresh (true);
    auto navigator = std::make_unique<gui::MenuNavigator> (presetMenuProvider_);
    navigator->initialize ({});
    navigator_ = navigator.get();
    juce::Component::SafePointer<PresetPanel> panel (this);
    // The unit stays racked, with its session and preset list, while the navigator waits.
    const DravonSession::QuestionHold hold (session_);
    gui::UITheme::showMenuNavigatorDialog (
        std::move (navigator), common::UserMessageAccessor ("Dialogs/PresetManager") ("PresetSelection"),
        [panel, hold] (int id)
        {
            if (panel != nullptr && hold.getSession() != nullptr)
                panel->presetMenuProvider_.setPreset (id, panel->session_);
        },
        nullptr, this);
}

//==============================================================================
void PresetPanel::showSavePresetDialog()
{
    const int c = valueOf (currentPreset_);
    int slot = c;
    juce::String name;
    if (c == getStarSlotIndex())
    {
        slot = valueOf (modifiedSource_);
        name = presetManager_.getStarPresetName();
    }
    else if (c >= 0 && c < (int) presetManager_.getPresets().size())
    {
        name = presetManager_.getPresets()[(size_t) c].name;
    }

    auto content = std::make_shared<SavePresetComponent> (presetManager_, slot, name, true);
    content->setBounds (0, 0, 550, 500);
    content->setVisible (true);
    content->setOpaque (true);

    juce::Component::SafePointer<PresetPanel> panel (this);
    // The dialog works on the unit's preset list: the unit stays racked, with its session,
    // until the dialog closed (the hold goes with the dialog's callback).
    const DravonSession::QuestionHold hold (session_);
    gui::DialogHelper::showModalDialogAsync (
        common::UserMessageAccessor (SavePresetComponent::messageGroup) ("Title"), content.get(),
        [panel, content, hold] (int result)
        {
            if (panel != nullptr && hold.getSession() != nullptr)
                panel->onSaveSelection (result, content.get());
        },
        getTopLevelComponent());
}

bool PresetPanel::isPreviewing() const
{
    auto* model = session_.getDravonModel();
    auto set = model != nullptr ? model->getParameterSet() : nullptr;
    if (set == nullptr)
        return false;

    if (session_.getDravon()->getHardwareDescription().type == 6)
    {
        for (const auto* path : { "/channel-0/data/cabinet-handler/channel-data/orvel-speaker-mode",
                                  "/channel-1/data/cabinet-handler/channel-data/orvel-speaker-mode" })
            if (auto* mode = intParameter (*set, path))
                if (const int value = mode->getValue(); value >= 4 && value <= 6)
                    return true;
        return false;
    }
    auto* mode = intParameter (*set, "speaker_mode");
    return mode != nullptr && mode->getValue() != 0;
}

void PresetPanel::onSaveSelection (int result, SavePresetComponent* content)
{
    if (result == 0 || content == nullptr)
        return;

    switch (content->getResultKind())
    {
        case SavePresetComponent::toDravon:
        {
            if (isPreviewing())
            {
                const common::UserMessageAccessor messages ("Dialogs/PresetManager/PreviewWarning");
                gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, messages ("Title"), messages ("Message"),
                                                        common::UserMessageAccessor ("Words") ("Ok"), getTopLevelComponent(), nullptr);
                return;
            }
            launchSaveOnDravon (content->getSlot(), content->getName());
            return;
        }
        case SavePresetComponent::toComputer:
            launchSaveOnComputer (content->getFile());
            return;
        default:
            return;
    }
}
namespace
{
/** Launches a save command in a context of its own on the unit model, with the saving
    progress window over the panel's window. */
template <class Command, class... Args>
void launchSave (model::Model& model, juce::Component* parent, Args&&... args)
{
    const auto& contexts = Command::progressContexts_;
    auto* context = new ModalExecutionContext (model, { contexts.begin(), contexts.end() });
    model::ExecutionContext::LaunchOption option;
    option.text = common::UserMessageAccessor ("Dialogs/PresetManager/Progress/SavingPreset") ("Title");
    option.component = parent;
    context->launch<Command> (option, nullptr, std::forward<Args> (args)...);
}
} // namespace

void PresetPanel::launchSaveOnDravon (int slot, const juce::String& name)
{
    if (auto* model = session_.getDravonModel())
        launchSave<SavePresetOnDravonCommand> (*model, getTopLevelComponent(), slot, name);
}

void PresetPanel::launchSaveOnComputer (const juce::File& file)
{
    if (auto* model = session_.getDravonModel())
        launchSave<SavePresetOnComputerCommand> (*model, getTopLevelComponent(), session_, file, true);
}
} // namespace remote
