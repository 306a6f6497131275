/*
 * Packs the files below a folder into a zip archive and, if asked, deletes the folder once the
 * archive is in place.
 */
#include <VxModel/ZipFolderCommand.h>

namespace model::zip
{
ZipFolderCommand::ZipFolderCommand (const juce::File& folder, const juce::File& zipFile, bool deleteFolder)
    : folder_ (folder), zipFile_ (zipFile), deleteFolder_ (deleteFolder)
{
}

Command::Status ZipFolderCommand::execute (Model&, common::ProgressBarProvider&)
{
    if (! folder_.isDirectory())
        return failed (folder_.getFullPathName() + " is not a directory");

    const auto createFailure = "Failed to create " + zipFile_.getFullPathName();

    // Written beside the archive and moved over it only when complete, so a failure never
    // leaves a partial archive behind nor damages an existing one.
    juce::TemporaryFile temporary (zipFile_);
    {
        // The inner scope closes the stream before the temporary file is moved; Windows would
        // refuse to move a file that is still open.
        juce::FileOutputStream stream (temporary.getFile(), 16384);
        if (stream.failedToOpen() || ! stream.setPosition (0) || stream.truncate().failed())
            return failed (createFailure);

        juce::ZipFile::Builder builder;
        const auto folderPath = folder_.getFullPathName() + juce::File::getSeparatorString();

        // Only files are listed, so an empty subfolder leaves no entry.
        for (const auto& file : folder_.findChildFiles (juce::File::findFiles,
                                                        true, "*", juce::File::FollowSymlinks::no))
        {
            if (file.isSymbolicLink())
                continue;

            auto name = file.getFullPathName();
            // Entry names are relative to the folder: with folder /a/b, the file /a/b/c/d.txt is
            // stored as c/d.txt.
            name = name.startsWith (folderPath) ? name.substring (folderPath.length()) : juce::String();
            if (name.isEmpty())
                name = file.getFileName();
            builder.addFile (file, 9, name);
        }

        if (! builder.writeToStream (stream, nullptr))
            return failed (createFailure);

        stream.flush();
        if (stream.getStatus().failed())
            return failed (createFailure);
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return failed (createFailure);

    // Comes last, so an earlier failure leaves the folder intact. A failure here still leaves the
    // finished archive.
    if (deleteFolder_ && ! folder_.deleteRecursively (false))
        return failed ("Failed to delete " + folder_.getFullPathName());

    status_ = statusFinished;
    return status_;
}
} // namespace model::zip
