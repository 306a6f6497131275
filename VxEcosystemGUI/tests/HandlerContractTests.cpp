/*
 * Pins down what views may rely on from the handlers: the order of their events, which calls send
 * nothing, and what arrives only later through the message loop. Observers append a short word per
 * event to one list, so a single comparison checks both order and number. The fakes used here
 * serve other tests as well, so these checks also keep the fakes to the same rules. Two further
 * tests cover building a user IR from a library entry and telling cabinet from user IR by a
 * parameter.
 */
#include <VxEcosystemGUI/UserIRHandler.h>

#include <VxEcosystem/UserIRDataExtractor.h>
#include <VxEcosystem/UserIRLibrary.h>

#include <VxModel/InitializationContext.h>

#include "FakeImpulseResponseHandlers.h"

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

using ecosystemgui::CabinetHandler;
using ecosystemgui::ImpulseResponseTypeGetter;
using ecosystemgui::UserIRHandler;

// The order of events views rely on, as the session's handlers (and their stand-ins) send it.
TEST (CabinetHandlerEvents, MicrophonesChangeBeforeTheCabinetAndTheImpulseResponse)
{
    ecosystemguitest::FakeCabinetHandler handler;
    const auto& dynamic = handler.addMicrophone ("SM", ecosystem::Microphone::Type::Dynamic);
    const auto& ribbon = handler.addMicrophone ("R121", ecosystem::Microphone::Type::Ribbon);
    // "First" offers two microphones and "Second" only the dynamic one; this difference decides
    // which slots change on the switch below.
    auto& first = handler.addCabinet ("First", { &dynamic, &ribbon });
    auto& second = handler.addCabinet ("Second", { &dynamic });

    std::vector<juce::String> events;
    // Given the subject, the observer is registered as it is constructed. It is declared after the
    // handler and the list, so it goes before both.
    common::ObserverFunction<CabinetHandler::MicrophoneChangedEvent> microphone (
        handler.getMicrophoneChangedSubject(), [&] (const auto& e) { events.push_back ("mic " + juce::String (e.slot)); });
    common::ObserverFunction<CabinetHandler::CabinetChangedEvent> cabinet (handler.getCabinetChangedSubject(),
                                                                          [&] (const auto&) { events.push_back ("cabinet"); });
    common::ObserverFunction<ecosystemgui::ImpulseResponseHandler::ImpulseResponseChangedEvent> ir (
        handler.getImpulseResponseChangedSubject(), [&] (const auto&) { events.push_back ("ir"); });

    handler.setCurrentCabinet (first);
    // No cabinet was current before, so both slots are filled for the first time and each sends
    // its event.
    EXPECT_EQ (events, (std::vector<juce::String> { "mic 0", "mic 1", "cabinet", "ir" }));

    events.clear();
    handler.setCurrentCabinet (first);
    EXPECT_TRUE (events.empty()) << "the current cabinet again sends nothing";

    handler.setCurrentCabinet (second); // slot 0 keeps its microphone
    // "First" left the dynamic microphone in slot 0 and the ribbon in slot 1. "Second" has no
    // ribbon, so slot 1 falls back to the dynamic one and is the only slot to notify.
    EXPECT_EQ (events, (std::vector<juce::String> { "mic 1", "cabinet", "ir" }));

    events.clear();
    handler.setCurrentMicrophone (dynamic, 1);
    // Slot 1 already holds the dynamic microphone since the switch, so setting it again is no
    // change.
    EXPECT_TRUE (events.empty());
    handler.setCurrentMicrophone (ribbon, 1);
    // Changing a microphone alone sends neither a cabinet event nor an IR event.
    EXPECT_EQ (events, (std::vector<juce::String> { "mic 1" }));
}

TEST (UserIRHandlerEvents, TheUserIRChangesBeforeTheImpulseResponseAndSamplesArriveLater)
{
    ecosystemguitest::FakeUserIRHandler handler;
    handler.addIR ("A");
    handler.addIR ("B");
    std::vector<juce::String> events;
    common::ObserverFunction<UserIRHandler::UserIRChangedEvent> userIR (handler.getUserIRChangedSubject(),
                                                                       [&] (const auto&) { events.push_back ("user ir"); });
    common::ObserverFunction<ecosystemgui::ImpulseResponseHandler::ImpulseResponseChangedEvent> ir (
        handler.getImpulseResponseChangedSubject(), [&] (const auto&) { events.push_back ("ir"); });

    handler.toNext();
    EXPECT_EQ (events, (std::vector<juce::String> { "user ir", "ir" }));
    EXPECT_EQ (handler.currentName(), "B");
    handler.toNext();
    EXPECT_EQ (handler.currentName(), "A") << "wraps around";

    // What the fake will answer; it has to be in place before the request. The observer below
    // passes on the samples only.
    handler.waveform = { 7, { 1, 2, 3 }, UserIRHandler::IRWaveformReceivedEvent::FromDevice };
    std::vector<int> samples;
    common::ObserverFunction<UserIRHandler::IRWaveformReceivedEvent> waveform (
        handler.getIRWaveformReceivedSubject(), [&] (const auto& e) { samples = e.samples; });
    handler.requestIRData();
    // A caller must not expect the samples when the request returns, only after the message loop
    // has run.
    EXPECT_TRUE (samples.empty()) << "delivered on a later turn of the message loop";
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return ! samples.empty(); }));
    EXPECT_EQ (samples, (std::vector<int> { 1, 2, 3 }));
}

TEST (UserIR, BuiltFromALibraryEntryItIsAComputerIRNamedAsTheUnitNamesIt)
{
    const juce::File file ("/home/user/IRs/My Cab: 4x12 (close).wav");
    const ecosystem::UserIR entry (file);
    const auto ir = UserIRHandler::UserIR::buildFromLibraryIR (&entry);
    EXPECT_EQ (ir.location, UserIRHandler::Computer);
    // The expected name comes from the extractor instead of being spelled out, so the test asks
    // for the same name as the library's and not for a particular spelling.
    EXPECT_EQ (ir.name, ecosystem::UserIRDataExtractor::getUserIRShortName (file));
    EXPECT_EQ (ir.description, file.getFullPathName());
    // The IR keeps the address of the entry it was built from, so the entry has to stay alive for
    // as long as that pointer is used.
    EXPECT_EQ (ir.libraryIR, &entry);

    // A default IR stands for "nothing chosen" and must be recognisable by its location and its
    // null entry.
    const UserIRHandler::UserIR none;
    EXPECT_EQ (none.location, UserIRHandler::None);
    EXPECT_EQ (none.libraryIR, nullptr);
}

TEST (ImpulseResponseTypeGetter, IsOneForACabinetAndZeroForAUserIRAndNotifiesRealChangesOnly)
{
    model::InitializationContext context;
    model::IntParameter hpType ("hp-type", "int", "");
    hpType.getValueObject().initialize (*juce::parseXML (R"(<parameter min="0" max="2" value="0"/>)"), context);
    ecosystemguitest::FakeImpulseResponseTypeGetter getter (hpType);
    int notified = 0;
    common::ObserverFunction<ImpulseResponseTypeGetter::TypeChangedEvent> observer (getter.getTypeChangedSubject(),
                                                                                   [&] (const auto&) { ++notified; });

    EXPECT_EQ (getter.getCurrentImpulseType(), ImpulseResponseTypeGetter::virtualCabinet);
    hpType.setValue (1);
    EXPECT_EQ (getter.getCurrentImpulseType(), ImpulseResponseTypeGetter::userIR);
    hpType.setValue (2); // still not 0: no change
    // Only the step from 0 to 1 crosses between cabinet and user IR. From 1 to 2 the parameter
    // changes but the type does not, so the count stays at 1.
    EXPECT_EQ (notified, 1);
}
