#pragma once

#include <VxCommon/Factory.h>
#include <VxCommon/Observer.h>
#include <VxModel/ParameterSet.h>

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

namespace gui::predicate
{
/** A yes-or-no condition over integer parameters, evaluated from their current values. It
    calls its callback whenever a parameter it reads changes, so that its owner can evaluate it
    again: once per changed parameter per leaf reading it, with no caching. */
class Predicate
{
public:
    virtual ~Predicate() = default;

    virtual bool operator()() const = 0;

    /** The function to call when the result may have changed; replaces the earlier one. */
    virtual void setCallback (std::function<void()> callback) = 0;
};

/** A list of sub-predicates whose changes it forwards to its own callback. */
class ReducePredicateBase : public Predicate
{
public:
    explicit ReducePredicateBase (std::vector<std::unique_ptr<Predicate>> predicates);

    void setCallback (std::function<void()> callback) override;

protected:
    std::vector<std::unique_ptr<Predicate>> predicates_;

private:
    std::function<void()> callback_;
};

/** True when every sub-predicate is (and when there are none); stops at the first false one. */
class AllOfPredicate : public ReducePredicateBase
{
public:
    using ReducePredicateBase::ReducePredicateBase;
    bool operator()() const override;
};

/** True when one sub-predicate is (false when there are none); stops at the first true one. */
class AnyOfPredicate : public ReducePredicateBase
{
public:
    using ReducePredicateBase::ReducePredicateBase;
    bool operator()() const override;
};

/** A leaf over one integer parameter, observed from construction to destruction. */
class ParameterPredicateBase : public Predicate
{
public:
    explicit ParameterPredicateBase (model::NumericalParameter<int>& parameter);

    void setCallback (std::function<void()> callback) override;

    /** Calls the callback, if there is one. */
    virtual void parameterChanged();

protected:
    model::NumericalParameter<int>& parameter_;

private:
    common::ObserverFunction<model::ParameterValueChangedEvent> observer_;
    std::function<void()> callback_;
};

/** The test applied to the parameter's current value. */
class ParameterFunctionPredicate : public ParameterPredicateBase
{
public:
    ParameterFunctionPredicate (model::NumericalParameter<int>& parameter, std::function<bool (int)> test);
    bool operator()() const override;

private:
    std::function<bool (int)> test_;
};

//==============================================================================
/** Builds a predicate from its element (named "predicate" wherever one is looked up), by its
    "type". */
class XmlPredicateBuilder
{
public:
    struct Context
    {
        const juce::XmlElement& element;
        const model::ParameterSet* parameterSet;        // the set the mockup is bound to
        const model::ParameterSet* sessionParameterSet; // "session" in XML; may be null
    };

    virtual ~XmlPredicateBuilder() = default;

    /** The predicate; null, with the reason logged, when the element lacks a required child or
        names an unknown type somewhere inside. */
    virtual std::unique_ptr<Predicate> build (const Context& context) = 0;

    /** A new builder of the element's "type"; null when none is registered under it. */
    static std::unique_ptr<XmlPredicateBuilder> createBuilder (const juce::XmlElement& element);

    /** createBuilder and build in one; null, with the reason logged, for an unknown type. */
    static std::unique_ptr<Predicate> buildPredicate (const Context& context);
};

/** Predicate builders by type name (matched exactly). */
class XmlPredicateBuilderFactory
    : public common::FactoryOfUnique<juce::String, XmlPredicateBuilder, XmlPredicateBuilderFactory>
{
};

/** Finds the parameter of a leaf: "name" (a path) in the bound set, or in the session set when
    "source" is "session". */
class XmlParameterPredicateBuilderBase : public XmlPredicateBuilder
{
public:
    /** The integer parameter named by the context's element; null, with the reason logged,
        when the set or the parameter is missing or the parameter is not an integer one. */
    static model::NumericalParameter<int>* getParameter (const Context& context);

protected:
    /** The leaf over "parameter" with the test made from "target"; a leaf whose parameter
        cannot be found is logged and always false. */
    std::unique_ptr<Predicate> buildLeaf (const Context& context,
                                          const std::function<std::function<bool (int)> (const juce::XmlElement& target)>& makeTest);
};

/** "ParameterInRange" (min ≤ value ≤ max) and "ParameterOutOfRange" (the opposite). */
class XmlParameterRangePredicateBuilder : public XmlParameterPredicateBuilderBase
{
public:
    struct PredicateNames
    {
        static const juce::String ParameterInRange;
        static const juce::String ParameterOutOfRange;
    };

    std::unique_ptr<Predicate> build (const Context& context) override;
};

/** "ParameterValueEqual" and "ParameterValueNotEqual" against the target's "value". */
class XmlParameterValuePredicateBuilder : public XmlParameterPredicateBuilderBase
{
public:
    struct PredicateNames
    {
        static const juce::String ParameterValueEqual;
        static const juce::String ParameterValueNotEqual;
    };

    std::unique_ptr<Predicate> build (const Context& context) override;
};

/** "AllOf" and "AnyOf" over the element's "predicate" children (other children are ignored). */
class XmlPredicateListBuilder : public XmlPredicateBuilder
{
public:
    struct PredicateNames
    {
        static const juce::String AllOf;
        static const juce::String AnyOf;
    };

    std::unique_ptr<Predicate> build (const Context& context) override;
};
} // namespace gui::predicate
