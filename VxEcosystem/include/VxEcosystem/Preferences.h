#pragma once

#include <VxCommon/Observer.h>
#include <VxCommon/Property.h>
#include <VxCommon/PropertySet.h>
#include <VxEcosystem/CredentialStore.h>
#include <VxEcosystem/Password.h>

#include <memory>

namespace common
{
/** A password's text form: <sequence size="2"><value>MD5 form</value><value>RSA form</value></sequence>.
    Reading takes the "value" children of whatever root element by position; with fewer than
    two the password is left as it was. */
template <>
struct PropertyStringifier<ecosystem::Password>
{
    static juce::String toString (const ecosystem::Password& value);
    static bool fromString (const juce::String& text, ecosystem::Password& value);
};

template <>
struct PropertyXmlifier<ecosystem::Password>
{
    static void toXml (const ecosystem::Password& value, juce::XmlElement& element);
    static bool fromXml (const juce::XmlElement& element, ecosystem::Password& value, bool& defined);
};
} // namespace common

namespace ecosystem
{
/** The remembered login: whether to log in automatically, the login, the password (its two
    forms) and the user's impulse-response folder. Kept in "userinfo.dat", scrambled with the
    computer-local key and rewritten, through a temporary file, on every change; the file and
    its folder are readable by the user alone.

    A file that exists but cannot be read is left as it is, and reported to
    common::UserFileProblems, as is a failed write; the password kept in the Secret Service for
    it is neither removed nor replaced by the changes of that run, only by forgetPassword().
    So is a remembered login whose password the Secret Service could not give (no session bus,
    no keyring daemon, a keyring left locked), which is not "no password": file and keyring are
    left as they are that run, but for forgetPassword() and the user's own sign-in
    (acceptSignIn()), which is written then. A file that was read but cannot be used (damaged,
    cut short, another computer's) is reported too, and kept whole beside the new one at the
    first change; the password the Secret Service keeps for it stays there that run, but for
    forgetPassword() and the user's own sign-in.

    When the desktop's Secret Service runs, the password forms are kept there and the file
    holds the password property as not defined; a file that still holds them loads as before.
    While "rememberMe" is off the password forms are stored nowhere. */
class Preferences : public common::Observer<common::PropertyChangeEvent>,
                    public common::PropertySet
{
public:
    static constexpr const char* fileName = "userinfo.dat";
    static constexpr const char* oldFileName = "preferences.xml";
    static constexpr const char* licensesFolderName = "Licenses";

    struct Locations
    {
        juce::File licensesFolder;        // holds "userinfo.dat"
        juce::File applicationDataFolder; // may hold the old "preferences.xml"
    };

    /** Uses the default folders and the Secret Service when it runs. */
    Preferences();

    /** Replaces the default folders: the "Licenses" folder of the maker's data folder and the
        application-data folder of the runtime environment. */
    static void setDefaultLocations (const Locations& locations);
    static Locations getDefaultLocations();

    /** Uses the given folders and credential store (null: the file keeps the password forms). */
    Preferences (const Locations& locations, std::shared_ptr<CredentialStore> credentialStore);

    ~Preferences() override;

    /** The process-wide preferences, created (and loaded) on first use. */
    static Preferences& getInstance();

    /** Installs the process-wide preferences (the application at start-up, tests). */
    static void setInstance (std::unique_ptr<Preferences> preferences);

    /** Destroys the process-wide preferences. */
    static void deleteInstance();

    static Preferences* instance_;

    /** Rewrites "userinfo.dat" with the whole set. */
    common::observer::ObserveResult observe (const common::PropertyChangeEvent& event) override;

    /** Empties the remembered password and removes it from wherever it is stored: the user's
        own sign-out or forget, the only way the password kept for a file that could not be read
        or used is removed. */
    void forgetPassword();

    /** The user's own sign-in, about to be recorded: in a run whose keyring could not be asked
        it replaces the login remembered before, the file taking the password forms while the
        keyring cannot; in a run whose file was damaged it replaces the password the keyring
        keeps, or removes it without "remember me". */
    void acceptSignIn();

    juce::File getFile() const { return locations_.licensesFolder.getChildFile (fileName); }

    /** The plain text of the file for the current values (the password forms left out when they
        are kept elsewhere or not remembered). */
    juce::String createFileText (bool includePassword) const;

    common::PropertyImpl<bool> rememberMe;
    common::PropertyImpl<juce::String> rememberedLogin;
    common::PropertyImpl<Password> rememberedPassword;
    common::PropertyImpl<juce::String> userIRsFolder;

private:
    static Locations defaultLocations_;
    void load();
    bool applyText (const juce::String& text);
    /** Applies the file's bytes; false when they are not a set this computer wrote. */
    bool applyScrambled (const juce::MemoryBlock& data);
    void save();

    Locations locations_;
    std::shared_ptr<CredentialStore> credentialStore_;
    /** The file was there but could not be read: it is not replaced (told through
        common::UserFileProblems). */
    bool unread_ = false;
    /** The password remembered with the file could not be read from the Secret Service (told):
        neither is written that run, but for the user's own forgetPassword(). */
    bool secretUnread_ = false;
    /** Where the file, read but not usable (told), is kept before a new one is written. */
    juce::File damagedCopy_;
    /** The file was read but not usable (told): the password the Secret Service may keep for
        it is not removed by the changes of that run, but for forgetPassword() and the user's
        own sign-in (acceptSignIn()). */
    bool keyringKeptForDamaged_ = false;
};
} // namespace ecosystem
