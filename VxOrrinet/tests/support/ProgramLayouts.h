#pragma once

#include "SessionTestEnvironment.h"

#include <VxGUI/VxGUILibrary.h>
#include <VxGUI/layout/ComponentTemplate.h>

#include <VxCommon/ServiceLocator.h>

#include <initializer_list>

namespace orrinettest
{
/** What the panels built from the program's layouts load, while it lives: the component
    templates, the "cab-preset-panel" pictures and layouts, the shared pictures and fonts, and
    the declarative builders. */
struct ProgramLayouts
{
    explicit ProgramLayouts (SessionTestEnvironment& environment)
        : ProgramLayouts (environment, { "ui/component_templates", "ui/default/cab-preset-panel", "ui/default/common" })
    {
    }

    /** The same with other staged folders, e.g. the whole "ui" for views that stack sections. */
    ProgramLayouts (SessionTestEnvironment& environment, std::initializer_list<const char*> paths)
    {
        for (const auto* path : paths)
            environment.copyStagedResources (path);
        VxGUILibrary::use();
        templates.loadFromResources();
        common::ServiceLocator::instance().registerServiceInstance<gui::layout::ComponentTemplateDictionary> (
            gui::layout::ComponentTemplateDictionary::serviceKey, &templates, false);
    }

    ~ProgramLayouts() { common::ServiceLocator::instance().unregisterService (gui::layout::ComponentTemplateDictionary::serviceKey); }

    ProgramLayouts (const ProgramLayouts&) = delete;
    ProgramLayouts& operator= (const ProgramLayouts&) = delete;

    gui::layout::DefaultComponentTemplateDictionary templates;
};
} // namespace orrinettest
