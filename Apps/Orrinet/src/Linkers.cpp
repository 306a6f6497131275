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
    if (updating_)
        return;
    const UpdatingScope scope (updating_);
    if (! isOn (link_))
        return;

    if (&event.parameter == &first_)
        second_.setValue (clampInto (first_.getValue() - offset_, second_));
    else
        first_.setValue (clampInto (second_.getValue() + offset_, first_));
}

PanLinker::PanLinker (model::NumericalParameter<int>& link, model::NumericalParameter<int>& first, model::NumericalParameter<int>& second)
    : link_ (link), first_ (first), second_ (second), volumeChangedCallback_ ([this] (const auto& event) { panChanged (event); })
{
    first_.registerObserver (&volumeChangedCallback_);
    second_.registerObserver (&volumeChangedCallback_);
}

void PanLinker::panChanged (const model::ParameterValueChangedEvent& event)
{
    if (updating_)
        return;
    const UpdatingScope scope (updating_);
    if (! isOn (link_))
        return;

    if (&event.parameter == &first_)
        second_.setValue (clampInto (second_.getMax() - first_.getValue(), second_));
    else
        first_.setValue (clampInto (first_.getMax() - second_.getValue(), first_));
}
} // namespace vx
