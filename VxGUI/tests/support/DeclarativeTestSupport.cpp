/*
 * Turns XML text into a parameter set for tests, hands out its int parameters by path, and starts
 * the library that registers the declarative builders.
 */
#include "DeclarativeTestSupport.h"

#include <VxGUI/VxGUILibrary.h>

#include <gtest/gtest.h>

namespace guitest
{
ParameterSetFixture::ParameterSetFixture (const juce::String& setXml)
{
    factory_.registerPlainTypes();
    const auto element = juce::parseXML (setXml);
    if (element == nullptr)
    {
        // This does not stop the test, so an empty set is left behind to keep get() from
        // dereferencing null.
        ADD_FAILURE() << "parameter set XML does not parse: " << setXml;
        set_ = std::make_shared<model::ParameterSet>();
        return;
    }
    model::ParameterSet::Builder builder (*element, factory_, templates_, context_, element->getStringAttribute ("name"));
    EXPECT_TRUE (builder.getResult().wasOk()) << builder.getResult().getErrorMessage();
    set_ = builder.getParameterSet();
}

model::NumericalParameter<int>& ParameterSetFixture::intParameter (const juce::String& path) const
{
    auto* parameter = dynamic_cast<model::NumericalParameter<int>*> (set_->getParameter (path).get());
    // Reached for a missing parameter and for one of another type alike.
    if (parameter == nullptr)
        throw std::runtime_error (("no int parameter " + path).toStdString());
    return *parameter;
}

void registerDeclarativeBuilders()
{
    VxGUILibrary::use();
}
} // namespace guitest
