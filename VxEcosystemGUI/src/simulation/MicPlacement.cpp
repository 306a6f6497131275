/*
 * Draws a microphone on its stand in a room and keeps its place in step with the distance and
 * center parameters. A parameter change runs through convert() to a point in the room and moves
 * the stand; a drag runs the other way through dragged(), which turns the point into values, moves
 * the stand to the point of the rounded values and writes them. The zone the microphone may stand
 * in is a shared definition with two parallel edges, and its change event redraws the shadow and
 * moves the stand. Cabinet and microphone changes alter the stand's height and picture, after
 * which the stand is laid out and placed again.
 */
#include <VxEcosystemGUI/simulation/MicPlacement.h>

#include <VxEcosystemGUI/CabinetPositioner.h>

#include "../IntParameterLookup.h"

#include <VxModel/ParameterEditor.h>

#include <cmath>

namespace ecosystemgui::simulation
{
namespace
{
using model::editing::roundHalfEven;

using detail::valueOf;

// A missing parameter counts as the range 0 to 0, which fraction() maps to 0, so callers need no
// null check of their own.
int minimumOf (const model::NumericalParameter<int>* parameter) { return parameter != nullptr ? parameter->getMin() : 0; }
int maximumOf (const model::NumericalParameter<int>* parameter) { return parameter != nullptr ? parameter->getMax() : 0; }

/** Where value lies in [minimum, maximum], from 0 to 1; an empty range gives 0 (its minimum):
    ranges come from the unit. */
double fraction (int value, int minimum, int maximum)
{
    // The casts come before the division, so 25 in 0 to 100 gives 0.25 and not 0. A value outside
    // the range is not clamped here; getParameterPosition() does that beforehand.
    return maximum != minimum ? (double) (value - minimum) / (double) (maximum - minimum) : 0.0;
}

// The picture's top edge within the stand, the point it turns about relative to its own corner,
// and the height by which the stem is shortened.
struct MicrophoneLook
{
    const char* picture;
    int y;
    juce::Point<int> pivot;
    int height;
};

MicrophoneLook lookOf (ecosystem::Microphone::Type type)
{
    switch (type)
    {
        case ecosystem::Microphone::Type::Ribbon:
            return { "mic_ribbon.png", 7, { 0, 0 }, 93 };
        case ecosystem::Microphone::Type::Dynamic:
            return { "mic_dyn.png", 42, { 24, 85 }, 56 };
        default:
            return { "mic_cond.png", 34, { 0, 0 }, 69 };
    }
}
} // namespace

//==============================================================================
MicPlacementShadow::MicPlacementShadow (MicZoneDefinition& zone) : definition (zone)
{
}

void MicPlacementShadow::update()
{
    const auto& zone = definition;
    const auto s = (float) zone.direction();
    const auto x = (float) zone.origin.x, y = (float) zone.origin.y, depth = (float) zone.depth;
    // The outline runs down the vertical edge, along the far edge and back up to the near one.
    // With origin (100, 200), depth 50, widths 80 and 120 and direction 1, the corners are (100,
    // 200), (100, 250), (220, 250) and (180, 200).
    juce::Path path;
    path.startNewSubPath (x, y);
    path.lineTo (x, y + depth);
    path.lineTo (x + s * (float) zone.farWidth, y + depth);
    path.lineTo (x + s * (float) zone.nearWidth, y);
    path.closeSubPath();
    setPath (path);
    setStrokeThickness (0.0f);
    setFill (juce::FillType (colour));
}

common::observer::ObserveResult MicPlacementShadow::observe (const MicZoneDefinitionChangedEvent&)
{
    update();
    return {};
}

//==============================================================================
MicStandComponent::MicStandComponent (juce::StringRef resourceFolder, const model::ParameterSet& set)
    : gui::ParameterSetComponent (resourceFolder, set)
{
    upper = &addChild<gui::BackgroundImage> (getResource ("micstand-top.png"));
    stem = &addChild<gui::BackgroundImage> (getResource ("micstand-middle.png"));
    base = &addChild<gui::BackgroundImage> (getResource ("micstand-bottom.png"));
    microphone = &addChild<gui::BackgroundImage> (getResource ("mic_cond.png"));
    // MicPlacement::hitTest() goes through this list, so a part left out of it could not be
    // grabbed.
    parts = { upper, stem, base, microphone };
    for (auto* part : parts)
        part->setInterceptsMouseClicks (false, false);
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

// Works from top to bottom, as each piece hangs on the one above it: the stem on the upper part,
// the base on the stem. standHeight and micHeight must be set beforehand.
void MicStandComponent::layout()
{
    // The stem starts 52 pixels inside the upper part and the base overlaps the stem by 1. With
    // standHeight 300 and micHeight 69 the stem is 228 long; a stand too short for its microphone
    // gets a stem of 0.
    stem->setBounds (0, upper->getBottom() - 52, stem->getWidth(), juce::jmax (0, standHeight - micHeight - 3));
    base->setBounds (0, stem->getBottom() - 1, base->getWidth(), base->getHeight());
    setBoundsToChildrenBounds();
    repaint();
}

//==============================================================================
juce::Point<int> MicPlacement::ParamToPosConverter::convert (int distance, int center) const
{
    const auto& zone = *definition;
    // center runs across the zone and distance runs down its depth; the width grows or shrinks
    // evenly from the near edge to the far one.
    const auto u = fraction (center, centerMin, centerMax);
    const auto a = (double) (zone.direction() * zone.nearWidth);
    const auto b = (double) (zone.direction() * zone.farWidth);
    if (inRoom)
    {
        // With origin (100, 200), widths 80 and 120, depth 50, direction 1 and both ranges 0 to
        // 100, distance 50 and center 25 give a width of 100 halfway down, and so the point (125,
        // 225).
        const auto t = fraction (distance, distanceMin, distanceMax);
        return { zone.origin.x + roundHalfEven ((a + (b - a) * t) * u), zone.origin.y + roundHalfEven (zone.depth * t) };
    }
    // Behind the cabinet: above the zone's upper edge.
    return { zone.origin.x + roundHalfEven (a * u), zone.origin.y - 80 };
}

void MicPlacement::MicConstrainer::operator() (juce::Point<int>& point) const
{
    const auto& zone = *definition;
    // y is limited first, because the width allowed for x depends on it. In a zone with origin
    // (100, 200), depth 50, widths 80 and 120 and direction 1, y 225 puts the slanted edge at 200,
    // so x may run from 100 to 200.
    const auto y = juce::jlimit (zone.origin.y, zone.origin.y + juce::jmax (0, zone.depth), point.y);
    const auto a = (double) (zone.direction() * zone.nearWidth);
    const auto b = (double) (zone.direction() * zone.farWidth);
    const auto edge = zone.origin.x + a + (zone.depth != 0 ? (y - zone.origin.y) * (b - a) / zone.depth : 0.0);
    // A zone that extends to the left has its edge below the origin, so the two swap places;
    // jlimit needs the lower bound first.
    const auto low = (double) zone.origin.x > edge ? roundHalfEven (edge) : zone.origin.x;
    const auto high = (double) zone.origin.x > edge ? zone.origin.x : roundHalfEven (edge);
    point = { juce::jlimit (low, high, point.x), y };
}

//==============================================================================
MicPlacement::MicPlacement (int index, const model::ParameterSet& set, juce::StringRef resourceFolder, CabinetHandler& handler,
                            MicZoneDefinition& definition)
    : gui::ParameterSetComponent (resourceFolder, set), handler_ (handler), index_ (index), definition_ (definition)
{
    distance_ = detail::findIntParameter (set, "distance");
    center_ = detail::findIntParameter (set, "center");
    position_ = detail::findIntParameter (set, "position");
    converter_ = { true, minimumOf (distance_), maximumOf (distance_), minimumOf (center_), maximumOf (center_), &definition_ };

    onMicPositionChanged_.setFunction ([this] (const auto&) { updatePositionInRoom(); });
    onDistanceChanged_.setFunction ([this] (const auto&)
    {
        // dragged() writes distance before center. Without this test, the first write would move
        // the stand to a point made of the new distance and the old center.
        if (! updatingParameters_)
            moveStandToParameterPosition();
    });
    // Not held back during a drag, since the microphone's tilt depends on center; by then both
    // values have been written.
    onCenterChanged_.setFunction ([this] (const auto&) { updateMicImage(); });
    onMicChanged_.setFunction ([this] (const CabinetHandler::MicrophoneChangedEvent& event)
    {
        if (event.slot == index_)
            updateMicImage();
    });
    onSpeakerChanged_.setFunction ([this] (const auto&) { onSpeakerParameterChanged(); });
    if (position_ != nullptr)
        position_->registerObserver (&onMicPositionChanged_);
    if (distance_ != nullptr)
        distance_->registerObserver (&onDistanceChanged_);
    if (center_ != nullptr)
        center_->registerObserver (&onCenterChanged_);
    handler_.getMicrophoneChangedSubject().registerObserver (&onMicChanged_);
    handler_.getCabinetChangedSubject().registerObserver (&onSpeakerChanged_);

    // The stand must exist and be laid out before the draggable wraps it and before the updates at
    // the end of the constructor resize it.
    stand_ = std::make_unique<MicStandComponent> (resourceFolder, set);
    stand_->layout();

    // The constrainer keeps the zone by address, and this object keeps it by reference, so the
    // zone must outlive both.
    draggable_ = &addChild<gui::DraggableComponent> (
        *stand_, juce::Point<int> (244, 49), MicConstrainer { &definition_ }, [this] (juce::Point<int> p) { dragged (p); },
        [this]
        {
            setComponentEffect (nullptr);
            repaint();
        });

    setBounds (0, 0, roomWidth, roomHeight);
    definition_.subject.registerObserver (this);
    setInterceptsMouseClicks (false, true);
    onSpeakerParameterChanged();
    updateMicImage();
}

MicPlacement::~MicPlacement() = default;

bool MicPlacement::hitTest (int x, int y)
{
    // This component covers the whole room, so it claims a point only when it lies within one of
    // the stand's parts; elsewhere the mouse goes to what lies behind.
    if (! active || ! draggable_->getBounds().contains (x, y))
        return false;
    const auto inStand = stand_->getLocalPoint (this, juce::Point<int> (x, y));
    for (const auto* part : stand_->parts)
        if (part->getBounds().contains (inStand))
            return true;
    return false;
}

common::observer::ObserveResult MicPlacement::observe (const MicZoneDefinitionChangedEvent&)
{
    // The flip is about the stand's own middle, and the identity transform undoes it. The stand is
    // placed again in either case, because the zone's origin or widths may have changed as well.
    const auto mirrored = definition_.extendsRight == 1;
    stand_->setTransform (mirrored ? juce::AffineTransform::scale (-1.0f, 1.0f, stand_->getWidth() / 2.0f, stand_->getHeight() / 2.0f)
                                   : juce::AffineTransform());
    moveStandToParameterPosition();
    return {};
}

juce::Point<int> MicPlacement::getParameterPosition() const
{
    // The upper bound is never taken below the lower one, so jlimit gets its bounds in order even
    // when a parameter reports a maximum under its minimum.
    const auto distance = juce::jlimit (minimumOf (distance_), juce::jmax (minimumOf (distance_), maximumOf (distance_)), valueOf (distance_));
    const auto center = juce::jlimit (minimumOf (center_), juce::jmax (minimumOf (center_), maximumOf (center_)), valueOf (center_));
    return converter_.convert (distance, center);
}

void MicPlacement::moveStandToParameterPosition()
{
    draggable_->moveHotPointTo (getParameterPosition());
}

void MicPlacement::dragged (juce::Point<int> position)
{
    const auto& zone = definition_;
    // The reverse of convert(). In a zone with origin (100, 200), depth 50 and widths 80 and 120,
    // the point (125, 225) gives t 0.5 and so distance 50 of 0 to 100; the width there is 100, and
    // 25 of it gives center 25. A zone without depth counts as its near edge.
    const auto t = zone.depth != 0 ? (double) (position.y - zone.origin.y) / zone.depth : 0.0;
    auto distance = roundHalfEven ((converter_.distanceMax - converter_.distanceMin) * t) + converter_.distanceMin;
    const auto a = (double) (zone.direction() * zone.nearWidth);
    const auto b = (double) (zone.direction() * zone.farWidth);
    const auto width = std::abs (a + (b - a) * t);
    // No width at this height: the microphone stands on the zone's vertical edge.
    auto center = width > 0.0 ? roundHalfEven ((converter_.centerMax - converter_.centerMin) * std::abs (zone.origin.x - position.x) / width)
                                    + converter_.centerMin
                              : converter_.centerMin;
    distance = juce::jlimit (minimumOf (distance_), juce::jmax (minimumOf (distance_), maximumOf (distance_)), distance);
    center = juce::jlimit (minimumOf (center_), juce::jmax (minimumOf (center_), maximumOf (center_)), center);

    // Moves the stand from the mouse's point to the one the rounded values stand for, so it rests
    // where a later parameter update would put it.
    draggable_->moveHotPointTo (converter_.convert (distance, center));

    // Set for the two writes below and restored when the method ends.
    const juce::ScopedValueSetter<bool> updating (updatingParameters_, true);
    if (distance_ != nullptr)
        distance_->setValue (distance);
    if (center_ != nullptr)
        center_->setValue (center);
}

void MicPlacement::updatePositionInRoom()
{
    const auto position = valueOf (position_);
    // The microphone is in the room when its side is the one being looked at: position 1 with
    // viewedSide 0, or 0 with 1. Otherwise it goes behind its siblings, and convert() puts it at a
    // fixed height above the zone, whatever the distance.
    if ((position == 1 && viewedSide == 0) || (position == 0 && viewedSide == 1))
    {
        toFront (false);
        converter_.inRoom = true;
    }
    else
    {
        toBack();
        converter_.inRoom = false;
    }
    moveStandToParameterPosition();
}

void MicPlacement::onSpeakerParameterChanged()
{
    const auto* cabinet = handler_.hasCurrentCabinet() ? handler_.getCurrentCabinet() : nullptr;
    if (cabinet == nullptr)
        return;

    // Position 1 takes the front side and anything else the back, including a missing parameter if
    // its value reads as 0.
    const auto side = valueOf (position_) == 1 ? CabinetPositioner::front : CabinetPositioner::back;
    const CabinetPositioner positioner (handler_, *cabinet, side);
    const auto microphoneY = (int) positioner.getMicrophonePosition().y;
    // The stand reaches from the microphone's height down to the cabinet's yOffset, scaled like
    // the cabinet picture, plus the foot.
    stand_->standHeight = positioner.scaled (cabinet->yOffset.get() - microphoneY) + standFoot_;
    stand_->layout();
    updateMicImage();
}

void MicPlacement::updateMicImage()
{
    if (! handler_.hasCurrentCabinet() || handler_.getCurrentCabinet() == nullptr)
        return;

    const auto* microphone = handler_.getCurrentMicrophone (index_);
    // An empty slot still gets a picture, the one for the value-initialised type.
    const auto type = microphone != nullptr ? microphone->type.get() : ecosystem::Microphone::Type {};
    const auto centerMax = maximumOf (center_);
    // The tilt grows with center up to 45 degrees at its maximum, in whole degrees: center 50 of
    // 100 gives 22. A maximum of 0 gives no tilt and avoids a division by zero.
    const auto degrees = type == ecosystem::Microphone::Type::Dynamic && centerMax != 0 ? valueOf (center_) * 45 / centerMax : 0;
    const auto look = lookOf (type);

    auto& picture = *stand_->microphone;
    // Set before layout() runs below, because the stem's length depends on it.
    stand_->micHeight = look.height;
    picture.setTopLeftPosition (209, look.y);
    // The pivot is given within the picture and moved into the stand's coordinates: for the
    // Dynamic type that is (209 + 24, 42 + 85), or (233, 127).
    picture.setTransform (degrees != 0 ? juce::AffineTransform::rotation (juce::degreesToRadians ((float) degrees),
                                                                         (float) (209 + look.pivot.x), (float) (look.y + look.pivot.y))
                                       : juce::AffineTransform());
    picture.setImage (stand_->getResource (look.picture), true);
    stand_->layout();
    // The layout can change the stand's size and position, so the stand is put back on its
    // parameter point.
    moveStandToParameterPosition();
}

// An inactive microphone stays visible at half opacity but cannot be dragged, and hitTest() lets
// the mouse through it. Activating also brings it to the front with the keyboard focus.
void MicPlacement::setActive (bool shouldBeActive)
{
    active = shouldBeActive;
    const auto alpha = active ? 1.0f : 0.5f;
    if (getAlpha() != alpha)
        setAlpha (alpha);
    draggable_->setDraggingEnabled (active);
    draggable_->getDragRecognizer().setEnabled (active);
    if (active)
        toFront (true);
}
} // namespace ecosystemgui::simulation
