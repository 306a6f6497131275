#pragma once

#include <VxModel/Command.h>

namespace model::zip
{
/** Packs every file below a folder into one ZIP archive in one step and, on request, deletes
    the folder afterwards. Symbolic links are not followed; an existing archive is replaced
    only by a complete one. */
class ZipFolderCommand : public Command
{
public:
    ZipFolderCommand (const juce::File& folder, const juce::File& zipFile, bool deleteFolder);

    Status execute (Model& model, common::ProgressBarProvider& provider) override;
    bool canReplace (const Command&) const override { return false; }

private:
    juce::File folder_;
    juce::File zipFile_;
    bool deleteFolder_;
};
} // namespace model::zip
