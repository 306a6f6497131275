/*
 * Shows one page at a time from a set keyed by integer id, and fits the window's height to that
 * page's proportions. A switch asked of the window goes to its content, which swaps visibility and
 * notifies the observers; the window then sets the content's height and lays it out again. The
 * content owns the pages, while each of the two objects reaches the other through a plain pointer.
 * A stored ratio of 0 means that the page fills the content; other pages are scaled and centred on
 * black.
 */
#include <VxGUI/windows/TabbedDocumentWindow.h>

#include <VxGUI/UITheme.h>

#include <VxCommon/Logger.h>

namespace gui
{
namespace
{
juce::Colour themeBackground()
{
    auto* lookAndFeel = UITheme::getInstance().getLookAndFeel();
    auto& source = lookAndFeel != nullptr ? *lookAndFeel : juce::LookAndFeel::getDefaultLookAndFeel();
    return source.findColour (juce::ResizableWindow::backgroundColourId);
}
} // namespace

TabbedDocumentWindowContent::TabbedDocumentWindowContent (TabbedDocumentWindow* owner) : owner_ (owner) {}

TabbedDocumentWindowContent::~TabbedDocumentWindowContent() = default;

void TabbedDocumentWindowContent::logTabInUse (int tabId)
{
    common::Logger::instance().log (common::Logger::Warning, "addTab: tab " + juce::String (tabId) + " exists already");
}

void TabbedDocumentWindowContent::adoptTab (int tabId, bool keepAspectRatio, std::unique_ptr<juce::Component> page)
{
    jassert (tabs_.count (tabId) == 0);  // addTab keeps an id's first page

    auto* component = page.get();
    // The ratio is taken once, from the size the page arrives with, so a page must be sized before
    // it is adopted. 800 by 500 stores 1.6; a zero height stores 0.0.
    aspectRatios_[tabId] = keepAspectRatio && component->getHeight() > 0
                               ? (double) component->getWidth() / (double) component->getHeight()
                               : 0.0;
    tabs_[tabId] = std::move (page);
    addChildComponent (component);

    if (tabs_.size() == 1)
    {
        // Going through the owner also fits the window to the first page, which the content's own
        // method does not do.
        if (owner_ != nullptr)
            owner_->setCurrentTab (tabId);
        else
            setCurrentTab (tabId);
    }
    else
        component->setVisible (false);
}

juce::Component* TabbedDocumentWindowContent::getTab (int tabId) const
{
    const auto found = tabs_.find (tabId);
    return found != tabs_.end() ? found->second.get() : nullptr;
}

double TabbedDocumentWindowContent::getAspectRatio (int tabId) const
{
    const auto found = aspectRatios_.find (tabId);
    return found != aspectRatios_.end() ? found->second : 0.0;
}

void TabbedDocumentWindowContent::setCurrentTab (int tabId)
{
    if (tabs_.empty())
    {
        common::Logger::instance().log (common::Logger::Warning, "setCurrentTab: the window has no tab");
        return;
    }
    // An unknown id falls back to the first page in the container's order.
    if (tabs_.count (tabId) == 0)
        tabId = tabs_.begin()->first;
    if (tabId == currentTab_)
        return;

    tabs_[tabId]->setVisible (true);
    if (currentTab_ != -1)
        tabs_[currentTab_]->setVisible (false);
    // Stored before the event goes out, so an observer asking for the current tab gets the new
    // one.
    currentTab_ = tabId;

    if (owner_ != nullptr)
        owner_->notifyObservers (TabChangedEvent { owner_ });
}

int TabbedDocumentWindowContent::getBestHeightForWidth() const
{
    if (currentTab_ == -1)
        return 0;
    const double ratio = getAspectRatio (currentTab_);
    // 0 tells the callers that there is no height to prefer. At ratio 1.6 a width of 800 gives
    // 500.
    if (ratio < 0.1)
        return 0;
    return juce::roundToInt (getWidth() / ratio);
}

void TabbedDocumentWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void TabbedDocumentWindowContent::resized()
{
    if (currentTab_ == -1)
        return;

    auto& page = *tabs_[currentTab_];
    if (getAspectRatio (currentTab_) == 0.0)
    {
        page.setBounds (getLocalBounds());
        return;
    }

    page.setSize (getWidth(), getBestHeightForWidth());
    const double w = page.getWidth(), h = page.getHeight();
    if (w <= 0.0 || h <= 0.0)
    {
        page.setTopLeftPosition (0, 0);
        return;
    }
    // With 800 by 400 available and a page of 800 by 500, s is 0.8: the page becomes 640 by 400 at
    // (80, 0).
    const double s = std::min (getHeight() / h, getWidth() / w);
    page.setBounds ((int) ((getWidth() - w * s) / 2.0), (int) ((getHeight() - h * s) / 2.0), (int) (w * s), (int) (h * s));
}

//==============================================================================
TabbedDocumentWindow::TabbedDocumentWindow (juce::StringRef name)
    : juce::DocumentWindow (juce::String (name), themeBackground(), juce::DocumentWindow::allButtons, true)
{
    auto content = std::make_unique<TabbedDocumentWindowContent> (this);
    content->setSize (800, 600);
    content->setOpaque (true);
    content_ = content.release();
    setContentOwned (content_, true);
}

TabbedDocumentWindow::~TabbedDocumentWindow() = default;

void TabbedDocumentWindow::setCurrentTab (int tabId)
{
    content_->setCurrentTab (tabId);
    if (content_->getCurrentTab() == -1)
        return;

    const int best = content_->getBestHeightForWidth();
    if (best != 0 && ! isFullScreen() && best != content_->getHeight())
        content_->setSize (content_->getWidth(), best);
    // setSize lays out only on a change of size, so a new page in an unchanged window needs this
    // call.
    content_->resized();
}

//==============================================================================
void WindowContentBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                                  const juce::Rectangle<int>& limits, bool isStretchingTop,
                                                  bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    // The base class must see sizes without the border, so that its limits and ratio apply to the
    // content alone.
    bounds = border_.subtractedFrom (bounds);
    juce::ComponentBoundsConstrainer::checkBounds (bounds, border_.subtractedFrom (previousBounds), limits, isStretchingTop,
                                                   isStretchingLeft, isStretchingBottom, isStretchingRight);
    bounds = border_.addedTo (bounds);
}
} // namespace gui
