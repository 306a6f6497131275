#include <testsupport/MessageLoop.h>
#include <testsupport/XWindows.h>

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace
{
struct TitledWindow : juce::DocumentWindow
{
    TitledWindow() : juce::DocumentWindow ("Menus", juce::Colours::darkgrey, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        content.setSize (300, 200);
        setContentNonOwned (&content, true);
        setTopLeftPosition (60, 60);
    }
    void closeButtonPressed() override {}

    unsigned long nativeWindow() { return (unsigned long) (juce::pointer_sized_uint) getPeer()->getNativeHandle(); }

    juce::Component content;
};

bool aMenuIsOpen()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}
} // namespace

// A click that opens a menu of a window with a native title bar also has the window manager
// raise and focus the window, which tells the window so in a configure notice: the menu stays
// open. Moving the window still closes it, as dragging it by its title bar should.
TEST (WindowMenus, AMenuStaysOpenThroughARestackingAndClosesWhenItsWindowMoves)
{
    TitledWindow window;
    window.setVisible (true);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }, 20000));
    // Its own first notices (mapping, placing) handled before the menu opens.
    testsupport::runMessageLoopFor (300);

    juce::PopupMenu menu;
    menu.addItem (1, "Quit");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window.content));
    ASSERT_TRUE (testsupport::runMessageLoopUntil (aMenuIsOpen, 20000));

    ASSERT_TRUE (testsupport::xwindows::sendConfigureNotice (window.nativeWindow()));
    testsupport::runMessageLoopFor (500);
    EXPECT_TRUE (aMenuIsOpen()) << "the menu closed when its window was only restacked";

    ASSERT_TRUE (testsupport::xwindows::moveBy (window.nativeWindow(), 40, 30));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([] { return ! aMenuIsOpen(); }, 20000)) << "moving the window left its menu open";
    juce::PopupMenu::dismissAllActiveMenus();
}
