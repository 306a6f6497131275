#include <testsupport/ModalDriver.h>
#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport
{
namespace
{
/** Visits the visible descendants depth first, in child order, until visit returns false;
    returns false when it stopped early. */
template <typename Visit>
bool forEachVisibleDescendant (juce::Component& parent, Visit&& visit)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (! visit (*child) || ! forEachVisibleDescendant (*child, visit))
            return false;
    }
    return true;
}

template <class T, typename Predicate>
T* findDescendant (juce::Component& parent, Predicate&& predicate)
{
    T* found = nullptr;
    forEachVisibleDescendant (parent, [&] (juce::Component& c)
    {
        if (auto* t = dynamic_cast<T*> (&c); t != nullptr && predicate (*t))
            found = t;
        return found == nullptr;
    });
    return found;
}

/** Lets several generations of posted messages run: each round posts the next one behind
    whatever the previous round posted. */
void settleMessages (int rounds = 6)
{
    auto done = std::make_shared<int> (0);
    auto hop = std::make_shared<std::function<void()>>();
    *hop = [done, hop, rounds]
    {
        if (++*done < rounds)
            juce::MessageManager::callAsync (*hop);
        else
            *hop = nullptr; // breaks the cycle
    };
    juce::MessageManager::callAsync (*hop);
    runMessageLoopUntil ([done, rounds] { return *done >= rounds; });
}

juce::String describeTexts (const juce::StringArray& texts)
{
    return texts.isEmpty() ? juce::String ("(no text)") : "\"" + texts.joinIntoString ("\", \"") + "\"";
}
} // namespace

//==============================================================================
ModalView::ModalView (juce::Component& modal, InputInjector& input)
    : modal_ (&modal), input_ (input)
{
}

juce::String ModalView::getTitle() const
{
    return modal_ != nullptr ? modal_->getName() : juce::String();
}

juce::String ModalView::getMessage() const
{
    // An alert window describes itself to accessibility clients as "<title>. <message>".
    auto* alert = dynamic_cast<juce::AlertWindow*> (modal_.getComponent());
    if (alert == nullptr)
        return {};
    const auto description = alert->getDescription();
    const auto prefix = alert->getName() + ". ";
    return description.startsWith (prefix) ? description.substring (prefix.length()) : description;
}

juce::StringArray ModalView::getTexts() const
{
    juce::StringArray texts;
    if (modal_ == nullptr)
        return texts;
    forEachVisibleDescendant (*modal_, [&] (juce::Component& c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&c))
        {
            // The alert window's invisible copy of its texts, kept for accessibility clients.
            if (! label->findColour (juce::Label::textColourId).isTransparent())
                texts.add (label->getText());
        }
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
            texts.add (editor->getText());
        else if (auto* button = dynamic_cast<juce::Button*> (&c))
            texts.add (button->getButtonText());
        return true;
    });
    texts.removeEmptyStrings();
    return texts;
}

juce::Button* ModalView::findButton (const juce::String& textOrName) const
{
    if (modal_ == nullptr)
        return nullptr;
    if (auto* byText = findDescendant<juce::Button> (*modal_, [&] (juce::Button& b) { return b.getButtonText() == textOrName; }))
        return byText;
    return findDescendant<juce::Button> (*modal_, [&] (juce::Button& b) { return b.getName() == textOrName; });
}

juce::Component* ModalView::findClickable (const juce::String& textOrName) const
{
    if (modal_ == nullptr || textOrName.isEmpty())
        return nullptr;
    if (auto* button = findButton (textOrName))
        return button;
    if (auto* named = findDescendant<juce::Component> (*modal_, [&] (juce::Component& c) { return c.getName() == textOrName; }))
        return named;
    return findDescendant<juce::Label> (*modal_, [&] (juce::Label& l) { return l.getText() == textOrName; });
}

juce::TextEditor* ModalView::findTextEditor (const juce::String& name) const
{
    if (modal_ == nullptr)
        return nullptr;
    return findDescendant<juce::TextEditor> (*modal_, [&] (juce::TextEditor& e) { return e.getName() == name; });
}

std::vector<juce::TextEditor*> ModalView::getTextEditors() const
{
    std::vector<juce::TextEditor*> editors;
    if (modal_ != nullptr)
        forEachVisibleDescendant (*modal_, [&] (juce::Component& c)
        {
            if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
                editors.push_back (editor);
            return true;
        });
    return editors;
}

juce::FileBrowserComponent* ModalView::findFileBrowser() const
{
    if (modal_ == nullptr)
        return nullptr;
    return findDescendant<juce::FileBrowserComponent> (*modal_, [] (juce::FileBrowserComponent&) { return true; });
}

void ModalView::click (const juce::String& textOrName, juce::ModifierKeys modifiers)
{
    auto* target = findClickable (textOrName);
    if (target == nullptr)
        throw std::runtime_error (("nothing to click named \"" + textOrName + "\" in the modal \"" + getTitle()
                                   + "\", which shows " + describeTexts (getTexts())).toStdString());
    if (! target->isEnabled())
        throw std::runtime_error (("\"" + textOrName + "\" is disabled in the modal \"" + getTitle() + "\"").toStdString());
    input_.click (*target, modifiers);
}

void ModalView::type (const juce::String& text)
{
    auto* focused = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    if (focused == nullptr || modal_ == nullptr || ! modal_->isParentOf (focused))
    {
        const auto editors = getTextEditors();
        if (editors.empty())
            throw std::runtime_error (("the modal \"" + getTitle() + "\" has no text editor to type into").toStdString());
        focused = editors.front();
    }
    input_.typeText (*focused, text);
}

void ModalView::typeInto (const juce::String& editorName, const juce::String& text)
{
    auto* editor = findTextEditor (editorName);
    if (editor == nullptr)
        throw std::runtime_error (("the modal \"" + getTitle() + "\" has no text editor named \"" + editorName + "\"").toStdString());
    input_.typeText (*editor, text);
}

void ModalView::typeInto (int editorIndex, const juce::String& text)
{
    const auto editors = getTextEditors();
    if (editorIndex < 0 || editorIndex >= (int) editors.size())
        throw std::runtime_error (("the modal \"" + getTitle() + "\" has no text editor number " + juce::String (editorIndex)).toStdString());
    input_.typeText (*editors[(size_t) editorIndex], text);
}

void ModalView::pressKey (const juce::KeyPress& key)
{
    if (modal_ == nullptr)
        throw std::runtime_error ("the modal went away before a key press");
    // Keys reach the focused component, or the window when its keyboard focus is elsewhere:
    // a key aimed at a component that the modal blocks goes to the modal.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || (focused != modal_.getComponent() && ! modal_->isParentOf (focused)))
        modal_->grabKeyboardFocus();
    input_.keyPress (key);
}

void ModalView::close()
{
    auto* peer = modal_ != nullptr ? modal_->getPeer() : nullptr;
    if (peer == nullptr)
        throw std::runtime_error ("the modal has no window to close");
    peer->handleUserClosingWindow();
}

void ModalView::pickFile (const juce::File& file)
{
    auto* browser = findFileBrowser();
    if (browser == nullptr)
        throw std::runtime_error (("the modal \"" + getTitle() + "\" is not a file chooser").toStdString());
    browser->setRoot (file.getParentDirectory());
    browser->setFileName (file.getFileName());
    // The chooser checks the name once the browser has told it (a posted message), as it
    // enables its action button for a user who has typed a name.
    const auto verb = browser->getActionVerb();
    runMessageLoopUntil ([&]
    {
        auto* button = findButton (verb);
        return button == nullptr || button->isEnabled();
    }, 5000);
    click (verb);
}

void ModalView::cancelFileChooser()
{
    if (findFileBrowser() == nullptr)
        throw std::runtime_error (("the modal \"" + getTitle() + "\" is not a file chooser").toStdString());
    click (TRANS ("Cancel"));
}

//==============================================================================
ModalDriver::Answer& ModalDriver::Answer::add (const juce::String& what, Action action)
{
    actions_.push_back (std::move (action));
    description_ << (description_.isEmpty() ? "" : ", ") << what;
    return *this;
}

ModalDriver::Answer& ModalDriver::Answer::click (const juce::String& textOrName, juce::ModifierKeys modifiers)
{
    return add ("click \"" + textOrName + "\"", [=] (ModalView& v) { v.click (textOrName, modifiers); });
}

ModalDriver::Answer& ModalDriver::Answer::type (const juce::String& text)
{
    return add ("type \"" + text + "\"", [=] (ModalView& v) { v.type (text); });
}

ModalDriver::Answer& ModalDriver::Answer::typeInto (const juce::String& editorName, const juce::String& text)
{
    return add ("type \"" + text + "\" into \"" + editorName + "\"", [=] (ModalView& v) { v.typeInto (editorName, text); });
}

ModalDriver::Answer& ModalDriver::Answer::typeInto (int editorIndex, const juce::String& text)
{
    return add ("type \"" + text + "\" into editor " + juce::String (editorIndex),
                [=] (ModalView& v) { v.typeInto (editorIndex, text); });
}

ModalDriver::Answer& ModalDriver::Answer::pressKey (const juce::KeyPress& key)
{
    return add ("press " + key.getTextDescription(), [=] (ModalView& v) { v.pressKey (key); });
}

ModalDriver::Answer& ModalDriver::Answer::pressEscape()
{
    return add ("press escape", [] (ModalView& v) { v.pressEscape(); });
}

ModalDriver::Answer& ModalDriver::Answer::close()
{
    return add ("close", [] (ModalView& v) { v.close(); });
}

ModalDriver::Answer& ModalDriver::Answer::pickFile (const juce::File& file)
{
    return add ("pick " + file.getFullPathName(), [=] (ModalView& v) { v.pickFile (file); });
}

ModalDriver::Answer& ModalDriver::Answer::cancelFileChooser()
{
    return add ("cancel the file chooser", [] (ModalView& v) { v.cancelFileChooser(); });
}

ModalDriver::Answer& ModalDriver::Answer::then (Action action)
{
    return add ("a test's own step", std::move (action));
}

//==============================================================================
struct ModalDriver::Poller : juce::Timer
{
    explicit Poller (ModalDriver& driver) : owner (driver) {}
    void timerCallback() override { owner.poll(); }
    ModalDriver& owner;
};

ModalDriver::ModalDriver()
    : poller_ (std::make_unique<Poller> (*this))
{
    // Modals that were there before the driver are the test's own business.
    for (int i = 0; auto* modal = juce::Component::getCurrentlyModalComponent (i); ++i)
        ignored_.emplace_back (modal);
    lastTop_ = getTopModal();
    poller_->startTimer (10);
}

ModalDriver::~ModalDriver()
{
    poller_->stopTimer();
    *alive_ = false;
    for (const auto& answer : answers_)
        ADD_FAILURE() << "ModalDriver: no modal came for the scripted answer: " << answer.describe();
}

juce::Component* ModalDriver::getTopModal()
{
    return juce::Component::getCurrentlyModalComponent (0);
}

ModalDriver::Answer& ModalDriver::answer()
{
    answers_.emplace_back();
    return answers_.back();
}

void ModalDriver::ignore (juce::Component& component)
{
    ignored_.emplace_back (&component);
}

bool ModalDriver::contains (const std::vector<juce::Component::SafePointer<juce::Component>>& list, juce::Component* component)
{
    for (const auto& entry : list)
        if (entry.getComponent() == component)
            return true;
    return false;
}

InputInjector& ModalDriver::getInput()
{
    if (input_ == nullptr)
        input_ = std::make_unique<InputInjector>();
    return *input_;
}

void ModalDriver::poll()
{
    // Every modal that came since the last look, oldest first: a modal may come and be covered
    // by the next one (a progress window, then the question of its work) before the driver
    // looks, and each is answered in the order they came, as if the driver had seen them one
    // by one.
    std::vector<juce::Component*> arrivals;
    for (int i = juce::ModalComponentManager::getInstance()->getNumModalComponents(); --i >= 0;)
        if (auto* modal = juce::Component::getCurrentlyModalComponent (i);
            modal != nullptr && ! contains (ignored_, modal) && ! contains (seen_, modal))
            arrivals.push_back (modal);

    for (auto* modal : arrivals)
    {
        // Looked at again once it shows; those above it wait for it, to keep their order.
        if (! modal->isShowing() || modal->getPeer() == nullptr)
            break;
        // An answer still waiting for its message may script what comes next (an answer's
        // then()): this modal is looked at again once it has run.
        if (answersNotStarted_ > 0)
            break;
        seen_.emplace_back (modal);
        handOut (*modal);
    }

    auto* top = getTopModal();
    if (top == lastTop_.getComponent())
        return;

    // A modal answered before that comes back to the top once the modals above it have gone
    // gets the next answer; the one an answer is working on comes back when a modal that the
    // answer opened in a nested loop has gone, which is not a new arrival.
    if (top != nullptr && contains (seen_, top) && std::find (arrivals.begin(), arrivals.end(), top) == arrivals.end()
        && ! contains (ignored_, top) && ! contains (answering_, top))
    {
        if (answersNotStarted_ > 0)
            return; // looked at again once the answer waiting for its message has run
        handOut (*top);
    }
    lastTop_ = top;

    seen_.erase (std::remove_if (seen_.begin(), seen_.end(), [] (const auto& entry) { return entry == nullptr; }), seen_.end());
}

void ModalDriver::handOut (juce::Component& modal)
{
    if (answers_.empty())
    {
        ModalView view (modal, getInput());
        ADD_FAILURE() << "ModalDriver: a modal came that no answer was scripted for: \"" << view.getTitle()
                      << "\" showing " << describeTexts (view.getTexts()) << "; it is dismissed with 0";
        modal.exitModalState (0);
        return;
    }

    auto answer = std::move (answers_.front());
    answers_.pop_front();
    answering_.emplace_back (&modal);
    ++postedAnswers_;
    ++answersNotStarted_;

    // Run from a message of its own rather than from this timer callback: an answer that
    // starts a nested modal loop then leaves the timers running for the modals inside it.
    juce::Component::SafePointer<juce::Component> target (&modal);
    std::weak_ptr<bool> alive (alive_);
    juce::MessageManager::callAsync ([this, alive, target, answer = std::move (answer)]() mutable
    {
        if (alive.expired())
            return;
        --answersNotStarted_;
        run (target, std::move (answer));
    });
}

void ModalDriver::run (juce::Component::SafePointer<juce::Component> modal, Answer answer)
{
    std::weak_ptr<bool> alive (alive_);
    auto finish = [this, alive, modal]
    {
        if (alive.expired())
            return;
        --postedAnswers_;
        answering_.erase (std::remove_if (answering_.begin(), answering_.end(),
                                          [&] (const auto& entry) { return entry == nullptr || entry == modal; }),
                          answering_.end());
    };

    if (modal == nullptr)
    {
        ADD_FAILURE() << "ModalDriver: the modal went away before its answer ran: " << answer.describe();
        finish();
        return;
    }

    ModalView view (*modal, getInput());
    records_.push_back ({ view.getTitle(), view.getMessage(), view.getTexts() });
    const auto title = view.getTitle();

    for (auto& action : answer.actions_)
    {
        if (modal == nullptr)
        {
            ADD_FAILURE() << "ModalDriver: the modal \"" << title << "\" went away before the rest of its answer: "
                          << answer.describe();
            break;
        }
        try
        {
            action (view);
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << "ModalDriver: answering \"" << title << "\" (" << answer.describe() << ") failed: " << e.what();
            // Left open, a modal loop would never end.
            if (modal != nullptr)
                modal->exitModalState (0);
            break;
        }
        if (alive.expired())
            return;
    }
    finish();
}

bool ModalDriver::runUntilAnswered (int maxMilliseconds)
{
    const bool answered = runMessageLoopUntil ([this] { return answers_.empty() && postedAnswers_ == 0; }, maxMilliseconds);
    // What the answers ended reaches its callbacks through a few rounds of posted messages
    // (a button's click message, the modal manager's update, the callback): let them run.
    settleMessages();
    if (! answered)
    {
        if (! answers_.empty())
            ADD_FAILURE() << "ModalDriver: no modal came for the scripted answer: " << answers_.front().describe();
        else
            ADD_FAILURE() << "ModalDriver: an answer did not finish in time";
        answers_.clear();
    }
    return answered;
}

int countShownMenus()
{
    int shown = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            ++shown;
    return shown;
}
} // namespace testsupport
