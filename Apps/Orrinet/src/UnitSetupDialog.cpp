#include <OrrinetShell/UnitSetupDialog.h>

#include <VxGUI/IntParameterControls.h>
#include <VxGUI/ListedValues.h>
#include <VxGUI/dialogs/DialogHelper.h>

#include <VxModel/ParameterEditor.h>
#include <VxModel/ParameterSet.h>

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
    // The controls work on the unit model's parameters: the unit stays racked, with its
    // session and model, until the dialog closed (the hold goes with the dialog's callback).
    gui::DialogHelper::showModalDialogAsync (messages ("Title"), std::move (content),
                                             [hold = remote::DravonSession::QuestionHold (session)] (int) {}, parent);
}
} // namespace vx
