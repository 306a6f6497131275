#pragma once

#include <VxModel/ModelCommandRunner.h>
#include <VxModel/ParameterSetTemplateLibrary.h>

#include <memory>

namespace remote
{
/** The command runner of a session's unit model; every model build gets a fresh one. */
class EventManager : public model::ModelCommandRunner
{
public:
    using ModelCommandRunner::ModelCommandRunner;
};

namespace session
{
/** Reads a unit's model directory: the model file "dravon.xml" and the parameter-set
    templates ("*.vxmt") beside it. */
class ModelBuilder
{
public:
    /** Fills the library with the directory's templates, in the order the resources are
        listed (a template that does not parse ends the reading; the first template of a name
        wins), and returns the model file's document element, null when it is missing or does
        not parse. */
    std::unique_ptr<juce::XmlElement> loadXmlModel (const juce::String& directory,
                                                    model::DefaultParameterSetTemplateLibrary& templates) const;

    /** The model directory of the unit under the root: root + "/tessel", "/embedded/7f", ...;
        empty for a type the session does not serve. */
    static juce::String getModelDirectory (const juce::String& root, juce::int32 type, juce::int32 embeddedProductType);
};
} // namespace session
} // namespace remote
