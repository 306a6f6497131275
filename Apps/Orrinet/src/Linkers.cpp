#include <OrrinetShell/Linkers.h>

namespace vx
{
namespace
{
int clampInto (int value, const model::NumericalParameter<int>& parameter)
{
    if (value < parameter.getMin())
        return parameter.getMin();
    if (value > parameter.getMax())
        return parameter.getMax();
    return value;
}

bool isOn (const model::NumericalParameter<int>& link) { return link.getValue() == 1; }

/** Sets the flag for the guard's life: the linker's own change notifies it again, and that
    echo must change nothing. */
class UpdatingScope
{
public:
    explicit UpdatingScope (bool& flag) : flag_ (flag) { flag_ = true; }
    ~UpdatingScope() { flag_ = false; }
    UpdatingScope (const UpdatingScope&) = delete;
    UpdatingScope& operator= (const UpdatingScope&) = delete;

private:
    bool& flag_;
};

/** While the link is on, gives the parameter that did not change the rule's value for the one
    that did, clamped into its range. rule (moved value, target, whether the target is second). */
template <class Rule>
void applyLink (bool& updating, const model::NumericalParameter<int>& link, const model::ParameterValueChangedEvent& event,
                model::NumericalParameter<int>& first, model::NumericalParameter<int>& second, Rule rule)
{
    if (updating)
        return;
    const UpdatingScope scope (updating);
    if (! isOn (link))
        return;

    if (&event.parameter == &first)
        second.setValue (clampInto (rule (first.getValue(), second, true), second));
    else
        first.setValue (clampInto (rule (second.getValue(), first, false), first));
}
} // namespace

VolumeLinker::VolumeLinker (model::NumericalParameter<int>& link, model::NumericalParameter<int>& first,
                            model::NumericalParameter<int>& second)
    : link_ (link),
      first_ (first),
      second_ (second),
      linkChangedCallback_ (link, [this] (const auto&) { linkChanged(); }),
      volumeChangedCallback_ ([this] (const auto& event) { volumeChanged (event); })
{
    first_.registerObserver (&volumeChangedCallback_);
    second_.registerObserver (&volumeChangedCallback_);
}

void VolumeLinker::linkChanged()
{
    if (isOn (link_))
        offset_ = first_.getValue() - second_.getValue();
}

void VolumeLinker::volumeChanged (const model::ParameterValueChangedEvent& event)
{
    applyLink (updating_, link_, event, first_, second_,
               [this] (int moved, const model::NumericalParameter<int>&, bool toSecond) { return toSecond ? moved - offset_ : moved + offset_; });
}

PanLinker::PanLinker (model::NumericalParameter<int>& link, model::NumericalParameter<int>& first, model::NumericalParameter<int>& second)
    : link_ (link), first_ (first), second_ (second), volumeChangedCallback_ ([this] (const auto& event) { panChanged (event); })
{
    first_.registerObserver (&volumeChangedCallback_);
    second_.registerObserver (&volumeChangedCallback_);
}

void PanLinker::panChanged (const model::ParameterValueChangedEvent& event)
{
    applyLink (updating_, link_, event, first_, second_,
               [] (int moved, const model::NumericalParameter<int>& target, bool) { return target.getMax() - moved; });
}
} // namespace vx
