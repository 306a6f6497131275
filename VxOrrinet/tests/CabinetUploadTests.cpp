/*
 * Drives a cabinet's move from the computer into bank 0 of a simulated unit, and checks which slot
 * it gets, when it is refused and what ends up selected. A test starts with openWithSlots, which
 * fills the given slots, opens a session and leaves D as the current cabinet. It then asks the
 * handler for another location and reads the outcome from two sides: the header reports that
 * reached the unit, and the handler and unit model of the session.
 */
#include "CabinetFixtures.h"

#include <testsupport/ModalDriver.h>

namespace
{
using namespace cabinettest;

/** A Tessel told it has 8 cabinet slots, whose bank holds the given slots, D previewed from
    the computer's library and then sent into the unit's memory. */
struct CabinetUploadTest : ::testing::Test, CabinetSession
{
    // The names come from a three-element array, so at most three slots can be passed. Returns
    // false as soon as a step fails, which is why the tests wrap the call in ASSERT_TRUE before
    // they touch handler.
    bool openWithSlots (const std::vector<int>& slots)
    {
        plugged = environment.plug ("tessel");
        const char* names[] = { "A", "B", "C" };
        const auto bank = defaultBank();
        for (size_t i = 0; i < slots.size(); ++i)
            plugged.unit->setBankSlot (0, slots[i], listingEntry (names[i], bank[i].second));
        session = environment.openSession (plugged);
        // The count goes into the hardware description before the bank is loaded and the session
        // is initialised, so both steps already run with 8 slots, numbered 0 to 7.
        if (session != nullptr)
            session->getDravon()->getHardwareDescription().cabinetSlotCount = 8;
        if (session == nullptr || ! session->getDravon()->getCabinetBankManager().loadBank (5000)
            || ! session->initializeWithSession (environment.getUserSession()))
            return false;
        for (size_t i = 0; i < slots.size(); ++i)
            session->getCabinetLibrary().getCabinet (juce::String (names[i]))->status.set (Cabinet::Status::Ready);
        addCabinet ("D", Cabinet::Location::Computer, { "r121", "m57", "d441" }, 0);
        writeZel ("D", patternImage ("D", { "r121", "m57", "d441" }, 4));
        session->synchronizeWithStore();
        handler = dynamic_cast<remote::CabinetHandler*> (session->getCabinetHandler (0));
        unitModel = session->getDravonModel();
        if (handler == nullptr || ! waitForSearch())
            return false;

        // Set before D becomes current, so the position is already in place when the preview
        // happens.
        unitInt ("cabinet-handler/mic-1/position").setValue (1);
        handler->setCurrentCabinet (cabinet ("D"));
        // Waits for open dialogs to go as well, so that a ModalDriver made later in a test meets
        // the dialog that test provokes and not a leftover of the preview.
        return settle()
               && testsupport::runMessageLoopUntil ([] { return testsupport::ModalDriver::getTopModal() == nullptr; }, 5000)
               && handler->currentName() == "D";
    }

    /** Header reports of blocks sent into the cabinet bank (bank 0). */
    std::vector<dravonsim::Report> uploads() const
    {
        // Byte 7 of a header is the bank and byte 8 the slot; the preview's own transfers are left
        // out by the bank check.
        std::vector<dravonsim::Report> result;
        for (const auto& header : audioHeaders())
            if (header[7] == 0)
                result.push_back (header);
        return result;
    }
};

TEST_F (CabinetUploadTest, NoSlotAfterTheHighestUsedOneShowsTheNoSpaceWarningAndSendsNothing)
{
    // The next slot is the highest used one plus one: 7 + 1 = 8, past the last slot 7. The gaps at
    // 1 and 3 to 6 are not filled.
    ASSERT_TRUE (openWithSlots ({ 0, 2, 7 }));
    testsupport::ModalDriver driver;
    driver.answer().close();
    // True means that the request was taken up, not that a cabinet was sent: here it ends in the
    // warning.
    EXPECT_TRUE (handler->changeCabinetLocation (Cabinet::Location::Hardware));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_TRUE (driver.getRecords().front().texts.joinIntoString (" ").contains ("no free cabinet slot"))
        << driver.getRecords().front().texts.joinIntoString ("|");
    // Gives a late transfer time to show up before the list is checked.
    testsupport::runMessageLoopFor (200);
    EXPECT_TRUE (uploads().empty());
}

TEST_F (CabinetUploadTest, AListingThatNamesASlotBeyondTheCountLeavesNoRoomEither)
{
    ASSERT_TRUE (openWithSlots ({ 0, 9 }));
    testsupport::ModalDriver driver;
    driver.answer().close();
    EXPECT_TRUE (handler->changeCabinetLocation (Cabinet::Location::Hardware));
    ASSERT_TRUE (driver.runUntilAnswered());
    EXPECT_TRUE (uploads().empty());
}

TEST_F (CabinetUploadTest, OnlyAComputerCabinetGoesToTheUnit)
{
    ASSERT_TRUE (openWithSlots ({ 0 }));
    EXPECT_FALSE (handler->changeCabinetLocation (Cabinet::Location::Store));
    handler->setCurrentCabinet (cabinet ("A"));
    ASSERT_TRUE (settle());
    EXPECT_FALSE (handler->changeCabinetLocation (Cabinet::Location::Hardware));
}

TEST_F (CabinetUploadTest, TheCabinetGoesAfterTheHighestUsedSlotAndIsThenSelectedOnTheUnit)
{
    // An empty bank gives slot 0; with 0 and 3 in use the slot is 4, although 1 and 2 are free.
    const struct
    {
        std::vector<int> slots;
        int expected;
        const char* microphone; // the rule's choice when D was previewed
        int microphoneIndex;
    } cases[] = { { {}, 0, "r121", 0 }, { { 0, 3 }, 4, "m57", 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // The session of the case before goes first, since openWithSlots replaces the plugged unit
        // it worked on.
        session.reset();
        ASSERT_TRUE (openWithSlots (c.slots));
        EXPECT_TRUE (handler->changeCabinetLocation (Cabinet::Location::Hardware));
        ASSERT_TRUE (settle (60000));

        const auto sent = uploads();
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0][8], c.expected);
        EXPECT_EQ (sizeOf (sent[0]), remote::SendCabinetsToDravonCommand::image48KSize);
        ASSERT_EQ (plugged.unit->getBank (0).count (c.expected), 1u) << "the unit accepted the image";

        EXPECT_EQ (handler->currentName(), "D");
        EXPECT_EQ (cabinet ("D").location.get(), Cabinet::Location::Hardware);
        EXPECT_EQ (unitInt ("cabinet-handler/speaker").getValue(), c.expected);
        EXPECT_EQ (unitInt ("speaker_mode").getValue(), 0);
        // D's microphones as the unit lists them: r121, m57, d441.
        EXPECT_EQ (handler->getCurrentMicrophone (0), mic (c.microphone));
        EXPECT_EQ (unitInt ("cabinet-handler/mic-1/mic-id").getValue(), c.microphoneIndex);
    }
}
} // namespace
