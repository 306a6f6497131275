#pragma once

#include <JuceHeader.h>

#include <map>
#include <vector>

namespace assetgen
{
/** One picture of the kit: what to draw, where it goes in the resource tree and how large it
    is. Film strips give the size of one frame; the picture is frames times as high. */
struct Entry
{
    juce::String kind;
    juce::String path;
    int width = 0;
    int height = 0;
    int frames = 1;
    std::map<juce::String, juce::String> options;
    int line = 0;

    juce::String option (const juce::String& name, const juce::String& fallback = {}) const;
    int optionInt (const juce::String& name, int fallback) const;
    juce::Colour optionColour (const juce::String& name, juce::Colour fallback) const;

    bool isJpeg() const { return path.endsWithIgnoreCase (".jpg") || path.endsWithIgnoreCase (".jpeg"); }

    /** The files the entry writes, with the size of each: the picture itself, or its "_over"
        and "_down" variants for buttons, its "_up" and "_down" slices for dialog buttons. */
    struct Output
    {
        juce::String path;
        int width;
        int height;
    };
    std::vector<Output> outputs() const;
};

/** Reads the manifest: one entry a line, "kind path WxH [frames=N] [name=value ...]"; "#"
    starts a comment. Throws std::runtime_error with the line number on a malformed line, an
    unknown kind, a "_WxH" name that disagrees with its size, or a path listed twice. */
std::vector<Entry> parseManifest (const juce::String& text);

/** The kinds the generator draws. */
const juce::StringArray& knownKinds();

/** The variant name of a picture: "close.png" with "_over" is "close_over.png". */
juce::String variantPath (const juce::String& path, const juce::String& suffix);
} // namespace assetgen
