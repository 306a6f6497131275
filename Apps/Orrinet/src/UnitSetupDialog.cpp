#include <OrrinetShell/UnitSetupDialog.h>

#include <VxOrrinet/ExecutionContexts.h>

#include <VxGUI/IntParameterControls.h>
#include <VxGUI/ListedValues.h>
#include <VxGUI/dialogs/DialogHelper.h>

#include <VxDravonModel/Model.h>
#include <VxDravonModel/ParameterChangeManager.h>

#include <VxModel/ParameterEditor.h>
#include <VxModel/ParameterSet.h>

#include <VxCommon/SafeASyncCaller.h>
#include <VxCommon/UserMessages.h>

namespace vx
{
namespace
{
/** The display converter the parameter's origin names; null when it names none we know. */
std::unique_ptr<model::UIConverter<int>> converterFor (const model::Parameter& origin)
{
    const auto& info = origin.getConverterInfo();
    auto converter = model::UIIntConverterFactory::instance().create (info.type);
    if (converter != nullptr)
        converter->initialize (info.element);
    return converter;
}

juce::Label& addIdentityRow (remote::SetupComponent& panel, const juce::String& label, const juce::String& text)
{
    auto& value = panel.addChild<juce::Label> (juce::String(), text);
    value.setJustificationType (juce::Justification::centredRight);
    value.setEditable (false);
    panel.addLabelAndComponent (label, value);
    return value;
}

void addParameterRow (remote::SetupComponent& panel, model::NumericalParameter<int>& parameter, const juce::String& label)
{
    const auto& origin = parameter.getRootParameter();
    const auto unit = origin.getUnit();
    const auto converter = converterFor (origin);
    const auto text = [&converter] (int value) { return converter != nullptr ? converter->convertForDisplay (value) : juce::String (value); };

    const int minimum = parameter.getMin();
    const int maximum = parameter.getMax();
    // In 64 bits: a range reaching either end of int overflows in int.
    if ((juce::int64) maximum - minimum > UnitSetupDialog::widestListRange)
    {
        auto& slider = panel.addChild<gui::IntParameterSlider> (parameter);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        // Dragging the slider moves its value; the list around it must stay where it is.
        slider.setViewportIgnoreDragFlag (true);
        panel.addLabelAndComponent (label, slider);
        return;
    }

    auto& box = panel.addChild<gui::IntParameterComboBox> (parameter);
    box.setScrollWheelEnabled (true);
    const auto values = gui::listedValues (minimum, maximum, "UnitSetupDialog: \"" + origin.getName() + "\"");
    if (unit == "dB")
    {
        // Levels read from the loudest down, every value listed.
        for (auto value = values.rbegin(); value != values.rend(); ++value)
            box.addItemForValue (text (*value) + unit, *value);
    }
    else
    {
        for (const auto value : values)
            if (const auto shown = text (value); shown.isNotEmpty())
                box.addItemForValue (shown + unit, value);
    }
    box.setSelectedId (gui::IntParameterComboBox::itemIdFor (parameter.getValue()), juce::sendNotificationAsync);
    box.setJustificationType (juce::Justification::centredRight);
    panel.addLabelAndComponent (label, box);
}

/** What the open dialog hears of its unit, for as long as the dialog is up. It holds the unit
    in the rack, so that the controls find their parameters. A setup value the unit did not
    take is told over the dialog, its control showing the unit's value again. A unit that went
    closes the dialog, which tells it as every operation that met a unit gone does; the unit
    then leaves the rack. Message thread only, but for the unit's own notice. */
class UnitWatch
{
public:
    UnitWatch (remote::DravonSession& session, juce::Component& content)
        : hold_ (session), unit_ (session.getDravon()), unitModel_ (session.getDravonModel()), content_ (&content)
    {
        // Heard on the unit's thread: only posted from there.
        disconnected_.setFunction ([this] (const dravon::Dravon::DisconnectedEvent&) { asyncCaller_.call ([this] { checkUnit(); }); });
        if (unit_ != nullptr)
            unit_->getDisconnectedSubject().registerLocked (&disconnected_);
        if (auto* unitModel = dynamic_cast<dravonmodel::Model*> (unitModel_))
        {
            notSent_.setFunction ([this] (const dravonmodel::SetupNotSentEvent& event) { setupNotSent (event); });
            unitModel->getParameterChangeManager().getSetupNotSentSubject().registerObserver (&notSent_);
        }
        // Gone before the dialog came: it closes at once.
        asyncCaller_.call ([this] { checkUnit(); });
    }

    ~UnitWatch()
    {
        // The unit's thread notifies under the subject's lock: left under that lock too, while
        // the session still has the unit.
        if (auto* session = hold_.getSession(); session != nullptr && session->getDravon() == unit_ && unit_ != nullptr)
            unit_->getDisconnectedSubject().unregisterLocked (&disconnected_);
    }

    UnitWatch (const UnitWatch&) = delete;
    UnitWatch& operator= (const UnitWatch&) = delete;

private:
    bool unitIsGone() const
    {
        auto* session = hold_.getSession();
        if (session == nullptr || session->getDravon() != unit_ || unit_ == nullptr)
            return true;
        // A unit restarting as it said it would is not gone.
        const auto* channel = unit_->getChannel();
        return channel != nullptr && channel->isOnError() && ! unit_->disconnectionCanOccur();
    }

    juce::Component* dialogWindow() const
    {
        return content_ != nullptr ? content_->getTopLevelComponent() : nullptr;
    }

    void checkUnit()
    {
        if (unitIsGone())
            closeForGoneUnit();
    }

    void closeForGoneUnit()
    {
        auto* window = dialogWindow();
        if (closed_ || window == nullptr)
            return;
        closed_ = true;
        const common::UserMessageAccessor messages (UnitSetupDialog::messageGroup);
        if (hold_.getSession() != nullptr && unitModel_ != nullptr)
            remote::ModalExecutionContext::tellFailure (*unitModel_, messages ("Title"), UnitSetupDialog::unitGoneReason);
        // The dialog's callback lets this go later, from the modal manager's own message.
        window->exitModalState (0);
    }

    void setupNotSent (const dravonmodel::SetupNotSentEvent& event)
    {
        // The unit gone says it all: one box, and the dialog goes.
        if (unitIsGone())
        {
            closeForGoneUnit();
            return;
        }
        auto* window = dialogWindow();
        if (closed_ || window == nullptr)
            return;
        const common::UserMessageAccessor messages (UnitSetupDialog::messageGroup);
        gui::DialogHelper::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, messages ("Title"),
                                                messages ("NotSent", messages (event.parameter.getRootParameter().getName()), event.reason),
                                                common::UserMessageAccessor ("Words") ("Ok"), window, {});
    }

    remote::DravonSession::QuestionHold hold_;
    dravon::Dravon* unit_;
    model::Model* unitModel_;
    juce::Component::SafePointer<juce::Component> content_;
    common::ObserverFunction<dravon::Dravon::DisconnectedEvent> disconnected_;
    common::ObserverFunction<dravonmodel::SetupNotSentEvent> notSent_;
    bool closed_ = false;
    // Last: calls still posted are dropped before anything they use goes.
    common::SafeASyncCaller asyncCaller_;
};

/** The unit model's setup set; null when the model has none. */
const model::ParameterSet* setupSetOf (model::Model& unitModel)
{
    const auto root = unitModel.getParameterSet();
    if (root == nullptr || ! root->hasParameterSet (UnitSetupDialog::setupSet))
        return nullptr;
    const auto [names, start] = root->getParameterSetForPath (UnitSetupDialog::setupSet);
    return start != nullptr ? &start->getParameterSetFromArray (names) : nullptr;
}
} // namespace

std::unique_ptr<remote::ViewportAndCloseButton> UnitSetupDialog::createContent (const dravon::Dravon::HardwareDescription& unit,
                                                                                model::Model& unitModel, juce::Rectangle<int> dialogArea)
{
    const common::UserMessageAccessor messages (messageGroup);
    const auto* parameters = setupSetOf (unitModel);
    auto panel = std::make_unique<remote::SetupComponent> (parameters);

    addIdentityRow (*panel, messages ("SerialNumber"), unit.channelSerial);
    addIdentityRow (*panel, messages ("FirmwareVersion"), unit.firmwareVersion.toFirmwareString());

    if (parameters != nullptr)
        for (auto* parameter : parameters->getParameters())
            if (auto* integer = dynamic_cast<model::NumericalParameter<int>*> (parameter))
                addParameterRow (*panel, *integer, messages (parameter->getRootParameter().getName()));

    const int width = juce::jmin (dialogArea.getWidth(), maximumWidth);
    panel->fitToWidth (width - sideMargins - panel->getLookAndFeel().getDefaultScrollbarWidth());
    const int panelHeight = panel->getHeight();

    auto content = std::make_unique<remote::ViewportAndCloseButton> (std::move (panel), messages ("Close"));
    const int closeRow = juce::jmin (content->getCloseButton().getHeight() + remote::ViewportAndCloseButton::buttonGap, dialogArea.getHeight());
    content->setSize (juce::jmax (0, width), juce::jmax (0, panelHeight + closeRow));
    return content;
}

void UnitSetupDialog::show (remote::DravonSession& session, juce::Component* parent)
{
    auto* unit = session.getDravon();
    auto* unitModel = session.getDravonModel();
    if (unit == nullptr || unitModel == nullptr)
        return;

    const common::UserMessageAccessor messages (messageGroup);
    // The identity rows show the unit as it is now; they do not follow it while the dialog is up.
    const auto description = unit->getHardwareDescription();
    auto content = createContent (description, *unitModel, gui::DialogHelper::getDialogArea (parent));
    // Goes with the dialog's callback, once the dialog closed.
    auto watch = std::make_shared<UnitWatch> (session, *content);
    gui::DialogHelper::showModalDialogAsync (messages ("Title"), std::move (content), [watch] (int) {}, parent);
}
} // namespace vx
