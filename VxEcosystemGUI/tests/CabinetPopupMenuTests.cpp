/*
 * Checks how cabinets are laid out in a popup menu by instrument and size, which item ids they
 * get, and what choosing or dismissing an item does to the handler's current cabinet. MenuFixture
 * fills the handler, the classes under test build a juce::PopupMenu from it, and flatten turns
 * that tree into slash-separated paths that compare in one go. The CabinetPopupMenuManager tests
 * inspect the built menu directly. The CabinetPopupMenu tests script the user's answer before
 * calling show and then run the message loop, because the answer is applied asynchronously.
 */
#include "CabinetViewFixtures.h"

#include <VxEcosystemGUI/CabinetPopupMenu.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

using ecosystemgui::CabinetPopupMenu;
using ecosystemgui::CabinetPopupMenuManager;
using ecosystemguitest::CabinetViewFixture;
using ecosystem::EntryId;

namespace
{
/** One entry of a built menu, sub-menus flattened with their path. */
struct Entry
{
    juce::String path;
    int id;
    bool ticked;
    bool enabled;
    // Colour of the icon's top left pixel, or transparent black if the item has no bitmap icon.
    // The fixture fills each location icon with one colour of its own, so a single pixel
    // identifies it.
    juce::Colour icon;
};

// Walks the menu depth first and adds a parent before its children, so the list keeps the
// displayed order. "Green" inside "2x12" inside "Guitar" becomes "Guitar/2x12/Green".
void flatten (const juce::PopupMenu& menu, const juce::String& prefix, std::vector<Entry>& into)
{
    // The iterator stays on one level by default; the recursive call below goes deeper, which lets
    // it extend the prefix.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const auto path = prefix + item.text;
        juce::Colour icon;
        if (auto* image = dynamic_cast<juce::DrawableImage*> (item.image.get()))
            icon = image->getImage().getPixelAt (0, 0);
        into.push_back ({ path, item.itemID, item.isTicked, item.isEnabled, icon });
        if (item.subMenu != nullptr)
            flatten (*item.subMenu, path + "/", into);
    }
}

std::vector<Entry> flatten (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;
    flatten (menu, {}, entries);
    return entries;
}

std::vector<juce::String> pathsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::String> paths;
    for (const auto& entry : flatten (menu))
        paths.push_back (entry.path);
    return paths;
}

// Returns the first entry with exactly this path, or null. The pointer refers into the given
// vector, which has to outlive its use.
const Entry* find (const std::vector<Entry>& entries, const juce::String& path)
{
    for (const auto& entry : entries)
        if (entry.path == path)
            return &entry;
    return nullptr;
}

/** The fixture with the catalogue's instruments and sizes. */
struct MenuFixture : CabinetViewFixture
{
    ecosystem::Instrument guitar { EntryId (0), "Guitar" };
    ecosystem::Instrument bass { EntryId (1), "Bass" };
    // Cabinets refer to their size by pointer. Holding each size through a unique_ptr keeps its
    // address stable when the vector grows.
    std::vector<std::unique_ptr<ecosystem::CabinetSize>> sizes;

    // Creates a size on first request and returns the same object for the same name afterwards, so
    // cabinets of different instruments can share one size. New sizes take the ids 10, 11, 12 and
    // so on.
    const ecosystem::CabinetSize* size (const juce::String& name)
    {
        for (const auto& s : sizes)
            if (s->name.get() == name)
                return s.get();
        sizes.push_back (std::make_unique<ecosystem::CabinetSize> (EntryId ((int) sizes.size() + 10), name));
        return sizes.back().get();
    }

    // Adds a cabinet with status Ready, which the menus list. A null instrument or an empty size
    // name leaves the cabinet unfiled, and it then appears under "Other".
    ecosystem::Cabinet& cabinet (const juce::String& name, const ecosystem::Instrument* instrument, const juce::String& sizeName,
                                 ecosystem::Cabinet::Location location = ecosystem::Cabinet::Location::Computer)
    {
        auto& c = handler.addCabinet (name, {}, -1, location);
        c.status.set (ecosystem::Cabinet::Status::Ready);
        c.instrument.set (instrument);
        c.size.set (sizeName.isNotEmpty() ? size (sizeName) : nullptr);
        return c;
    }
};
} // namespace

TEST (CabinetPopupMenuManager, OneInstrumentGivesItsSizesInSpeakerOrderAtTheFirstLevel)
{
    MenuFixture f;
    for (const auto* name : { "4x12", "Combo", "1x12", "2x12", "1x10" })
        f.cabinet (juce::String ("Cab ") + name, &f.guitar, name);
    CabinetPopupMenuManager manager (f.handler, "common/images");

    juce::PopupMenu menu;
    // With a single instrument the sizes become the first level and this item is expected to be
    // gone afterwards. The test with several instruments expects the caller's item to stay.
    menu.addItem (99, "The caller's own");
    // The result is the next free id: five cabinets starting at 1 take 1 to 5, which gives 6. Size
    // items do not count.
    EXPECT_EQ (manager.addCabinetsToMenu (menu, 1, true), 6);
    EXPECT_EQ (pathsOf (menu), (std::vector<juce::String> { "1x10", "1x10/Cab 1x10", "1x12", "1x12/Cab 1x12", "2x12",
                                                            "2x12/Cab 2x12", "4x12", "4x12/Cab 4x12", "Combo", "Combo/Cab Combo" }));
}

TEST (CabinetPopupMenuManager, InstrumentsComeByIdentifierAndListedCabinetsOnlyTakeIds)
{
    MenuFixture f;
    // The bass cabinet is added first but shown after the guitar ones, because guitar has
    // identifier 0 and bass 1. Its item id still follows the order of adding.
    f.cabinet ("Bass 8x10", &f.bass, "8x10");
    auto& pending = f.cabinet ("Pending", &f.guitar, "2x12");
    // A pending cabinet is neither shown nor given an item id, so Green follows directly on Bass
    // 8x10 with 21.
    pending.status.set (ecosystem::Cabinet::Status::Pending);
    f.cabinet ("Green", &f.guitar, "2x12");
    f.cabinet ("Loose", nullptr, "1x12");
    f.cabinet ("Blue", &f.guitar, "2x12");
    // An instrument alone is not enough to be filed: without a size this cabinet goes under
    // "Other", not under "Bass".
    f.cabinet ("No size", &f.bass, "");
    CabinetPopupMenuManager manager (f.handler, "common/images");

    juce::PopupMenu menu;
    menu.addItem (1, "Kept");
    EXPECT_EQ (manager.addCabinetsToMenu (menu, 20, false), 25);
    const auto entries = flatten (menu);
    EXPECT_EQ (pathsOf (menu), (std::vector<juce::String> { "Kept", "Guitar", "Guitar/2x12", "Guitar/2x12/Green", "Guitar/2x12/Blue",
                                                            "Bass", "Bass/8x10", "Bass/8x10/Bass 8x10", "Other", "Other/Loose",
                                                            "Other/No size" }));
    // Filed cabinets keep the ids of the listing order; the unfiled ones come after them.
    EXPECT_EQ (find (entries, "Bass/8x10/Bass 8x10")->id, 20);
    EXPECT_EQ (find (entries, "Guitar/2x12/Green")->id, 21);
    EXPECT_EQ (find (entries, "Guitar/2x12/Blue")->id, 22);
    EXPECT_EQ (find (entries, "Other/Loose")->id, 23);
    EXPECT_EQ (find (entries, "Other/No size")->id, 24);
    EXPECT_EQ (manager.getCabinetIdForItem (22), EntryId (5)); // Blue, the fifth cabinet added
    EXPECT_EQ (manager.getCabinetIdForItem (24), EntryId (6));
    // 25 is the first id not handed out, the value addCabinetsToMenu returned, so it maps to no
    // cabinet.
    EXPECT_FALSE (manager.getCabinetIdForItem (25).isDefined());
}

TEST (CabinetPopupMenuManager, TicksTheCurrentCabinetItsSizeAndInstrumentWithLocationIcons)
{
    MenuFixture f;
    f.cabinet ("Store", &f.guitar, "4x12", ecosystem::Cabinet::Location::Store);
    auto& current = f.cabinet ("Unit", &f.guitar, "2x12", ecosystem::Cabinet::Location::Hardware);
    f.cabinet ("Computer", &f.guitar, "2x12", ecosystem::Cabinet::Location::Computer);
    // Shares its size object with the current cabinet. A tick decided by the size alone would also
    // mark "Bass/2x12".
    f.cabinet ("Bass", &f.bass, "2x12", ecosystem::Cabinet::Location::Hardware);
    f.handler.setCurrentCabinet (current);
    CabinetPopupMenuManager manager (f.handler, "common/images");

    juce::PopupMenu marked;
    // The last argument asks for the current cabinet to be marked, by ticks along its path and by
    // the selected variant of its icon. The plain menu below passes false and gets neither.
    manager.addCabinetsToMenu (marked, 1, true);
    const auto entries = flatten (marked);
    // The path has to be present in the menu, as the result of find is dereferenced directly.
    const auto ticked = [&] (const char* path) { return find (entries, path)->ticked; };
    EXPECT_TRUE (ticked ("Guitar"));
    EXPECT_TRUE (ticked ("Guitar/2x12"));
    EXPECT_TRUE (ticked ("Guitar/2x12/Unit"));
    EXPECT_FALSE (ticked ("Guitar/4x12"));
    EXPECT_FALSE (ticked ("Guitar/2x12/Computer"));
    EXPECT_FALSE (ticked ("Bass"));
    EXPECT_FALSE (ticked ("Bass/2x12")) << "the same size under another instrument";

    const auto icon = [&] (const char* path) { return find (entries, path)->icon; };
    EXPECT_EQ (icon ("Guitar/4x12/Store"), CabinetViewFixture::iconColour ("cloud.png"));
    EXPECT_EQ (icon ("Guitar/2x12/Unit"), CabinetViewFixture::iconColour ("selected_rack.png"));
    EXPECT_EQ (icon ("Guitar/2x12/Computer"), CabinetViewFixture::iconColour ("computer.png"));
    EXPECT_EQ (icon ("Bass/2x12/Bass"), CabinetViewFixture::iconColour ("rack.png"));

    juce::PopupMenu plain;
    manager.addCabinetsToMenu (plain, 1, false);
    for (const auto& entry : flatten (plain))
        EXPECT_FALSE (entry.ticked) << entry.path;
    EXPECT_EQ (find (flatten (plain), "Guitar/2x12/Unit")->icon, CabinetViewFixture::iconColour ("rack.png"));
}

TEST (CabinetPopupMenu, TheChosenItemBecomesTheCurrentCabinetAndADismissalChangesNothing)
{
    MenuFixture f;
    auto& first = f.cabinet ("First", &f.guitar, "2x12");
    auto& second = f.cabinet ("Second", &f.guitar, "4x12");
    f.handler.setCurrentCabinet (first);
    juce::Component target;
    target.setBounds (10, 10, 100, 50);
    guitest::ScriptedMenuPresenter presenter;
    CabinetPopupMenu menu (f.handler, "common/images");

    // Items are numbered from 1 in the order of adding, so 2 stands for Second. The answer is
    // queued before show, which takes no answer itself.
    presenter.answerWith (2);
    menu.show (target);
    EXPECT_EQ (f.handler.getCurrentCabinet(), &first) << "applied later";
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return f.handler.getCurrentCabinet() == &second; }));

    menu.show (target); // no answer left: dismissed
    // The count includes the first showing, so 2 means that the second menu has come up.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return presenter.getNumShown() == 2; }));
    // Lets any message still queued by the dismissal run first; otherwise a late change of the
    // cabinet would escape the check below.
    testsupport::drainMessageQueue();
    EXPECT_EQ (f.handler.getCurrentCabinet(), &second);
    EXPECT_EQ (pathsOf (presenter.getLastMenu()), (std::vector<juce::String> { "2x12", "2x12/First", "4x12", "4x12/Second" }));
}

TEST (CabinetPopupMenu, WithNothingListedItShowsOneDisabledNoCabinetItem)
{
    MenuFixture f;
    auto& pending = f.cabinet ("Pending", &f.guitar, "2x12");
    // The handler holds a cabinet, but this status keeps it out of the menu, so the empty case is
    // reached with a handler that is not empty.
    pending.status.set (ecosystem::Cabinet::Status::Unavailable);
    juce::Component target;
    guitest::ScriptedMenuPresenter presenter;
    CabinetPopupMenu menu (f.handler, "common/images");

    // Answers with the first id a cabinet would have had, to show that even then no cabinet
    // becomes current.
    presenter.answerWith (1);
    menu.show (target);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return presenter.getNumShown() == 1; }));
    testsupport::drainMessageQueue();
    const auto entries = flatten (presenter.getLastMenu());
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].path, "No cabinet");
    EXPECT_FALSE (entries[0].enabled);
    EXPECT_FALSE (f.handler.hasCurrentCabinet());
}

TEST (CabinetPopupMenu, AnAnswerThatComesAfterTheMenuWentIsDropped)
{
    MenuFixture f;
    f.cabinet ("Only", &f.guitar, "2x12");
    juce::Component target;
    guitest::ScriptedMenuPresenter presenter;
    auto menu = std::make_unique<CabinetPopupMenu> (f.handler, "common/images");

    presenter.answerWith (1);
    menu->show (target);
    // Destroys the menu while its answer is still outstanding, before the message loop has had a
    // chance to deliver it.
    menu.reset();
    // Nothing is expected to happen, so there is no condition to wait for; a fixed time gives the
    // late answer its opportunity.
    testsupport::runMessageLoopFor (50);
    EXPECT_FALSE (f.handler.hasCurrentCabinet());
}
