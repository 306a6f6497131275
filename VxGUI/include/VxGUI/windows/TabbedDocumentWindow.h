#pragma once

#include <VxCommon/Subject.h>

#include <JuceHeader.h>

#include <map>
#include <memory>

namespace gui
{
class TabbedDocumentWindow;

/** Published by a tabbed document window each time its shown page changes. */
struct TabChangedEvent
{
    TabbedDocumentWindow* window;
};

/** The pages of a tabbed document window, one shown at a time. A page may keep its aspect
    ratio; it is then fitted and centred in the content, whose best height follows the ratio. */
class TabbedDocumentWindowContent : public juce::Component
{
public:
    explicit TabbedDocumentWindowContent (TabbedDocumentWindow* owner);
    ~TabbedDocumentWindowContent() override;

    /** Creates a page of type T under the id (each id once). The first page is shown, later
        ones start hidden. With keepAspectRatio the page's current width over height is kept.
        An id in use keeps its page, which is returned when it is a T (else null); no page is
        made then. */
    template <class T, class... Args>
    T* addTab (int tabId, bool keepAspectRatio, Args&&... args)
    {
        if (auto* existing = getTab (tabId))
        {
            logTabInUse (tabId);
            return dynamic_cast<T*> (existing);
        }
        auto page = std::make_unique<T> (std::forward<Args> (args)...);
        auto* result = page.get();
        adoptTab (tabId, keepAspectRatio, std::move (page));
        return result;
    }

    /** An unknown id shows the tab with the smallest id; the current one changes nothing. */
    void setCurrentTab (int tabId);
    int getCurrentTab() const noexcept { return currentTab_; }
    juce::Component* getTab (int tabId) const;
    double getAspectRatio (int tabId) const;

    /** 0 without a current tab or when its ratio is below 0.1; else width / ratio, rounded. */
    int getBestHeightForWidth() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void adoptTab (int tabId, bool keepAspectRatio, std::unique_ptr<juce::Component> page);
    static void logTabInUse (int tabId);

    TabbedDocumentWindow* owner_;
    int currentTab_ = -1;
    std::map<int, std::unique_ptr<juce::Component>> tabs_;
    std::map<int, double> aspectRatios_;
};

/** A document window whose content is a set of full-size pages switched by id, with no tab
    bar of its own. */
class TabbedDocumentWindow : public juce::DocumentWindow, public common::Subject<TabChangedEvent>
{
public:
    explicit TabbedDocumentWindow (juce::StringRef name);
    ~TabbedDocumentWindow() override;

    /** Switches the page; a page keeping its ratio then sets the content's height (unless the
        window is full screen), and the content is laid out again. */
    void setCurrentTab (int tabId);

    TabbedDocumentWindowContent& getTabbedContent() const noexcept { return *content_; }

private:
    TabbedDocumentWindowContent* content_;
};

/** A size constrainer for windows whose limits and aspect ratio apply to the content area:
    the frame's border is taken away before the checks and added back after them. */
class WindowContentBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit WindowContentBoundsConstrainer (juce::BorderSize<int> border = {}) : border_ (border) {}
    ~WindowContentBoundsConstrainer() override = default;

    void setBorder (juce::BorderSize<int> border) noexcept { border_ = border; }
    juce::BorderSize<int> getBorder() const noexcept { return border_; }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    juce::BorderSize<int> border_;
};
} // namespace gui
