/*
 * Gives each test a fresh factory, template library and context, builds a parameter set from XML
 * text and records what is logged meanwhile. The constructor fills the factory before a build can
 * run; build then parses the text, runs the builder and leaves its outcome in result, and as and
 * valueOf read the finished set.
 */
#pragma once

#include <VxModel/Decorator.h>
#include <VxModel/ParameterSetBuilder.h>

#include <VxCommon/Logger.h>

#include <gtest/gtest.h>

/** A factory with the plain kinds, the standard decorators, a template library and a context:
    what a model build needs. */
struct ModelBuildFixture : ::testing::Test
{
    ModelBuildFixture()
    {
        factory.registerPlainTypes();
        model::decorator::registerStandardDecorators();
    }

    /** Builds the set element given as text; the result is kept in `result`. */
    std::shared_ptr<model::ParameterSet> build (const juce::String& xml, const juce::String& name = {})
    {
        auto element = juce::parseXML (xml);
        EXPECT_NE (element, nullptr) << xml;
        if (element == nullptr)
            return {};
        model::ParameterSet::Builder builder (*element, factory, templates, context, name);
        /* Text that fails to parse has returned above and leaves result unchanged. */
        result = builder.getResult();
        /* Later builds in the same test reuse this context, so a build has to leave its stack
           empty even when it fails. */
        EXPECT_TRUE (context.getConstructionStack().empty());
        return builder.getParameterSet();
    }

    template <class T = model::IntParameter>
    static T& as (const std::shared_ptr<model::Parameter>& parameter)
    {
        EXPECT_NE (parameter, nullptr);
        return dynamic_cast<T&> (*parameter);
    }

    static juce::String valueOf (const model::ParameterSet& set, const juce::String& path)
    {
        auto parameter = set.getParameter (path);
        /* The marker makes a wrong path fail as a readable text comparison instead of a null
           dereference. */
        return parameter == nullptr ? juce::String ("<missing>") : parameter->getParameterValueReference().toString();
    }

    /** Messages logged while the fixture exists. */
    struct LogRecorder
    {
        LogRecorder() { common::Logger::instance().registerObserver (&observer); }
        ~LogRecorder() { common::Logger::instance().unregisterObserver (&observer); }

        std::vector<juce::String> messages;
        common::ObserverFunction<common::Logger::Event> observer { [this] (const common::Logger::Event& e)
                                                                   { messages.push_back (e.message); } };
    };

    /* Declared first, so it listens before the other members are built and until after they are
       destroyed. */
    LogRecorder log;
    model::ParameterFactory factory;
    model::DefaultParameterSetTemplateLibrary templates;
    model::InitializationContext context;
    juce::Result result = juce::Result::ok();
};
