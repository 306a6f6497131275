#pragma once

#include <JuceHeader.h>

#include <map>

namespace common
{
/** Developer and support switches. A flag is present or absent, may carry a text value and named
    options. Boolean flags are tested for presence only: a flag whose text is "0" is still set. */
class FeatureFlagChecker
{
public:
    virtual ~FeatureFlagChecker() = default;

    virtual bool hasFeature (const juce::String& name) const = 0;

    /** Empty text when the flag is absent. */
    virtual const juce::String& getFeatureValue (const juce::String& name) const = 0;

    virtual bool featureHasOption (const juce::String& name, const juce::String& option) const = 0;

    /** Empty text when the flag or the option is absent. */
    virtual const juce::String& getFeatureOptionValue (const juce::String& name, const juce::String& option) const = 0;
};

/** Flags read from an XML file:

        <features>
          <feature name="WebServiceUrl" url-extra-parameters="a=b">http://127.0.0.1:8080/api</feature>
          <feature name="FastShutdown"/>
        </features>

    The root tag must be exactly "features"; children named "feature" in any letter case are flags,
    other children are ignored. A flag's value is all the text inside it, untrimmed; every
    attribute, "name" included, is an option. A later flag of the same name replaces an earlier one. */
class FileBasedFeatureFlagChecker : public FeatureFlagChecker
{
public:
    struct Feature
    {
        juce::String name;
        juce::String value;
        std::map<juce::String, juce::String> options;
    };

    /** Reads the file into the table, adding to and overriding what an earlier load read.
        Returns true when the whole file was read; otherwise getLastError() says why, and the
        flags read before the fault stay in the table. A file larger than maxFileBytes, or one
        the guarded XML reader refuses, is refused whole. */
    bool load (const juce::File& file);

    static constexpr juce::int64 maxFileBytes = 1024 * 1024;

    const juce::String& getLastError() const noexcept { return lastError_; }
    const std::map<juce::String, Feature>& getFeatures() const noexcept { return features_; }

    bool hasFeature (const juce::String& name) const override;
    const juce::String& getFeatureValue (const juce::String& name) const override;
    bool featureHasOption (const juce::String& name, const juce::String& option) const override;
    const juce::String& getFeatureOptionValue (const juce::String& name, const juce::String& option) const override;

    /** The flag file of a program: "<executable name without extension>.features" beside the
        executable when that file exists and is not a folder; otherwise the file of that name in
        the application-data folder, which is created when missing (the file itself may not exist). */
    static juce::File locateFeaturesFile (const juce::File& executable, const juce::File& applicationDataFolder);

private:
    const Feature* find (const juce::String& name) const;

    juce::String lastError_;
    std::map<juce::String, Feature> features_;
    const juce::String emptyValue_;
};
/** The front-end every reader of flags goes through. It asks the checker registered in the
    service locator under `serviceKey` and treats every flag as absent while none is registered. */
class FeatureFlagCheckerAccessor
{
public:
    static constexpr const char* serviceKey = "common::FeatureFlagChecker";

    static bool hasFeature (const juce::String& name);
    static const juce::String& getFeatureValue (const juce::String& name);
    static bool featureHasOption (const juce::String& name, const juce::String& option);
    static const juce::String& getFeatureOptionValue (const juce::String& name, const juce::String& option);

private:
    static const FeatureFlagChecker* getChecker();

    static const juce::String emptyString_;
};
} // namespace common
