#pragma once

#include <VxEcosystemGUI/CabinetHandler.h>
#include <VxEcosystemGUI/ImpulseResponseTypeGetter.h>

#include <VxGUI/CompositeComponent.h>
#include <VxGUI/ImageWidgets.h>

#include <VxEcosystem/Store.h>

#include <VxModel/Parameter.h>

#include <VxCommon/Observer.h>
#include <VxCommon/Timer.h>

#include <memory>

namespace ecosystemgui
{
/** Buttons to put the current store cabinet into the store's cart, take it out again and check
    the cart out in the web browser. Shows itself only when one of its buttons has something to
    do and, with a type getter, while a virtual cabinet plays. */
class CartActionsComponent : public gui::CompositeComponent
{
public:
    CartActionsComponent (juce::StringRef resourceFolder, CabinetHandler& handler,
                          std::unique_ptr<ImpulseResponseTypeGetter> typeGetter, ecosystem::Store& store,
                          bool drawBackground);
    ~CartActionsComponent() override;

    /** True for a logged-in user; anyone else is told to sign in (a modal box) first. */
    bool checkCartOperationAvailable() const;
    void updateCheckoutTooltip();
    void updateVisibility();
    /** Asks for confirmation, then opens the cart's checkout page in the browser. */
    void checkoutOnWeb();

    gui::Button& getAddButton() const noexcept { return *addButton_; }
    gui::Button& getRemoveButton() const noexcept { return *removeButton_; }
    gui::Button& getCheckoutButton() const noexcept { return *checkoutButton_; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** The store's entry for the current cabinet (the first of its name), or null. */
    const ecosystem::Store::Cabinet* findStoreEntry() const;
    void add();
    void remove();
    void checkout();

    gui::Button* removeButton_ = nullptr;
    gui::Button* addButton_ = nullptr;
    gui::Button* checkoutButton_ = nullptr;
    CabinetHandler& handler_;
    std::unique_ptr<ImpulseResponseTypeGetter> typeGetter_;
    ecosystem::Store& store_;
    bool drawBackground_;
    common::ObserverFunction<CabinetHandler::CabinetChangedEvent> cabinetChanged_;
    common::ObserverFunction<ecosystem::CartEvent> cartChanged_;
    common::ObserverFunction<ImpulseResponseTypeGetter::TypeChangedEvent> impulseTypeChanged_;
};

/** One button that sends the current cabinet from the computer to the unit; shown only for a
    cabinet on the computer while a virtual cabinet plays. A guest session is only told it
    cannot. */
class PreviewCabActionsComponent : public gui::CompositeComponent
{
public:
    PreviewCabActionsComponent (juce::StringRef resourceFolder, CabinetHandler& handler,
                                std::unique_ptr<ImpulseResponseTypeGetter> typeGetter, bool drawBackground);
    ~PreviewCabActionsComponent() override;

    gui::Button& getUploadButton() const noexcept { return *uploadButton_; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void updateVisibility();
    void send();

    gui::Button* uploadButton_ = nullptr;
    CabinetHandler& handler_;
    std::unique_ptr<ImpulseResponseTypeGetter> typeGetter_;
    bool drawBackground_;
    common::ObserverFunction<CabinetHandler::CabinetChangedEvent> cabinetChanged_;
    common::ObserverFunction<ImpulseResponseTypeGetter::TypeChangedEvent> impulseTypeChanged_;
};

/** A banner shown while the unit's store-silence parameter is 1: it fades in over 300 ms and,
    once shown, stays at least 4 seconds, then fades out when the parameter has left 1. It
    takes no mouse clicks. */
class SilenceIndicator : public gui::CompositeComponent
{
public:
    static constexpr int fadeMilliseconds = 300;
    static constexpr int minimumDisplayMilliseconds = 4000;

    SilenceIndicator (model::NumericalParameter<int>& parameter, juce::StringRef resourceFolder);
    ~SilenceIndicator() override;

    void updateVisibility (const model::Parameter& parameter);

    bool isDisplayTimerRunning() const { return displayTimer_.isTimerRunning(); }
    juce::Label& getTitle() const noexcept { return *title_; }
    juce::Label& getSubtitle() const noexcept { return *subtitle_; }
    gui::BackgroundImage& getPicture() const noexcept { return *picture_; }

    void paint (juce::Graphics& g) override;

private:
    void displayTimeElapsed();
    void fadeOut();

    common::ObserverFunction<model::ParameterValueChangedEvent> onParamChanged_;
    common::Timer displayTimer_;
    bool silent_ = false;
    gui::BackgroundImage* picture_ = nullptr;
    juce::Label* title_ = nullptr;
    juce::Label* subtitle_ = nullptr;
};
} // namespace ecosystemgui
