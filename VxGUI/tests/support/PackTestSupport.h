#pragma once

#include "GuiTestEnvironment.h"

#include <VxCommon/UserMessages.h>

#include <VxModel/ParameterSet.h>

#include <JuceHeader.h>

#include <memory>

namespace guitest
{
/** A unit's model built from its model directory ("config/parameters/<directory>") of the
    installed resources, with plain values: the shape the views bind to, without a unit
    behind it. Null when the directory cannot be built. */
std::shared_ptr<model::ParameterSet> buildPlainModel (const juce::String& directory);

/** The built "Orrinet.dat" installed as the program's resources over a GUI test environment
    (which must outlive it), with the pack's own texts as the user messages. */
class PackResources
{
public:
    explicit PackResources (const juce::File& pack);

    bool isOpen() const noexcept { return opened_; }
    bool hasMessages() const noexcept { return messagesLoaded_; }
    const common::DefaultUserMessageLibrary& getMessages() const noexcept { return messages_; }

private:
    bool opened_ = false;
    common::DefaultUserMessageLibrary messages_;
    bool messagesLoaded_ = false;
};
} // namespace guitest
