/*
 * Builds a column of rows, one per stereo output pair, in which the user picks the source that
 * feeds the pair or, once it is split, each of its two outputs. A click never changes a row's
 * display directly: it goes through the select callback to the RoutingModel, and the toggles,
 * labels and row height are set in routingChanged. A change of height travels up through the size
 * callback, so that the outer component can animate the flex item of that row. Headings above the
 * rows take their column positions from the first row's layout.
 */
#include <mixer/gui/OutputRoutingComponent.h>

#include <mixer/SystemModel.h>
#include <mixer/gui/Artwork.h>
#include <mixer/gui/ZoModernLookAndFeel.h>
#include <mixer/windows/GenericDialogueWindow.h>

#include <algorithm>

extern const char headphonesSvg[];

namespace
{
constexpr int rowWidth = 550;
constexpr float stereoHeight = 40.0f;
// Twice stereoHeight, because a split pair shows two rows of 40 pixels each.
constexpr float monoHeight = 80.0f;
constexpr int animationMs = 500;

bool isHeadphonePair (const RoutingModel& model)
{
    // The left output alone decides the type of the whole pair.
    return model.routingDefinition.getOutputChannelType ((unsigned int) model.leftOutput)
           == ZoTypes::OutputChannelType::Headphone;
}

const ZoTypes::RoutingSource dawThru { ZoTypes::RoutingSourceType::Daw, 0 };
} // namespace

//==============================================================================
MonoRoutingComponent::MonoRoutingComponent (int number, const std::vector<RoutingDefinition>& definitions,
                                            std::function<void (int, ZoTypes::RoutingSource)> select)
    : outputNumber (number),
      routingDefinitions (definitions),
      numberButton ("Output Number Button", juce::LookAndFeel::getDefaultLookAndFeel().findColour (ZoModernLookAndFeel::backgroundColourId), 0),
      onSelect (std::move (select))
{
    setName ("Mono Routing Component");
    numberButton.setButtonText (juce::String (outputNumber));
    numberButton.setEnabled (false);
    addAndMakeVisible (numberButton);

    for (auto& definition : routingDefinitions)
    {
        auto* button = sourceButtons.add (new juce::ToggleButton());
        button->setName (definition.name + " Button");
        // The toggle shows the route that the model reports. If a click flipped it, a declined
        // warning would leave the wrong source lit.
        button->setClickingTogglesState (false);
        button->addListener (this);
        addAndMakeVisible (button);
    }
}

MonoRoutingComponent::~MonoRoutingComponent() = default;

void MonoRoutingComponent::setRoute (ZoTypes::RoutingSource source)
{
    // Button i stands for definition i, an order fixed in the constructor. More than one button
    // would light if two definitions had equal sources, and none does if the source is not in the
    // list.
    for (int i = 0; i < sourceButtons.size(); ++i)
        sourceButtons[i]->setToggleState (routingDefinitions[(size_t) i].source == source, juce::dontSendNotification);
}

void MonoRoutingComponent::setMode (int newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    // Split outputs can't use every source. The buttons of the others are hidden but keep their
    // place in resized(), so the remaining ones stay in their columns.
    for (int i = 0; i < sourceButtons.size(); ++i)
        sourceButtons[i]->setVisible (mode != RoutingModel::Mono || routingDefinitions[(size_t) i].availableWhenSplit);
    repaint();
}

void MonoRoutingComponent::buttonClicked (juce::Button* button)
{
    // A button that isn't one of the source buttons gives -1 and is ignored.
    const auto i = sourceButtons.indexOf (dynamic_cast<juce::ToggleButton*> (button));
    if (i < 0 || onSelect == nullptr)
        return;

    const auto& definition = routingDefinitions[(size_t) i];
    // Only a Daw source needs the user's consent first; the other types are passed on at once.
    if (definition.source.type != ZoTypes::RoutingSourceType::Daw)
    {
        onSelect (outputNumber, definition.source);
        return;
    }

    // The question runs a modal loop, in which the tabs may be rebuilt (a new sample rate)
    // and this row deleted; an answer for a row that is gone is dropped.
    const auto index = definition.source.index;
    // The order of the test below matters: the dialogue runs first, and only then is the pointer
    // checked, before onSelect is touched.
    juce::Component::SafePointer<MonoRoutingComponent> alive (this);
    if (displayLoudnessWarning (this) && alive != nullptr)
        onSelect (outputNumber, { ZoTypes::RoutingSourceType::Daw, index });
}

void MonoRoutingComponent::resized()
{
    auto area = getLocalBounds();
    numberButtonWidth = juce::jmin (area.getWidth(), 50);
    numberButton.setBounds (area.removeFromLeft (numberButtonWidth));
    // The width is shared among all sources, hidden ones included. A row 450 wide gives 50 to the
    // number and leaves 400, so four sources get 100 each; any remainder of the division stays
    // empty at the right.
    sourceButtonWidth = sourceButtons.isEmpty() ? 0 : area.getWidth() / sourceButtons.size();
    for (auto* button : sourceButtons)
        button->setBounds (area.removeFromLeft (juce::jmin (sourceButtonWidth, area.getWidth())));
}

void MonoRoutingComponent::paint (juce::Graphics& g)
{
    static const auto lineColour = findColour (ZoModernLookAndFeel::outlineColourId);
    g.setColour (lineColour);

    const auto h = (float) getHeight();
    // x is the right edge of the last thing drawn, and d the left edge of a circle as wide as the
    // row is high, centred on the button. With h 20, a number button 50 wide and the first
    // button's centre at 100, d is 90, the line runs from 55 to 85 and x becomes 110.
    float x = (float) numberButtonWidth;
    for (auto* button : sourceButtons)
    {
        // x stays where it was, so the next line runs on through the gap of the hidden button.
        if (! button->isVisible())
            continue;
        const auto d = (float) button->getBounds().getCentreX() - h / 2.0f;
        if (d - 5.0f > x + 5.0f)
            g.drawLine (x + 5.0f, 10.0f, d - 5.0f, 10.0f, 2.0f);
        x = d + h;
    }
}

// Blocks in a modal loop until answered, so callers must check afterwards that their own component
// still exists. Any result but 0 counts as consent.
bool MonoRoutingComponent::displayLoudnessWarning (juce::Component* row)
{
    GenericDialogueWindow warning ("This could be loud!",
                                   "MONO mode defaults to 'DAW THRU'.\n\n'DAW THRU' routes the output from your computer "
                                   "directly to the outputs without any volume control.\n\nThis could be loud!",
                                   ZoTypes::GUI_STYLE::Modern, 1);
    warning.showCancelButton = true;
    return warning.showModalDialogue (row) != 0;
}

//==============================================================================
StereoRoutingComponent::StereoRoutingComponent (std::function<void (StereoRoutingComponent*, float)> callback,
                                                RoutingModel* model, int left, int right)
    : routingModel (model),
      sizeCallback (std::move (callback)),
      modeButton ("Mode Button", 0),
      leftNumber (left),
      rightNumber (right)
{
    setName ("Stereo Routing Component");
    modeButton.setButtonText ("STEREO");
    modeButton.setClickingTogglesState (false);

    // A headphone pair shows an icon where the others have the mode button, so it offers no way to
    // split the pair here.
    if (isHeadphonePair (*routingModel))
    {
        icon = artwork::drawableFromSvg (headphonesSvg);
        addAndMakeVisible (*icon);
    }
    else
    {
        modeButton.addListener (static_cast<ModifierKeyButton::Listener*> (this));
        addAndMakeVisible (modeButton);
    }

    const auto& definitions = routingModel->routingDefinition.getRoutingDefinitions();
    // Both rows share this callback and tell themselves apart by the output number they pass.
    auto select = [this] (int number, ZoTypes::RoutingSource source) { sourceSelected (number, source); };
    addAndMakeVisible (monoRows.add (new MonoRoutingComponent (leftNumber, definitions, select)));
    addAndMakeVisible (monoRows.add (new MonoRoutingComponent (rightNumber, definitions, select)));
    // The second row appears only when the pair is split, so it is set to Mono once and for all;
    // routingChanged updates the mode of the first row alone.
    monoRows[1]->setMode (RoutingModel::Mono);

    // Comes after the rows are made, since routingChanged reaches into both of them.
    routingModel->addListener (this);
}

StereoRoutingComponent::~StereoRoutingComponent()
{
    routingModel->removeListener (this);
}

// In stereo one source serves the whole pair. When split, the side that was not clicked is passed
// back unchanged, because the two-source call sets both.
void StereoRoutingComponent::sourceSelected (int number, ZoTypes::RoutingSource source)
{
    if (routingModel->mode == RoutingModel::Stereo)
        routingModel->setSource (source);
    else if (number == leftNumber)
        routingModel->setSource (source, routingModel->rightSource);
    else
        routingModel->setSource (routingModel->leftSource, source);
}

void StereoRoutingComponent::buttonClicked (juce::Button*, const juce::ModifierKeys&)
{
    // Joining a split pair keeps the left source for both outputs and drops the right one.
    const auto left = routingModel->leftSource;
    if (routingModel->mode == RoutingModel::Mono)
    {
        routingModel->setSource (left);
        return;
    }

    // Splitting keeps the present source on both sides if it may be used that way. Otherwise both
    // sides fall back to dawThru, which needs the user's consent first.
    if (routingModel->routingDefinition.getRoutingDefinition (left).availableWhenSplit)
    {
        routingModel->setSource (left, left);
        return;
    }

    // As for a source button: the row may be gone once the question is answered.
    juce::Component::SafePointer<StereoRoutingComponent> alive (this);
    if (MonoRoutingComponent::displayLoudnessWarning (this) && alive != nullptr)
        routingModel->setSource (dawThru, dawThru);
}

void StereoRoutingComponent::routingChanged (RoutingModel* model)
{
    setViewMode (model->mode == RoutingModel::Mono ? monoView : stereoView);
    monoRows[0]->setMode (model->mode);
    monoRows[0]->setRoute (model->leftSource);
    monoRows[1]->setRoute (model->rightSource);
}

void StereoRoutingComponent::setViewMode (ViewMode mode)
{
    // Without this return every change of source would start the height animation again through
    // sizeCallback.
    if ((int) mode == viewMode)
        return;
    viewMode = mode;

    auto& number = monoRows[0]->getNumberButton();
    if (mode == monoView)
    {
        height = monoHeight;
        number.setButtonText (juce::String (leftNumber));
        modeButton.setButtonText ("MONO");
    }
    else
    {
        height = stereoHeight;
        number.setButtonText (juce::String (leftNumber) + " + " + juce::String (rightNumber));
        modeButton.setButtonText ("STEREO");
    }
    repaint();

    if (sizeCallback != nullptr)
        sizeCallback (this, height);
}

void StereoRoutingComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The left column is at most 80 wide. At full width the mode button ends at 70, the connector
    // is drawn from 75 to 85, and the source rows start at 90.
    const auto u = juce::jmin (w, 80);

    if (icon != nullptr)
    {
        const juce::Rectangle<float> square ((float) (u - 25) / 2.0f, (float) (h - 25) / 2.0f, 25.0f, 25.0f);
        icon->setTransformToFit (square, juce::RectanglePlacement::centred);
        connectorStartX = (u - 25) / 2 + 25;
    }
    else
    {
        modeButton.setBounds (10, 10, 60, 20);
        connectorStartX = modeButton.getRight();
    }
    connectorEndX = u + 5;

    // Each row has a slot of 40 pixels, of which 20 are padding. At height 40 the second slot is
    // empty and its row has no height; at 70, halfway through the animation, 30 pixels remain and
    // the row is 10 high; at 80 it has its full 20.
    for (int i = 0; i < monoRows.size(); ++i)
    {
        const auto top = 10 + 40 * i;
        const auto slot = juce::jlimit (0, 40, h - (top - 10));
        monoRows[i]->setBounds (u + 10, top, juce::jmax (0, w - u - 20), juce::jmax (0, slot - 20));
    }
}

void StereoRoutingComponent::paint (juce::Graphics& g)
{
    static const auto lineColour = findColour (ZoModernLookAndFeel::outlineColourId);
    static const auto activeColour = findColour (ZoModernLookAndFeel::activeColourId);

    g.setColour (lineColour);
    g.drawLine ((float) connectorStartX + 5.0f, 20.0f, (float) connectorEndX, 20.0f, 2.0f);

    const auto& number = monoRows[0]->getNumberButton();
    const auto bounds = getLocalArea (monoRows[0], number.getBounds());
    // A split pair is joined by a bar between the centres of its two number buttons. At height 80
    // it is 40 long, from 20 down to 60; at the stereo height of 40 nothing is drawn. As this is
    // the parent's paint, the buttons lie on top of the bar.
    const auto joinHeight = getHeight() - 40;
    if (joinHeight > 0)
    {
        g.setColour (activeColour);
        g.fillRect (bounds.getCentreX() - 5, bounds.getCentreY(), 10, joinHeight);
    }
}

//==============================================================================
OutputRoutingComponent::OutputRoutingComponent (SystemModel* system, std::vector<ZoTypes::OutputChannelType>& types,
                                                std::vector<int>& filterToUse)
    : filter (filterToUse)
{
    setName ("Output Routing Component");
    auto& box = flexBox.flexBox;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::flexStart;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    auto sizeCallback = [this] (StereoRoutingComponent* row, float newHeight) { rowSizeChanged (row, newHeight); };

    // Counts outputs among the matching pairs only, and the filter holds such offsets. If pairs 0
    // and 1 are of another type and pairs 2 and 3 match, those two have offsets 0 and 2, so a
    // filter of { 2 } shows pair 3 alone, with output numbers 7 and 8.
    int offset = 0;
    for (int k = 0; k < system->getNumRoutingModels(); ++k)
    {
        auto* model = system->getRoutingModel (k);
        const auto outputType = model->routingDefinition.getOutputChannelType ((unsigned int) model->leftOutput);
        for (auto type : types)
        {
            if (outputType != type)
                continue;
            if (filter.empty() || std::find (filter.begin(), filter.end(), offset) != filter.end())
            {
                auto* row = rows.add (new StereoRoutingComponent (sizeCallback, model, 2 * k + 1, 2 * k + 2));
                juce::FlexItem item ((float) rowWidth, row->getRowHeight());
                item.minWidth = (float) rowWidth;
                item.minHeight = row->getRowHeight();
                item.width = juce::FlexItem::notAssigned;
                item.height = juce::FlexItem::notAssigned;
                item.flexShrink = 1.0f;
                item.associatedComponent = row;
                flexBox.items.add (item);
                addAndMakeVisible (row);
            }
            // Moves on for filtered pairs too, or the offsets after them would shift.
            offset += 2;
        }
    }

    if (system->getNumRoutingModels() > 0)
    {
        // The first model's definitions name the columns for all rows, so the models need to list
        // their sources in the same order.
        for (auto& definition : system->getRoutingModel (0)->routingDefinition.getRoutingDefinitions())
        {
            auto* heading = headings.add (new juce::Label (definition.name + " Component", definition.name));
            heading->setJustificationType (juce::Justification::centred);
            addAndMakeVisible (heading);
        }
    }

    flexBox.layOut();
}

OutputRoutingComponent::~OutputRoutingComponent()
{
    // The flex items point at the rows, so they go before the rows are deleted.
    flexBox.items.clear();
    rows.clear();
    headings.clear();
}

void OutputRoutingComponent::rowSizeChanged (StereoRoutingComponent* row, float newHeight)
{
    // Row i and flex item i are added together, so one index serves both lists. A row that reports
    // its size before it has been added isn't found and is ignored; its height is read when its
    // item is made.
    const auto i = rows.indexOf (row);
    if (i < 0)
        return;
    animator.animateFlexItem (&flexBox, i, (float) row->getWidth(), newHeight, animationMs, 0.0, 0.0);
    flexBox.layOut();
}

void OutputRoutingComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    bool multiLine = false;
    for (auto* heading : headings)
        multiLine = multiLine || heading->getText().containsChar ('\n');
    // If one heading has a line break, all headings use the full 60 pixels above the rows;
    // otherwise they take the lower 30, close to the rows.
    const auto a = multiLine ? 0 : 30;

    const auto top = juce::jmin (60, h);
    flexBox.layoutRectangle = { 0, top, w, juce::jmax (0, h - 60) };

    int x = 0, width = 0;
    if (auto* first = rows.getFirst())
    {
        auto* mono = first->getMonoRow (0);
        // The 90 is where a source row starts inside its pair. With a number button 50 wide the
        // first heading starts at 140, right above the first source button. Without rows the
        // headings get no width.
        x = juce::jmin (w, mono != nullptr ? mono->getNumberButtonWidth() + 90 : 90);
        width = mono != nullptr ? mono->getSourceButtonWidth() : 0;
    }
    for (auto* heading : headings)
    {
        const auto headingWidth = juce::jmax (0, juce::jmin (width, w - x));
        heading->setBounds (x, juce::jmin (a, h), headingWidth, juce::jmax (0, top - a));
        x += headingWidth;
    }

    flexBox.layOut();
}
