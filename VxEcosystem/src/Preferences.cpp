#include <VxEcosystem/Preferences.h>

#include "PrivateFile.h"

#include <VxCommon/Converter.h>
#include <VxCommon/GuardedXml.h>
#include <VxCommon/Logger.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/RuntimeEnvironment.h>
#include <VxCommon/Scramblers.h>
#include <VxCommon/UserFileProblems.h>

#include <utility>

namespace common
{
juce::String PropertyStringifier<ecosystem::Password>::toString (const ecosystem::Password& value)
{
    // The forms are hexadecimal: written as they are.
    return "<sequence size=\"2\"><value>" + value.getMD5Form() + "</value><value>" + value.getRSAForm() + "</value></sequence>";
}

bool PropertyStringifier<ecosystem::Password>::fromString (const juce::String& text, ecosystem::Password& value)
{
    const auto root = GuardedXml::parse (text, { "stored password" });
    if (root == nullptr)
        return false;

    juce::StringArray values;
    if (root->hasAttribute ("size"))
        values.ensureStorageAllocated (juce::jlimit (0, 16, root->getIntAttribute ("size")));
    for (const auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("value"))
            values.add (child->getAllSubText());

    if (values.size() < 2)
        return false;
    value.setForms (values[0], values[1]);
    return true;
}

void PropertyXmlifier<ecosystem::Password>::toXml (const ecosystem::Password& value, juce::XmlElement& element)
{
    element.addTextElement (PropertyStringifier<ecosystem::Password>::toString (value));
}

bool PropertyXmlifier<ecosystem::Password>::fromXml (const juce::XmlElement& element, ecosystem::Password& value, bool& defined)
{
    const auto text = element.getAllSubText();
    if (text.isEmpty())
    {
        defined = false;
        return true;
    }
    // A text without two forms leaves the password as it was; the other properties still load.
    if (PropertyStringifier<ecosystem::Password>::fromString (text, value))
        defined = true;
    return true;
}
} // namespace common

namespace ecosystem
{
namespace
{
const juce::String passwordPropertyName ("rememberedPassword");

void logLine (common::Logger::LogType type, const juce::String& text)
{
    common::Logger::instance().log (type, text);
}

juce::MemoryBlock scramble (const juce::String& text)
{
    juce::MemoryBlock bytes;
    vx::Converter::stringToBytes (text, bytes);
    return common::LocalCipherer().cipher (bytes);
}
} // namespace

Preferences* Preferences::instance_ = nullptr;

Preferences::Locations Preferences::defaultLocations_;

void Preferences::setDefaultLocations (const Locations& locations)
{
    defaultLocations_ = locations;
}

Preferences::Locations Preferences::getDefaultLocations()
{
    if (defaultLocations_.licensesFolder != juce::File())
        return defaultLocations_;

    auto& environment = common::RuntimeEnvironment::instance();
    return { environment.getVelaruneDataSubDirectory (licensesFolderName), environment.getApplicationDataDirectory() };
}

Preferences::Preferences() : Preferences (getDefaultLocations(), CredentialStore::createSecretServiceStore())
{
}
Preferences::Preferences (const Locations& locations, std::shared_ptr<CredentialStore> credentialStore)
    : locations_ (locations), credentialStore_ (std::move (credentialStore))
{
    registerProperty ("rememberMe", rememberMe, "bool");
    registerProperty ("rememberedLogin", rememberedLogin, "vx::String");
    registerProperty (passwordPropertyName, rememberedPassword, "Password");
    registerProperty ("userIRsFolder", userIRsFolder, "vx::String");
    rememberMe.setDefined (true);
    userIRsFolder.setDefined (true);

    load();

    getChangeSubject().registerObserver (this);
}

Preferences::~Preferences()
{
    if (instance_ == this)
        instance_ = nullptr;
}

Preferences& Preferences::getInstance()
{
    if (instance_ == nullptr)
        instance_ = new Preferences();
    return *instance_;
}

void Preferences::setInstance (std::unique_ptr<Preferences> preferences)
{
    deleteInstance();
    instance_ = preferences.release();
}

void Preferences::deleteInstance()
{
    delete instance_;
    instance_ = nullptr;
}

//==============================================================================
bool Preferences::applyText (const juce::String& text)
{
    const auto root = common::GuardedXml::parse (text, { "user preferences" });
    if (root == nullptr)
        return false;
    if (auto* first = root->getFirstChildElement())
        setFromXmlElement (*first);
    return true;
}

bool Preferences::applyScrambled (const juce::MemoryBlock& data)
{
    // Shorter than the scrambler's header: not of its writing, not deciphered.
    if (data.getSize() <= sizeof (common::LocalCipherer::header_))
        return false;
    const auto plain = common::LocalCipherer().decipher (data);
    // The text ends at its terminating zero byte.
    const auto* chars = static_cast<const char*> (plain.getData());
    const auto length = strnlen (chars, plain.getSize());
    return juce::CharPointer_UTF8::isValidString (chars, (int) length) && applyText (juce::String::fromUTF8 (chars, (int) length));
}

void Preferences::load()
{
    if (locations_.licensesFolder == juce::File())
        return; // nowhere to read from: the defaults hold

    const auto file = getFile();
    bool passwordFromFile = false;

    if (file.existsAsFile())
    {
        juce::MemoryBlock data;
        if (const auto why = common::UserFileProblems::whyUnreadable (file); why.isNotEmpty() || ! file.loadFileAsData (data))
        {
            common::Logger::instance().cipherLog (common::Logger::Information, "WARNING:", "Failed to load user login information");
            // The remembered login in it would be lost: the file is left as it is.
            unread_ = true;
            common::UserFileProblems::instance().report (common::UserFileProblems::Access::read, file,
                                                         why.isNotEmpty() ? why : juce::String ("it could not be read whole"));
        }
        else if (! applyScrambled (data))
        {
            // The defaults hold. What it held may still be the user's (a home folder restored
            // from a backup gives another key): it is kept whole beside the new one.
            damagedCopy_ = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".damaged", {}, false);
            keyringKeptForDamaged_ = true;
            common::UserFileProblems::instance().report (common::UserFileProblems::Access::damaged, file,
                                                         "it is damaged, cut short or was written on another computer; it is kept whole, as "
                                                             + damagedCopy_.getFileName() + ", when a new one is written");
        }
        else
        {
            passwordFromFile = rememberedPassword.isDefined();
        }
    }
    else
    {
        const auto oldFile = locations_.applicationDataFolder.getChildFile (oldFileName);
        // Only a plain file is one to migrate: a named pipe would hold the start for ever.
        if (common::isPlainFile (oldFile))
        {
            const auto text = oldFile.loadFileAsString();
            if (text.isNotEmpty())
            {
                const auto scrambled = scramble (text);
                if (privatefile::replaceWithPrivateData (file, scrambled.getData(), scrambled.getSize()))
                {
                    if (oldFile.deleteFile())
                        logLine (common::Logger::Information, "User login information migrated");
                    else
                        logLine (common::Logger::Warning, "convert_5_0_13_File@81: User login information partially migrated");
                }
            }
            applyText (text);
            passwordFromFile = rememberedPassword.isDefined();
        }
    }

    if (! rememberMe.get())
        return;

    if (credentialStore_ != nullptr && passwordFromFile)
    {
        // An older file still holds the password forms: move them to the Secret Service.
        save();
        return;
    }

    // A login remembered without its password in the file had it kept in the keyring.
    if (credentialStore_ == nullptr && (passwordFromFile || ! rememberedLogin.isDefined()))
        return;
    const auto found = credentialStore_ != nullptr
                           ? credentialStore_->lookup()
                           : CredentialStore::Lookup { {}, "there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set)" };
    if (found.failure.isNotEmpty())
    {
        // Not "no password": like a file that cannot be read, the remembered login is left
        // whole, in the file and in the keyring, for the next start that can ask the keyring.
        secretUnread_ = true;
        common::UserFileProblems::instance().report (common::UserFileProblems::Access::secret, file, found.failure);
        return;
    }

    Password stored;
    if (found.secret.isNotEmpty() && common::PropertyStringifier<Password>::fromString (found.secret, stored))
    {
        common::PropertyImpl<Password> restored (stored);
        restored.setDefined (true);
        rememberedPassword.fromProperty (&restored, false);
    }
}

juce::String Preferences::createFileText (bool includePassword) const
{
    auto xml = getXmlElement();
    if (! includePassword)
    {
        for (auto* property : xml->getChildIterator())
        {
            if (property->getStringAttribute ("name") == passwordPropertyName)
            {
                property->deleteAllTextElements();
                property->deleteAllChildElements();
                property->setAttribute ("defined", "0");
            }
        }
    }
    return xml->toString();
}

void Preferences::save()
{
    if (locations_.licensesFolder == juce::File())
    {
        logLine (common::Logger::Error, "observe@0: No folder for " + juce::String (fileName));
        return;
    }

    // The password kept for the unread file goes with it: this run, which does not know the
    // login the file names, neither removes nor replaces it (the user's own sign-out or forget
    // does, through forgetPassword()).
    if (unread_ && getFile().exists())
    {
        logLine (common::Logger::Warning, "Kept the unread " + getFile().getFullPathName() + ", not written");
        return;
    }
    if (secretUnread_)
    {
        logLine (common::Logger::Warning, "Kept " + getFile().getFullPathName() + ", whose password the keyring could not give, not written");
        return;
    }
    if (damagedCopy_ != juce::File() && getFile().existsAsFile())
    {
        // Never over another one kept earlier.
        const auto aside = damagedCopy_.exists() ? getFile().getParentDirectory().getNonexistentChildFile (damagedCopy_.getFileName(), {}, false)
                                                 : damagedCopy_;
        if (! getFile().moveFileTo (aside))
        {
            logLine (common::Logger::Error, "observe@0: Cannot keep the damaged " + getFile().getFullPathName() + " as " + aside.getFileName() + ", not written");
            return;
        }
        logLine (common::Logger::Warning, "Kept the damaged " + getFile().getFullPathName() + " as " + aside.getFileName());
    }
    damagedCopy_ = juce::File();

    const bool remembered = rememberMe.get() && rememberedPassword.isDefined();
    bool passwordInFile = remembered;

    if (credentialStore_ != nullptr)
    {
        if (remembered && credentialStore_->store (common::PropertyStringifier<Password>::toString (rememberedPassword.get())))
            passwordInFile = false;
        else if (! remembered && ! keyringKeptForDamaged_)
            credentialStore_->remove();
    }

    const auto scrambled = scramble (createFileText (passwordInFile));
    if (! privatefile::replaceWithPrivateData (getFile(), scrambled.getData(), scrambled.getSize()))
    {
        logLine (common::Logger::Error, "observe@0: Cannot write " + getFile().getFullPathName());
        const auto why = common::UserFileProblems::whyUnwritable (getFile());
        common::UserFileProblems::instance().report (common::UserFileProblems::Access::write, getFile(),
                                                     why.isNotEmpty() ? why : juce::String ("the write failed"));
    }
}

common::observer::ObserveResult Preferences::observe (const common::PropertyChangeEvent&)
{
    save();
    return {};
}

void Preferences::acceptSignIn()
{
    // What the user signs in with now replaces the login remembered before, whose password the
    // keyring could not give (written, the password forms in the file while the keyring cannot
    // take them, as without a keyring) or which the damaged file named (replaced in the
    // keyring, or removed from it without "remember me").
    secretUnread_ = false;
    keyringKeptForDamaged_ = false;
}

void Preferences::forgetPassword()
{
    // The user's own choice: it holds also while the file that names the password could not
    // be read, and for a password this run never loaded.
    if (credentialStore_ != nullptr)
        credentialStore_->remove();
    // A keyring that could not be asked may not hear of it either: the file, read whole, then
    // says so, with the values of this run.
    if (std::exchange (secretUnread_, false) && ! rememberedPassword.isDefined())
        save();
    if (! rememberedPassword.isDefined())
        return;

    common::PropertyImpl<Password> empty;
    empty.setDefined (true);
    rememberedPassword.fromProperty (&empty, false);
    rememberedPassword.setDefined (false);
    rememberedPassword.notifyChange();
}
} // namespace ecosystem
