/*
 * Builds a panel that shows the current cabinet and lets the user change it, around controls
 * loaded from an XML layout. Wheel, swipe, tap and button input goes to the cabinet handler or its
 * popup menu; the handler's events come back to refresh the caption, the favorite button and the
 * count line. The miking parameter is shared by the screen, the optional switch and the check that
 * opens the menu. The constructor fills the display itself before it registers its observers,
 * which report later changes.
 */
#include <VxOrrinet/PresetAndCabinetPanel.h>

#include <VxOrrinet/CabinetSearchBar.h>
#include <VxOrrinet/DravonSession.h>
#include <VxOrrinet/PresetPanel.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/MultiStateKnob.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>

#include <VxCommon/CommunicationChannel.h>
#include <VxCommon/RuntimeEnvironment.h>

namespace remote
{
namespace
{
// Null while the session has no model. The constructor and parameterAt both accept that.
std::shared_ptr<model::ParameterSet> sessionSetOf (const DravonSession& session)
{
    auto* model = session.getSessionModel();
    return model != nullptr ? model->getParameterSet() : nullptr;
}

// One null covers three cases: no set, no parameter object at the path, or one that is not a T.
template <class T>
T* parameterAt (const std::shared_ptr<model::ParameterSet>& set, const juce::String& path)
{
    return set != nullptr ? dynamic_cast<T*> (set->getParameter (path).get()) : nullptr;
}
} // namespace

PresetAndCabinetPanel::PresetAndCabinetPanel (DravonSession& session, const model::ParameterSet& set,
                                              ecosystemgui::CabinetHandler& handler, model::NumericalParameter<int>& miking,
                                              bool withMikingSwitch, juce::StringRef folder)
    : gui::ParameterSetComponent (folder, set),
      session_ (session),
      cabinetPopupMenu_ (handler, folder),
      miking_ (miking),
      tapRecognizer_ (nullptr, {}),
      swipeRecognizer_ (nullptr, {}),
      handler_ (handler),
      favoriteManager_ (handler)
{
    const auto sessionSet = sessionSetOf (session_);
    namespace layout = gui::layout;
    if (sessionSet != nullptr)
        layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (*this, set, *sessionSet, getResourceFolder(),
                                                                           getResource (layoutFile));
    else
        layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (*this, set, getResourceFolder(), getResource (layoutFile));
    // The size is taken from the layout's children, before the controls below are added at fixed
    // positions.
    setBoundsToChildrenBounds();

    auto presetSet = set.getParameterSetReference ("preset");
    if (auto* host = findChildByName<gui::CompositeComponent> ("preset"); host != nullptr && presetSet != nullptr)
        presetPanel_ = &addChild<PresetPanel> (session_, *presetSet, getResourceFolder(), *host);

    cabinetScreen_ = &addChild<gui::IntParameterSwitchableScreen> (
        208, 181, getResourceFolder(), miking_, std::vector<juce::String> { "cabinet_screen_off.png", "cabinet_screen_on.png" }, "");
    cabinetScreen_->onWheel = [this] (const juce::MouseWheelDetails& wheel)
    {
        if (wheel.deltaY > 0.0f)
            handler_.toPrevious();
        else
            handler_.toNext();
    };
    tapRecognizer_.attach (cabinetScreen_, [this] (const juce::MouseEvent&) { showCabinetMenu(); });
    // The sign of the horizontal travel decides: pressed at x 140 and now at 60 gives -80 and the
    // next cabinet, while 60 to 140 gives 80 and the previous one.
    swipeRecognizer_.attach (cabinetScreen_, [this] (const juce::MouseEvent& e)
                             {
                                 if (juce::roundToInt (e.position.x - e.mouseDownPosition.x) <= 0)
                                     handler_.toNext();
                                 else
                                     handler_.toPrevious();
                             });

    if (auto* select = findChildByName<gui::Button> ("select"))
        select->onClick = [this] { showCabinetMenu(); };

    if (auto* favorite = findChildByName<gui::MultiStateKnob> ("favorite"))
    {
        favoriteManager_.setButton (*favorite);
        favoriteManager_.updateFavoriteButtonState();
    }

    // Bound to the same parameter as the screen above, so both show one value.
    if (withMikingSwitch)
        mikingSwitch_ = &addChild<gui::IntParameterMultiStateKnob> (
            53, 191, miking_, getResourceFolder(), std::vector<juce::String> { "simu_on_up_off.png", "simu_on_up_on.png" },
            std::vector<juce::String> { "simu_on_down_off.png", "simu_on_down_on.png" }, juce::String());

    const auto* channel = session_.getDravon() != nullptr ? session_.getDravon()->getChannel() : nullptr;
    // Without a unit or a channel the sources stay as they are; only a channel that refuses large
    // transfers narrows them.
    if (channel != nullptr && ! channel->allowLargeTransfers())
        limitToUnitCabinets();

    // A null session set passes through parameterAt as null, and the panel then has no search bar.
    if (auto* searchText = parameterAt<model::StringParameter> (sessionSet, "cabinet-handler/search-text"))
        searchBar_ = &addChild<CabinetSearchBar> (60, 105, *searchText, getResourceFolder());

    countLine_ = &addChild<juce::Label> (juce::Rectangle<int> (60, 140, 200, 32));
    styleFilteredCountLine (*countLine_);
    // The handler may have finished its first search before the panel was built.
    showFilteredCount (*countLine_, handler_);

    updateCabScreen (handler_);

    changeObserver_.setFunction ([this] (const ecosystemgui::ImpulseResponseHandler::ImpulseResponseChangedEvent& event)
                                 { updateCabScreen (event.handler); });
    // Registered once cabinetScreen_ and countLine_ exist, since the callbacks write to them
    // without a check.
    handler_.getImpulseResponseChangedSubject().registerObserver (&changeObserver_);
    filterObserver_.setFunction ([this] (const ecosystemgui::ImpulseResponseHandler::FilterChangedEvent&)
                                 { showFilteredCount (*countLine_, handler_); });
    handler_.getFilterChangedSubject().registerObserver (&filterObserver_);

    // On a desktop host a mouse drag over the screen must not switch cabinets; the wheel still
    // does.
    if (common::RuntimeEnvironment::instance().getHostType() == common::RuntimeEnvironment::desktopHost)
        swipeRecognizer_.setEnabled (false);
}

PresetAndCabinetPanel::~PresetAndCabinetPanel() = default;

// Serves both the constructor and the change event, hence the handler as an argument. Without a
// current item the caption falls back to noFileText instead of asking for a name.
void PresetAndCabinetPanel::updateCabScreen (const ecosystemgui::ImpulseResponseHandler& handler)
{
    cabinetScreen_->getCaption().setText (handler.hasCurrentItem() ? handler.currentName() : juce::String (noFileText),
                                          juce::sendNotification);
    favoriteManager_.updateFavoriteButtonState();
}

void PresetAndCabinetPanel::showCabinetMenu()
{
    // With miking off the unit plays no cabinet: there is nothing to choose.
    if (miking_.getValue() == 1)
        cabinetPopupMenu_.show (*cabinetScreen_);
}

void PresetAndCabinetPanel::limitToUnitCabinets()
{
    // A channel without large transfers cannot carry a cabinet from the computer or the store.
    const auto sessionSet = sessionSetOf (session_);
    // Of the three sources only the unit's own stays switched on. A path the session set does not
    // hold as an integer parameter is skipped.
    for (const auto& [path, value] : { std::pair<const char*, int> { "cabinet-handler/dravon", 1 },
                                       { "cabinet-handler/computer", 0 },
                                       { "cabinet-handler/store", 0 } })
        if (auto* parameter = parameterAt<model::NumericalParameter<int>> (sessionSet, path))
            parameter->setValue (value);

    // Hidden so that the user cannot turn the excluded sources back on; with one source left, its
    // own toggle offers no choice either.
    for (const auto* name : { "Filters/Computer", "Filters/Online", "Filters/Hardware" })
        if (auto* toggle = findChildByName (name))
            toggle->setVisible (false);
}
} // namespace remote
