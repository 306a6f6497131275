#pragma once

#include <JuceHeader.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace common
{
/** One entry of the service registry. */
class Service
{
public:
    virtual ~Service() = default;
};

/** The registry entry of a service published for the interface type T.
    When the entry owns the service it deletes it when it goes away. */
template <class T>
class ServiceInstance final : public Service
{
public:
    /** Holds an instance of the interface or of an implementation of it. An owned instance is
        deleted as the type it was given as, so an interface without a virtual destructor is
        still destroyed completely. */
    template <class Implementation>
    ServiceInstance (Implementation* instance, bool owned)
        : owned_ (owned), instance_ (instance)
    {
        static_assert (std::is_base_of<T, Implementation>::value || std::is_same<T, Implementation>::value,
                       "the service must implement the interface it is registered for");
        if (owned_)
            deleter_ = [instance] { delete instance; };
    }

    ~ServiceInstance() override
    {
        if (owned_ && deleter_)
            deleter_();
    }

    ServiceInstance (const ServiceInstance&) = delete;
    ServiceInstance& operator= (const ServiceInstance&) = delete;

    bool isOwned() const noexcept { return owned_; }
    T* getInstance() const noexcept { return instance_; }

private:
    bool owned_;
    T* instance_;
    std::function<void()> deleter_;
};

/** The process-wide registry of services, looked up by a text key (by convention the
    qualified class name of the interface, e.g. "common::Configuration") and the interface type.

    Keys are trimmed of surrounding white space and otherwise compared exactly. The registry
    is a stack of scopes: registration and removal act on the front scope, look-ups search
    every scope from the front. It takes no lock: services are registered on the message
    thread during start-up and only read afterwards. */
class ServiceLocator
{
public:
    /** The registry, created on first use and kept until the process ends. */
    static ServiceLocator& instance();

    /** Publishes instance as the service for Interface under name, in the front scope.
        An earlier entry under the same key is destroyed first (deleting its service if it
        owned it): the last registration wins. */
    template <class Interface, class Implementation>
    void registerServiceInstance (const juce::String& name, Implementation* instance, bool owned)
    {
        static_assert (std::is_base_of<Interface, Implementation>::value || std::is_same<Interface, Implementation>::value,
                       "the service must implement the interface it is registered for");
        storeInFrontScope (name, std::make_unique<ServiceInstance<Interface>> (instance, owned));
    }

    /** The service registered under name for exactly the interface type Interface, searching
        the scopes from the front; null when there is none. An entry registered for another
        interface type counts as absent. */
    template <class Interface>
    Interface* getServiceInstance (const juce::String& name) const
    {
        const auto key = normaliseKey (name);
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope)
        {
            const auto found = scope->find (key);
            if (found == scope->end())
                continue;
            if (auto* entry = dynamic_cast<ServiceInstance<Interface>*> (found->second.get()))
                return entry->getInstance();
        }
        return nullptr;
    }

    /** Destroys the front scope's entry under name (deleting an owned service); an unknown
        key changes nothing. */
    void unregisterService (const juce::String& name);

    /** Pushes a new, empty front scope: registrations made from now on shadow the older
        ones until the scope is dropped. */
    void pushScope();

    /** Destroys the front scope and its entries. The last scope is never dropped. */
    void popScope();

    /** Number of scopes; 1 unless scopes were pushed. */
    size_t getNumScopes() const noexcept { return scopes_.size(); }

    ServiceLocator (const ServiceLocator&) = delete;
    ServiceLocator& operator= (const ServiceLocator&) = delete;

private:
    using Scope = std::map<juce::String, std::unique_ptr<Service>>;

    ServiceLocator();
    ~ServiceLocator() = default; // never called: the registry lives until the process ends

    static juce::String normaliseKey (const juce::String& name);
    void storeInFrontScope (const juce::String& name, std::unique_ptr<Service> entry);

    static ServiceLocator* instance_;
    std::vector<Scope> scopes_; // front scope last, so pushing never moves older scopes' entries
};
} // namespace common
