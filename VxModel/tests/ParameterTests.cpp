/*
 * Checks single parameters: reading attributes from XML, converting values to and from text,
 * notifying observers, and views that share another parameter's value. The helpers initialize a
 * parameter from one element and log the events it sends. Setting an equal value sends nothing, so
 * tests that count events typically establish a start value, attach an EventLog and then count
 * what follows.
 */
#include <VxModel/InitializationContext.h>
#include <VxModel/Parameter.h>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace model;

namespace
{
/** Records which parameter each event named, in order. */
struct EventLog
{
    explicit EventLog (Parameter& parameter)
        : observer (parameter, [this] (const ParameterValueChangedEvent& e) { named.push_back (&e.parameter); })
    {
    }

    // Declared before observer, so it exists for as long as the observer can write to it. The
    // callback holds this, so an EventLog has to stay where it was constructed.
    std::vector<Parameter*> named;
    common::ObserverFunction<ParameterValueChangedEvent> observer;
};

std::unique_ptr<juce::XmlElement> element (const char* text)
{
    return juce::parseXML (juce::String (text));
}

void initialize (Parameter& parameter, const char* xml)
{
    InitializationContext context;
    auto e = element (xml);
    // Initialization is reached through a separate interface; for a parameter that lacks it, the
    // reference cast throws std::bad_cast.
    dynamic_cast<Parameter::Initializable&> (parameter).initialize (*e, context);
}
} // namespace

TEST (IntParameterInitialize, AttributeTableIncludingHalfRangeDefault)
{
    struct Case
    {
        const char* xml;
        int min, max, def, value, step, precision, skew;
        // Yes, T, yes and 1 are read as true in these tests; false and a missing attribute give
        // false.
        bool readOnly;
    };
    // A missing value takes the default, so the first row has 50 twice, whereas a value that is
    // present but unreadable, like "abc", becomes INT_MAX. With both limits missing, the default
    // is half of INT_MAX - INT_MAX, thus 0. In the last row, half of -2147483639 is cut toward
    // zero to -1073741819.
    const Case cases[] = {
        // Half the range, not the midpoint, when there is no default.
        { R"(<parameter min="0" max="100"/>)", 0, 100, 50, 50, 1, 0, 1, false },
        { R"(<parameter min="10" max="20"/>)", 10, 20, 5, 5, 1, 0, 1, false },
        // Missing limits read as the failed conversion of the empty text.
        { R"(<parameter/>)", INT_MAX, INT_MAX, 0, 0, 1, 0, 1, false },
        { R"(<parameter min="-5" max="5" default="2" value="7" step="3" precision="2" skewFactor="4" read-only="Yes"/>)",
          -5, 5, 2, 7, 3, 2, 4, true },
        { R"(<parameter value="abc" read-only="false"/>)", INT_MAX, INT_MAX, 0, INT_MAX, 1, 0, 1, false },
        { R"(<parameter value="3" read-only="T"/>)", INT_MAX, INT_MAX, 0, 3, 1, 0, 1, true },
        // Attribute names are exact.
        { R"(<parameter MIN="3" Value="4" Read-Only="1"/>)", INT_MAX, INT_MAX, 0, 0, 1, 0, 1, false },
        // Wrapping 32-bit difference: 2147483647 - (-10) wraps to -2147483639.
        { R"(<parameter min="-10"/>)", -10, INT_MAX, -1073741819, -1073741819, 1, 0, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        // A new parameter for each row, so no attribute carries over from the row before.
        IntParameter p;
        initialize (p, c.xml);
        EXPECT_EQ (p.getMin(), c.min);
        EXPECT_EQ (p.getMax(), c.max);
        EXPECT_EQ (p.getDefault(), c.def);
        EXPECT_EQ (p.getValue(), c.value);
        EXPECT_EQ (p.getStep(), c.step);
        EXPECT_EQ (p.getPrecision(), c.precision);
        EXPECT_EQ (p.getSkewFactor(), c.skew);
        EXPECT_EQ (p.getParameterValueReference().isReadOnly(), c.readOnly);
    }
}

TEST (IntParameter, FreshValueIsSmallestIntSoFirstAssignmentNotifies)
{
    IntParameter p ("level", "int", "dB");
    EXPECT_EQ (p.getValue(), INT_MIN);
    EXPECT_EQ (p.getName(), "level");
    EXPECT_EQ (p.getUnit(), "dB");

    EventLog log (p);
    // 0 differs from the initial INT_MIN and counts as a change. Were the initial value 0, this
    // assignment would go unnoticed.
    p.setValue (0);
    EXPECT_EQ (log.named.size(), 1u);
}

TEST (IntParameter, NeverClampsAndNotifiesOnlyOnChange)
{
    IntParameter p;
    initialize (p, R"(<parameter min="0" max="100" value="10"/>)");
    EventLog log (p);

    p.setValue (10);
    EXPECT_TRUE (log.named.empty());

    // 500 is stored although max is 100. The limits describe the range without enforcing it, so a
    // caller that needs a value within them has to clamp it first.
    p.setValue (500);
    EXPECT_EQ (p.getValue(), 500);
    ASSERT_EQ (log.named.size(), 1u);
    EXPECT_EQ (log.named[0], &p);
}

TEST (IntParameter, FromStringParsesLeadingNumberAndReportsFailures)
{
    IntParameter p;
    p.setValue (7);
    EventLog log (p);

    // The pair holds the outcome of the conversion and whether the value changed. A failed
    // conversion keeps the old 7 and sends no event.
    auto failed = p.getParameterValueReference().fromString ("abc");
    EXPECT_TRUE (failed.first.failed());
    EXPECT_EQ (failed.first.getErrorMessage(), "Cannot convert abc to numerical value");
    EXPECT_FALSE (failed.second);
    EXPECT_EQ (p.getValue(), 7);

    // The leading blank is skipped and parsing stops at the x, which leaves 42.
    auto parsed = p.getParameterValueReference().fromString (" 42xyz");
    EXPECT_TRUE (parsed.first.wasOk());
    EXPECT_TRUE (parsed.second);
    EXPECT_EQ (p.getValue(), 42);

    // Success and change are separate answers: 42 converts well but equals the current value. The
    // one event logged by the end belongs to the step from 7 to 42.
    auto same = p.getParameterValueReference().fromString ("42");
    EXPECT_TRUE (same.first.wasOk());
    EXPECT_FALSE (same.second);
    EXPECT_EQ (log.named.size(), 1u);
}

TEST (StringParameter, FromStringAndInitialize)
{
    PlainStringParameter p;
    initialize (p, R"(<parameter value="hello" read-only="yes"/>)");
    EXPECT_EQ (p.getValue(), "hello");
    EXPECT_TRUE (p.getParameterValueReference().isReadOnly());

    EventLog log (p);
    auto same = p.getParameterValueReference().fromString ("hello");
    EXPECT_TRUE (same.first.wasOk());
    EXPECT_FALSE (same.second);
    // The parameter was initialized as read-only, yet the value is replaced: fromString does not
    // enforce the flag.
    auto changed = p.getParameterValueReference().fromString ("world");
    EXPECT_TRUE (changed.second);
    EXPECT_EQ (p.getValue(), "world");
    EXPECT_EQ (log.named.size(), 1u);
}

TEST (ParameterValue, CloneIsWritableDetachedAndSilent)
{
    IntParameter p;
    initialize (p, R"(<parameter min="1" max="9" value="4" read-only="1"/>)");
    EventLog log (p);

    // The clone takes over the value and the limits but neither the owner nor the read-only flag.
    // Without an owner there is no parameter to notify, so changing it stays silent.
    auto copy = p.getParameterValueReference().clone();
    EXPECT_EQ (copy->getOwner(), nullptr);
    EXPECT_FALSE (copy->isReadOnly());
    EXPECT_EQ (copy->toString(), "4");
    EXPECT_EQ (static_cast<NumericalParameterValue<int>&> (*copy).getMax(), 9);

    // -8 lies below the minimum of 1 and is accepted, as the limits do not clamp here either.
    copy->fromString ("-8");
    EXPECT_EQ (copy->toString(), "-8");
    EXPECT_EQ (p.getValue(), 4);
    EXPECT_TRUE (log.named.empty());
}

TEST (ParameterValue, CreateFromStringComparesAndRejectsOtherKinds)
{
    IntParameter number;
    number.setValue (5);
    // Creates a separate value of the same kind and leaves number at 5, so a text can be compared
    // before it is assigned.
    auto three = number.getParameterValueReference().createFromString ("3");
    ASSERT_NE (three.second, nullptr);
    EXPECT_TRUE (three.second->lowerThan (number.getParameterValueReference()));
    // The comparison is strict and one-sided: 3 is lower than 5, and 5 is not lower than 3.
    EXPECT_FALSE (number.getParameterValueReference().lowerThan (*three.second));

    auto bad = number.getParameterValueReference().createFromString ("x");
    EXPECT_TRUE (bad.first.failed());
    // After a failed conversion there is no value, so check the result before using the pointer.
    EXPECT_EQ (bad.second, nullptr);

    PlainStringParameter text;
    text.setValue ("b");
    auto a = text.getParameterValueReference().createFromString ("a");
    EXPECT_TRUE (a.second->lowerThan (text.getParameterValueReference()));

    // Values of another kind never compare equal and are not taken over.
    EXPECT_FALSE (text.getParameterValueReference().equalsTo (number.getParameterValueReference()));
    // Taking over a value of another kind is ignored without an error; number keeps its 5.
    number.getParameterValueReference().set (text.getParameterValueReference());
    EXPECT_EQ (number.getValue(), 5);
}

TEST (ParameterView, StackedViewsReadWriteTheRootAndEachNotifiesUnderItsOwnName)
{
    IntParameter real ("gain", "int", "");
    real.setValue (1);
    auto view = real.createView();
    auto viewOfView = view->createView();

    auto& top = dynamic_cast<NumericalParameter<int>&> (*viewOfView);
    EXPECT_EQ (top.getValue(), 1);
    EXPECT_EQ (&viewOfView->getRootParameter(), &real);
    // Both views hand out the value object of the real parameter itself. There is one storage, so
    // a write at one level is read at all three.
    EXPECT_EQ (&viewOfView->getParameterValueReference(), &real.getParameterValueReference());
    // A view does not take over the name "gain"; code that needs it has to ask the root parameter.
    EXPECT_TRUE (viewOfView->getName().isEmpty());

    EventLog realLog (real), viewLog (*view), topLog (*viewOfView);
    // One change sends one event at each level, and each event names the parameter its observer is
    // attached to, not the one that was set. An observer of a view therefore need not know the
    // source.
    real.setValue (2);
    ASSERT_EQ (realLog.named.size(), 1u);
    ASSERT_EQ (viewLog.named.size(), 1u);
    ASSERT_EQ (topLog.named.size(), 1u);
    EXPECT_EQ (realLog.named[0], &real);
    EXPECT_EQ (viewLog.named[0], view.get());
    EXPECT_EQ (topLog.named[0], viewOfView.get());

    top.setValue (9);
    EXPECT_EQ (real.getValue(), 9);
    EXPECT_TRUE (viewOfView->fromString ("11").wasOk());
    EXPECT_EQ (real.getValue(), 11);
}

TEST (ParameterView, SwitchViewRetargetsAndDefersItsEvent)
{
    PlainStringParameter first, second;
    first.setValue ("one");
    second.setValue ("two");
    auto view = first.createView();
    EventLog log (*view);

    // The view reads from second at once, while its event waits in the returned callable. This
    // lets a caller retarget several views before an observer runs. A refused switch returns an
    // empty callable, so test it before calling.
    auto notify = view->switchView (second);
    ASSERT_TRUE (notify);
    EXPECT_TRUE (log.named.empty());
    EXPECT_EQ (dynamic_cast<StringParameter&> (*view).getValue(), "two");
    notify();
    EXPECT_EQ (log.named.size(), 1u);

    first.setValue ("changed"); // no longer observed
    EXPECT_EQ (log.named.size(), 1u);
    second.setValue ("changed");
    EXPECT_EQ (log.named.size(), 2u);

    // Another kind, a real parameter and a cycle are refused without change.
    IntParameter number;
    EXPECT_FALSE (view->switchView (number));
    EXPECT_FALSE (first.switchView (second));
    auto viewOfView = view->createView();
    // viewOfView already reads from view, so accepting it as the source would close a loop in
    // which the search for the root parameter finds no end.
    EXPECT_FALSE (view->switchView (*viewOfView));
    EXPECT_EQ (view->getSource(), &second);
}

TEST (ParameterLifecycle, DeletedEventAndViewOutlivingNothing)
{
    std::vector<Parameter*> deleted;
    // Declared before real, so it still exists when the parameter is destroyed and sends its
    // event.
    common::ObserverFunction<Parameter::ParameterDeletedEvent> observer (
        [&deleted] (const Parameter::ParameterDeletedEvent& e) { deleted.push_back (&e.parameter); });

    auto real = std::make_shared<IntParameter>();
    // Kept for comparison only; the object is gone when the address is checked.
    Parameter* address = real.get();
    {
        auto view = real->createView();
        // Registered with real and not with the view, so the end of the view just below adds
        // nothing to deleted.
        real->getDeletedSubject().registerObserver (&observer);
    }
    real->setValue (3); // the destroyed view left the source's observers
    real.reset();
    ASSERT_EQ (deleted.size(), 1u);
    EXPECT_EQ (deleted[0], address);
}

TEST (BooleanParameter, StoresZeroOrOneAndViewsFollow)
{
    BooleanParameter flag ("bypass", "bool", "");
    initialize (flag, R"(<parameter value="1"/>)");
    EXPECT_TRUE (flag.getValue());

    auto view = flag.createView();
    // The view of a boolean parameter is itself a BooleanParameter, so it takes bool values and
    // passes them on to flag.
    auto& viewFlag = dynamic_cast<BooleanParameter&> (*view);
    EventLog log (*view);

    viewFlag.setValue (false);
    EXPECT_FALSE (flag.getValue());
    // The value is kept as a number, so its text is "0" and not "false".
    EXPECT_EQ (flag.getParameterValueReference().toString(), "0");
    EXPECT_EQ (log.named.size(), 1u);

    // The write through the view already made this false, so no second event follows.
    flag.setValue (false);
    EXPECT_EQ (log.named.size(), 1u);
}

TEST (ItemUserInfo, ReadsFirstChildOfEachTagWithoutCase)
{
    // LABEL matches in spite of its case and comes first, so the second label is ignored. Text of
    // nested elements is joined in, which makes "Level <b>x</b>" read as "Level x".
    auto e = element (R"(<parameter><LABEL resource-id="L1">Level <b>x</b></LABEL><label>second</label>
                         <Tooltip>tip</Tooltip></parameter>)");
    ItemUserInfo info;
    info.initialize (*e);
    EXPECT_EQ (info.label, "Level x");
    EXPECT_EQ (info.labelResourceId, "L1");
    EXPECT_EQ (info.tooltip, "tip");
    // A missing attribute or a missing tag leaves the field empty and is no error.
    EXPECT_TRUE (info.tooltipResourceId.isEmpty());
    EXPECT_TRUE (info.help.isEmpty());
}
