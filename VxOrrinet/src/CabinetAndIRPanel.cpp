/*
 * Shows the current cabinet or impulse response and lets the user change it by menu, wheel or
 * swipe. The panel first builds its children from an XML layout, then puts the search bar, count
 * line and screen at named placeholders. Gestures only call browsed_ or open the menu; the display
 * follows when browsed_ reports a change to changeObserver_. The menu joins cabinets and user
 * impulse responses in one id space and sends the chosen id back to the side that owns it.
 */
#include <VxOrrinet/CabinetAndIRPanel.h>

#include <VxOrrinet/CabinetHandler.h>
#include <VxOrrinet/CabinetSearchBar.h>
#include <VxOrrinet/DravonUserIRHandler.h>

#include <VxGUI/ImageWidgets.h>
#include <VxGUI/IntParameterControls.h>
#include <VxGUI/MultiStateKnob.h>
#include <VxGUI/UITheme.h>
#include <VxGUI/layout/XmlParameterSetComponentHelper.h>

#include <VxEcosystemGUI/MicrophoneViews.h>

#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/UserMessages.h>

namespace remote
{
CabinetAndIRPopupMenu::CabinetAndIRPopupMenu (CabinetHandler& cabinets, DravonUserIRHandler* userIRs, juce::StringRef folder)
    : cabinetManager_ (cabinets, folder),
      userIRManager_ (userIRs, DefaultIRPopupMenuManager::AllSources),
      cabinets_ (cabinets)
{
}

// A menu may still be open when this object goes. Its callback holds only a weak pointer to the
// flag, and clearing the value as well stops a callback that can still lock it.
CabinetAndIRPopupMenu::~CabinetAndIRPopupMenu()
{
    *alive_ = false;
}

// Cabinet ids start at 1, and the value returned is handed on as the first id for user responses,
// so handleSelection can tell the two apart by range.
void CabinetAndIRPopupMenu::fill (SelectionType selection)
{
    menu_.clear();
    const int next = cabinetManager_.addCabinetsToMenu (menu_, 1, selection == CabinetCurrent);

    juce::PopupMenu userIRs;
    userIRManager_.addIRsToMenu (userIRs, next);
    if (! ecosystemgui::holdsOnlySeparators (userIRs))
        menu_.addSubMenu (common::UserMessageAccessor ("Dialogs/CabAndIRSelection") ("User"), userIRs, true);

    // The placeholder entry is disabled, so its id 1 cannot be chosen and taken for a cabinet.
    if (ecosystemgui::holdsOnlySeparators (menu_))
        menu_.addItem (1, common::UserMessageAccessor ("Dialogs/CabinetSelection") ("NoCabinet"), false, false);
}

void CabinetAndIRPopupMenu::show (juce::Component& anchor, SelectionType selection)
{
    fill (selection);
    std::weak_ptr<bool> alive = alive_;
    gui::UITheme::showPopupMenuAsync (menu_, anchor.getScreenBounds(), common::UserMessageAccessor ("Dialogs/CabAndIRSelection") ("Title"),
                                      {},
                                      [this, alive] (int id)
                                      {
                                          if (auto token = alive.lock(); token != nullptr && *token)
                                              handleSelection (id);
                                      },
                                      nullptr, &anchor);
}

void CabinetAndIRPopupMenu::handleSelection (int id)
{
    // The range is half open: with first id 1 and next id 8, ids 1 to 7 are cabinets and 8 goes to
    // the user responses.
    if (id >= cabinetManager_.getFirstItemId() && id < cabinetManager_.getNextItemId())
    {
        if (const auto cabinet = cabinetManager_.getCabinetIdForItem (id); cabinet.isDefined())
            cabinets_.setCurrentCabinet (cabinet);
        // An id inside the range without a defined cabinet ends here too and is not passed to the
        // user response manager.
        return;
    }
    userIRManager_.handleSelection (id);
}

//==============================================================================
CabinetAndIRPanel::CabinetAndIRPanel (const juce::String& layout, const model::ParameterSet& sessionSet,
                                      ecosystemgui::ImpulseResponseHandler& browsed, CabinetHandler& cabinets, DravonUserIRHandler* userIRs,
                                      const model::ParameterSet& set, model::NumericalParameter<int>& miking, juce::StringRef folder)
    : gui::ParameterSetComponent (folder, set),
      sessionSet_ (sessionSet),
      browsed_ (browsed),
      favoriteManager_ (browsed),
      popupMenu_ (cabinets, userIRs, folder),
      tapRecognizer_ (nullptr, {}),
      swipeRecognizer_ (nullptr, {})
{
    // Must come first: the lookups by name below need the children that the layout creates.
    gui::layout::XmlParameterSetComponentHelper::updateComponentWithXmlFile (*this, set, sessionSet_, getResourceFolder(), getResource (layout));
    setBoundsToChildrenBounds();

    const auto placeOf = [this] (const char* name)
    {
        auto* placeholder = findChildByName (name);
        jassert (placeholder != nullptr); // the layout must hold the panel's places
        return placeholder != nullptr ? placeholder->getPosition() : juce::Point<int>();
    };

    if (auto* searchText = dynamic_cast<model::StringParameter*> (sessionSet_.getParameter ("cabinet-handler/search-text").get()))
    {
        const auto at = placeOf ("search-bar");
        searchBar_ = &addChild<CabinetSearchBar> (at.x, at.y, *searchText, getResourceFolder());
    }
    // The count line sits right under the search bar: a bar at y 10 that is 30 high puts it at 40.
    // Without a bar it starts at 0.
    const int countTop = searchBar_ != nullptr ? searchBar_->getBottom() : 0;
    countLine_ = &addChild<juce::Label> (juce::Rectangle<int> (50, countTop, 200, 20));
    styleFilteredCountLine (*countLine_);
    showFilteredCount (*countLine_, browsed_);

    const auto screenAt = placeOf ("cabinet-screen");
    screen_ = &addChild<gui::IntParameterSwitchableScreen> (
        screenAt.x, screenAt.y, getResourceFolder(), miking,
        std::vector<juce::String> { "orvel/cabinet_and_ir_screen_off.png", "orvel/cabinet_and_ir_screen_on.png" }, "");
    screen_->onWheel = [this] (const juce::MouseWheelDetails& wheel)
    {
        if (wheel.deltaY > 0.0f)
            browsed_.toPrevious();
        else
            browsed_.toNext();
    };
    swipeRecognizer_.attach (screen_, [this] (const juce::MouseEvent& e)
                             {
                                 // A drag from x 200 to 120 gives -80 and steps forward; one from
                                 // 120 to 200 gives 80 and steps back.
                                 if (juce::roundToInt (e.position.x - e.mouseDownPosition.x) <= 0)
                                     browsed_.toNext();
                                 else
                                     browsed_.toPrevious();
                             });
    tapRecognizer_.attach (screen_, [this] (const juce::MouseEvent&) { showMenu(); });
    if (auto* select = findChildByName<gui::Button> ("select"))
        select->onClick = [this] { showMenu(); };

    if (auto* favorite = findChildByName<gui::MultiStateKnob> ("favorite"))
    {
        favoriteManager_.setButton (*favorite);
        favoriteManager_.updateFavoriteButtonState();
    }

    filterObserver_.setFunction ([this] (const ecosystemgui::ImpulseResponseHandler::FilterChangedEvent&)
                                 { showFilteredCount (*countLine_, browsed_); });

    if (auto* place = findChildByName ("microphone-screen"))
    {
        // mic-select is wired only once microphoneScreen_ exists, because its callback uses the
        // pointer unchecked.
        if (auto* off = dynamic_cast<model::NumericalParameter<int>*> (set.getParameter ("miking/switched-off").get()))
        {
            microphoneScreen_ = &addChild<ecosystemgui::MicrophoneScreen> (place->getBounds(), 0, *off, getResourceFolder(), cabinets);
            auto& label = microphoneScreen_->getLabel();
            label.setFont (label.getFont().withHeight (19.0f));
            label.setJustificationType (juce::Justification::centredLeft);
            if (auto* micSelect = findChildByName<gui::Button> ("mic-select"))
                micSelect->onClick = [this] { microphoneScreen_->showMenu(); };
        }
    }

    // Registered only now because the observers use countLine_ and screen_ without a check.
    browsed_.getFilterChangedSubject().registerObserver (&filterObserver_);
    changeObserver_.setFunction ([this] (const ecosystemgui::ImpulseResponseHandler::ImpulseResponseChangedEvent& event)
                                 { updateScreen (event.handler); });
    browsed_.getImpulseResponseChangedSubject().registerObserver (&changeObserver_);

    // No event reports the item that is already current, so the first caption is set by hand.
    updateScreen (browsed_);

    if (common::RuntimeEnvironment::instance().getHostType() == common::RuntimeEnvironment::desktopHost)
        swipeRecognizer_.setEnabled (false);
}

CabinetAndIRPanel::~CabinetAndIRPanel() = default;

// Runs on each change event and once at construction. The favourite button is refreshed with the
// caption because both describe the same item.
void CabinetAndIRPanel::updateScreen (const ecosystemgui::ImpulseResponseHandler& handler)
{
    screen_->getCaption().setText (handler.hasCurrentItem() ? handler.currentName() : juce::String (noFileText), juce::sendNotification);
    favoriteManager_.updateFavoriteButtonState();
}

// The type of the current item decides whether fill tells the cabinet manager that its own entry
// is current.
void CabinetAndIRPanel::showMenu()
{
    popupMenu_.show (*screen_, browsed_.currentType() == ecosystemgui::ImpulseResponseHandler::cabinetType
                                   ? CabinetAndIRPopupMenu::CabinetCurrent
                                   : CabinetAndIRPopupMenu::UserIRCurrent);
}
} // namespace remote
