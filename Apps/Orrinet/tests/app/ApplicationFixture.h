#pragma once

#include "SessionTestEnvironment.h"

#include <OrrinetShell/OrrinetApplication.h>

#include <VxCommon/Logger.h>
#include <VxCommon/Observer.h>
#include <VxCommon/UserFileProblems.h>

#include <testsupport/FakeWebServer.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/ModalDriver.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace apptest
{
/** Keeps every logged message, in order. */
class LogRecorder : public common::Observer<common::Logger::Event>
{
public:
    LogRecorder() { common::Logger::instance().registerObserver (this); }
    ~LogRecorder() override { common::Logger::instance().unregisterObserver (this); }

    common::observer::ObserveResult observe (const common::Logger::Event& event) override
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        lines_.add (event.message);
        return {};
    }

    juce::StringArray getLines() const
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        return lines_;
    }

    /** The index of the first line ending with the text, from the given index on; -1 when none. */
    int find (const juce::String& text, int from = 0) const
    {
        const auto lines = getLines();
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].endsWith (text))
                return i;
        return -1;
    }

    /** Whether a line begins with the text after its "function@line: " prefix, if any. */
    bool hasLineStarting (const juce::String& text) const
    {
        for (const auto& line : getLines())
            if (line.startsWith (text) || line.fromFirstOccurrenceOf (": ", false, false).startsWith (text))
                return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    juce::StringArray lines_;
};

/** What a start of the program in the test process stands on: the user's folders (XDG data,
    configuration, cache, state and runtime, documents) in a temporary folder; a program folder
    standing for the installed program, with the build's resource pack, its installation data
    ("Firmware" and "Presets") and a feature-flag file; and the fake web service the flags
    point the program at (service list, update feed, "OK" to anything else).

    The application is made by the test (make()), after it has written what the start should
    find. A start that quits ends the process's message loop for good: it is the last thing a
    test drives. */
class ApplicationFixture
{
public:
    ApplicationFixture()
    {
        // A start tells only of its own run's files: nothing an earlier test of the process left.
        common::UserFileProblems::instance().reset();
        documents = orrinettest::useTemporaryUserFolders (temp.getFolder());
        runtime = temp.getFolder().getChildFile ("run");
        runtime.createDirectory();
        ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CACHE_HOME", temp.getFolder().getChildFile ("cache").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_STATE_HOME", temp.getFolder().getChildFile ("state").getFullPathName().toRawUTF8(), 1);

        program = temp.getFolder().getChildFile ("program");
        program.createDirectory();
        executable = program.getChildFile ("Orrinet");
        executable.replaceWithText ("#!/bin/sh\n");
        const auto pack = juce::File (VX_ORRINET_RESOURCE_FOLDER).getSiblingFile ("Orrinet.dat");
        EXPECT_TRUE (pack.existsAsFile()) << pack.getFullPathName();
        EXPECT_TRUE (pack.createSymbolicLink (program.getChildFile ("Orrinet.dat"), true));
        program.getChildFile ("Firmware/Legacy").createDirectory();
        program.getChildFile ("Firmware/Legacy/unit.bin").replaceWithText ("firmware");
        program.getChildFile ("Presets").createDirectory();
        program.getChildFile ("Presets/Bright.kop").replaceWithText ("preset");

        juce::StringPairArray services;
        services.set ("opt", "services");
        server.addRoute ("GET", "/ws/api.php", services, testsupport::WebReply::text (serviceList()));
        server.setDefaultReply (testsupport::WebReply::text ("OK"));
        setFeatureFlags ({});
        // Where a test writes the configuration a start finds.
        applicationData().createDirectory();
    }

    ~ApplicationFixture()
    {
        if (application != nullptr && ! shutDown)
            application->shutdown();
        application.reset();
    }

    ApplicationFixture (const ApplicationFixture&) = delete;
    ApplicationFixture& operator= (const ApplicationFixture&) = delete;

    /** The feature-flag file beside the program: the web service's address and the flags given. */
    void setFeatureFlags (const juce::StringArray& flags, const juce::String& webServiceUrl = {})
    {
        juce::String text ("<features>");
        text << "<feature name=\"WebServiceUrl\">" << (webServiceUrl.isNotEmpty() ? webServiceUrl : server.urlFor ("/ws/")) << "</feature>";
        for (const auto& flag : flags)
            text << "<feature name=\"" << flag << "\"/>";
        text << "</features>";
        program.getChildFile ("Orrinet.features").replaceWithText (text);
    }

    /** The update feed the web service serves. */
    void serveUpdateFeed (const juce::String& feed)
    {
        server.addRoute ("/ws/update.php", testsupport::WebReply::text (feed));
    }

    juce::String serviceList() const
    {
        const auto base = server.getBaseUrl();
        return "<services><servers>"
               "<server type=\"cabinet-info\">" + base + "/info/</server>"
               "</servers><uris>"
               "<uri file=\"mics.dat\">" + base + "/files/mics.dat</uri>"
               "<uri file=\"cabinet_sizes.xml\">" + base + "/files/cabinet_sizes.xml</uri>"
               "<uri file=\"features.xml\"></uri>"
               "</uris></services>";
    }

    /** Where the fixture's starts meet, in place of the user's own meeting folder, which
        other tests of this user may use at the same time. */
    juce::File instanceFolder() const { return runtime.getChildFile ("orrinet"); }

    OrrinetApplication& make()
    {
        application = std::make_unique<OrrinetApplication> (executable);
        application->setSingleInstance (std::make_unique<vx::SingleInstance> (instanceFolder()));
        return *application;
    }

    void shutdown()
    {
        application->shutdown();
        shutDown = true;
    }

    juce::File applicationData() const { return temp.getFolder().getChildFile ("data/Velarune/Orrinet"); }
    juce::File configurationFile() const { return applicationData().getChildFile ("app.config"); }

    std::unique_ptr<juce::XmlElement> savedConfiguration() const { return juce::parseXML (configurationFile()); }

    /** The text of a value of a section of the saved configuration. */
    juce::String savedValue (const juce::String& section, const juce::String& name) const
    {
        if (auto root = savedConfiguration())
            for (auto* element : root->getChildIterator())
                if (element->getStringAttribute ("name") == section)
                    for (auto* value : element->getChildIterator())
                        if (value->getStringAttribute ("name") == name)
                            return value->getAllSubText();
        return "<none>";
    }

    static bool quitRequested() { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }

    testsupport::TempFolder temp;
    testsupport::FakeWebServer server;
    LogRecorder log;
    juce::File documents;
    juce::File runtime;
    juce::File program;
    juce::File executable;
    std::unique_ptr<OrrinetApplication> application;
    bool shutDown = false;
};

/** The first start's two dialogs: the welcome dialog, then the login dialog answered with
    the guest button. */
inline void answerWelcomeAndGuest (testsupport::ModalDriver& driver)
{
    driver.answer().close();
    driver.answer().click ("Continue as guest");
}

/** Starts the application as a first start: the welcome dialog closed and the login answered
    with the guest button. */
inline ::testing::AssertionResult initialiseAsGuest (OrrinetApplication& application, testsupport::ModalDriver& driver)
{
    answerWelcomeAndGuest (driver);
    application.initialise ({});
    if (! driver.runUntilAnswered())
        return ::testing::AssertionFailure() << "the first start's dialogs were not answered";
    return ::testing::AssertionSuccess();
}
} // namespace apptest
