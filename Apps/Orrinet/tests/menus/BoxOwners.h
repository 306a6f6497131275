#pragma once

#include <VxGUI/dialogs/AlertWindow.h>

#include <testsupport/ModalDriver.h>

#include <vector>

namespace menutest
{
/** Answers the next box with the button, noting first the component the box was shown over
    (null for a box over none, or a modal that is no alert box), so that a test can check
    where each box of a menu command came up. */
inline void answerNotingOwner (testsupport::ModalDriver& driver, std::vector<const juce::Component*>& owners, const juce::String& button)
{
    driver.answer()
        .then ([&owners] (testsupport::ModalView& view)
        {
            const auto* alert = dynamic_cast<gui::AlertWindow*> (&view.getComponent());
            owners.push_back (alert == nullptr ? nullptr : alert->getOptions().associatedComponent);
        })
        .click (button);
}
} // namespace menutest
