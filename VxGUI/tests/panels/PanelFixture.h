#pragma once

#include <DialogTestSupport.h>
#include <GuiTestEnvironment.h>
#include <PackTestSupport.h>

#include <VxGUI/VxGUILibrary.h>
#include <VxGUI/layout/ComponentTemplate.h>

#include <VxCommon/ServiceLocator.h>

#include <testsupport/Snapshot.h>

#include <gtest/gtest.h>

namespace paneltest
{
/** The program's resource pack with its templates, the GUI library's builders and the two
    kinds of unit models that simulated units give: a default model (the Lunet) and the
    two-channel Orvel. */
struct PanelTest : ::testing::Test
{
    PanelTest() : pack (juce::File (VX_ORRINET_RESOURCE_PACK))
    {
        VxGUILibrary::use();
        templates.loadFromResources();
        common::ServiceLocator::instance().registerServiceInstance<gui::layout::ComponentTemplateDictionary> (
            gui::layout::ComponentTemplateDictionary::serviceKey, &templates, false);
    }

    ~PanelTest() override
    {
        common::ServiceLocator::instance().unregisterService (gui::layout::ComponentTemplateDictionary::serviceKey);
    }

    /** The set at the path of the model ("" for the whole model); fails the test when missing. */
    model::ParameterSet& set (const std::shared_ptr<model::ParameterSet>& unitModel, const juce::String& path)
    {
        if (path.isEmpty())
            return *unitModel;
        auto found = unitModel->getParameterSetReference (path);
        if (found == nullptr)
        {
            ADD_FAILURE() << "no set " << path;
            return *unitModel;
        }
        return *found;
    }

    model::NumericalParameter<int>& intParameter (const model::ParameterSet& parameterSet, const juce::String& path)
    {
        auto* parameter = dynamic_cast<model::NumericalParameter<int>*> (parameterSet.getParameter (path).get());
        if (parameter == nullptr)
            throw std::runtime_error (("no int parameter " + path).toStdString());
        return *parameter;
    }

    guitest::GuiTestEnvironment env;
    guitest::PackResources pack;
    gui::layout::DefaultComponentTemplateDictionary templates;
    std::shared_ptr<model::ParameterSet> lunet = guitest::buildPlainModel ("lunet");
    std::shared_ptr<model::ParameterSet> orvel = guitest::buildPlainModel ("orvel");
};

/** The texts of a menu's items, in order, with their ids. */
inline std::vector<std::pair<int, juce::String>> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<std::pair<int, juce::String>> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().text);
    return items;
}
} // namespace paneltest
