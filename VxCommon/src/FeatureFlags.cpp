/*
 * Reads feature flags from an XML file and answers questions about them. Loading checks the file,
 * runs expat over it with callbacks that collect the flags, and then merges these into the
 * checker's map. The static accessor finds the registered checker through the service locator and
 * forwards each question to it. With no checker registered, flags count as off and values as
 * empty, so callers need no null checks.
 */
#include <VxCommon/FeatureFlags.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/ServiceLocator.h>

#include <expat.h>

#include <memory>
#include <vector>

namespace common
{
namespace
{
    using Feature = FileBasedFeatureFlagChecker::Feature;

    /** Collects the flags of a features document while expat reads it. JUCE's XML reader drops
        white space that stands alone between tags, and a flag's value must keep it, so the
        document is read with expat, which hands over every character. */
    struct FeaturesReader
    {
        // Depth counts open elements: the root is at 1 and flags are at 2. Deeper elements are not
        // flags of their own, but their text joins the enclosing flag's value.
        static void XMLCALL startElement (void* userData, const XML_Char* tag, const XML_Char** attributes)
        {
            auto& self = *static_cast<FeaturesReader*> (userData);
            ++self.depth;

            if (self.depth == 1)
            {
                self.rootTag = juce::String::fromUTF8 (tag);
                return;
            }

            if (self.depth != 2 || self.nameMissing || ! juce::String::fromUTF8 (tag).equalsIgnoreCase ("feature"))
                return;

            Feature feature;
            bool hasName = false;

            // Expat passes the attributes as alternating names and values with a null at the end,
            // hence the step of two.
            for (auto** a = attributes; *a != nullptr; a += 2)
            {
                const auto name = juce::String::fromUTF8 (a[0]);
                const auto value = juce::String::fromUTF8 (a[1]);
                // The "name" attribute is stored among the options too, so it can be queried like
                // the others.
                feature.options[name] = value;

                if (name == "name")
                {
                    feature.name = value;
                    hasName = true;
                }
            }

            // The rest of the document is still parsed, so that a malformed file is reported
            // as such rather than as a missing name.
            if (! hasName)
            {
                self.nameMissing = true;
                return;
            }

            self.current = std::make_unique<Feature> (std::move (feature));
            // The buffer is shared by all flags, so the text of the previous one must go before
            // this one's arrives.
            self.text.reset();
        }

        static void XMLCALL endElement (void* userData, const XML_Char*)
        {
            auto& self = *static_cast<FeaturesReader*> (userData);

            // Tested before the depth goes down, so this is the end of the flag itself. For
            // "x<b>y</b>" inside a flag, the end of b comes at depth 3 and is passed over, and the
            // value becomes "xy".
            if (self.depth == 2 && self.current != nullptr)
            {
                self.current->value = self.text.toUTF8();
                self.features.push_back (std::move (*self.current));
                // With no current flag, the white space between two flags is not collected.
                self.current.reset();
            }

            --self.depth;
        }

        // Expat may deliver one run of text in several pieces, and they are not zero-terminated,
        // so they are appended by length.
        static void XMLCALL characters (void* userData, const XML_Char* chars, int length)
        {
            auto& self = *static_cast<FeaturesReader*> (userData);

            if (self.current != nullptr && length > 0)
                self.text.write (chars, (size_t) length);
        }

        int depth = 0;
        juce::String rootTag;
        std::vector<Feature> features;  // the flags before the first one without a name
        bool nameMissing = false;
        std::unique_ptr<Feature> current;
        juce::MemoryOutputStream text;
    };

    // Lets a unique_ptr free the parser on whichever return path load() takes.
    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
    };
} // namespace

// Returns false with the reason in lastError_. Failures up to the root tag check leave the known
// flags as they were; the missing-name failure comes after the merge.
bool FileBasedFeatureFlagChecker::load (const juce::File& file)
{
    juce::MemoryBlock content;

    if (const auto why = whyNeitherFileNorFolder (file); why.isNotEmpty())
    {
        lastError_ = "Cannot read " + file.getFullPathName() + ": " + why;
        return false;
    }

    if (! file.existsAsFile())
    {
        lastError_ = "Cannot find " + file.getFullPathName();
        return false;
    }

    // The size is checked before the content is brought into memory.
    if (file.getSize() > maxFileBytes)
    {
        lastError_ = file.getFullPathName() + " is too large";
        return false;
    }

    if (! file.loadFileAsData (content))
    {
        lastError_ = "Cannot read " + file.getFullPathName();
        return false;
    }

    // The file is outside input: what the guarded reader refuses is refused here too.
    if (const auto refusal = GuardedXml::check (GuardedXml::decode (content)); refusal.isNotEmpty())
    {
        lastError_ = "Refused " + file.getFullPathName() + ": " + refusal;
        return false;
    }

    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate (nullptr));

    if (parser == nullptr)
    {
        lastError_ = "Cannot read " + file.getFullPathName();
        return false;
    }

    FeaturesReader reader;
    // Expat hands this pointer back to the callbacks, so the reader must stay alive until parsing
    // ends.
    XML_SetUserData (parser.get(), &reader);
    XML_SetElementHandler (parser.get(), FeaturesReader::startElement, FeaturesReader::endElement);
    XML_SetCharacterDataHandler (parser.get(), FeaturesReader::characters);

    // The whole document is passed as one final chunk, so an element left open is an error here.
    if (XML_Parse (parser.get(), static_cast<const char*> (content.getData()), (int) content.getSize(), XML_TRUE)
        == XML_STATUS_ERROR)
    {
        lastError_ = juce::String (XML_ErrorString (XML_GetErrorCode (parser.get())))
                   + " at line " + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser.get()));
        return false;
    }

    if (reader.rootTag != "features")
    {
        lastError_ = "Cannot find features tag";
        return false;
    }

    for (auto& feature : reader.features)
    {
        auto name = feature.name;
        // A later flag of the same name replaces the earlier one, options included. Flags from
        // previous loads stay unless they are named again.
        features_[name] = std::move (feature);
    }

    // The flags ahead of the nameless one are already merged and remain in force although the load
    // reports failure.
    if (reader.nameMissing)
    {
        lastError_ = "Cannot find 'name' attribute on a feature tag";
        return false;
    }

    return true;
}

// The pointer refers to the map's own entry, so it must not be kept across a load that may replace
// it.
const FileBasedFeatureFlagChecker::Feature* FileBasedFeatureFlagChecker::find (const juce::String& name) const
{
    const auto it = features_.find (name);
    return it == features_.end() ? nullptr : &it->second;
}

bool FileBasedFeatureFlagChecker::hasFeature (const juce::String& name) const
{
    return find (name) != nullptr;
}

// Returns a reference, which is why an unknown flag is answered with a member and not a temporary.
// An empty result does not tell an unknown flag from an empty one; hasFeature() does.
const juce::String& FileBasedFeatureFlagChecker::getFeatureValue (const juce::String& name) const
{
    const auto* feature = find (name);
    return feature != nullptr ? feature->value : emptyValue_;
}

bool FileBasedFeatureFlagChecker::featureHasOption (const juce::String& name, const juce::String& option) const
{
    const auto* feature = find (name);
    return feature != nullptr && feature->options.count (option) > 0;
}

const juce::String& FileBasedFeatureFlagChecker::getFeatureOptionValue (const juce::String& name, const juce::String& option) const
{
    if (const auto* feature = find (name))
    {
        const auto it = feature->options.find (option);

        if (it != feature->options.end())
            return it->second;
    }

    return emptyValue_;
}

// For an executable "host.exe" this looks for "host.features", first beside it and then in the
// application data folder.
juce::File FileBasedFeatureFlagChecker::locateFeaturesFile (const juce::File& executable, const juce::File& applicationDataFolder)
{
    const auto fileName = executable.getFileNameWithoutExtension() + ".features";
    const auto beside = executable.getParentDirectory().getChildFile (fileName);

    // What is no plain file there (a folder, a named pipe) does not count.
    if (isPlainFile (beside))
        return beside;

    // The folder is created so that the returned path can be used at once; the file itself may not
    // exist, which load() reports.
    applicationDataFolder.createDirectory();
    return applicationDataFolder.getChildFile (fileName);
}
//==============================================================================
const juce::String FeatureFlagCheckerAccessor::emptyString_;

const FeatureFlagChecker* FeatureFlagCheckerAccessor::getChecker()
{
    // Looked up on each question and not cached, so a checker registered later is found.
    return ServiceLocator::instance().getServiceInstance<FeatureFlagChecker> (serviceKey);
}

bool FeatureFlagCheckerAccessor::hasFeature (const juce::String& name)
{
    const auto* checker = getChecker();
    return checker != nullptr && checker->hasFeature (name);
}

const juce::String& FeatureFlagCheckerAccessor::getFeatureValue (const juce::String& name)
{
    const auto* checker = getChecker();
    return checker != nullptr ? checker->getFeatureValue (name) : emptyString_;
}

bool FeatureFlagCheckerAccessor::featureHasOption (const juce::String& name, const juce::String& option)
{
    const auto* checker = getChecker();
    return checker != nullptr && checker->featureHasOption (name, option);
}

const juce::String& FeatureFlagCheckerAccessor::getFeatureOptionValue (const juce::String& name, const juce::String& option)
{
    const auto* checker = getChecker();
    return checker != nullptr ? checker->getFeatureOptionValue (name, option) : emptyString_;
}
} // namespace common
