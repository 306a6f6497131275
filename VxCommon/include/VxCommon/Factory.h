#pragma once

#include <map>
#include <memory>
#include <type_traits>
#include <utility>

namespace common
{
namespace factory
{
/** Creates new objects of one concrete class, handed over as Pointer. */
template <class Base, class Pointer>
class IBuilder
{
public:
    virtual ~IBuilder() = default;
    virtual Pointer createInstance() const = 0;
};

template <class Base>
using UniqueBuilder = IBuilder<Base, std::unique_ptr<Base>>;

template <class Base>
using SharedBuilder = IBuilder<Base, std::shared_ptr<Base>>;

/** The caller owns what createInstance returns. */
template <class Base>
using RawBuilder = IBuilder<Base, Base*>;

/** How each factory kind hands its products over. */
template <class Base>
struct UniqueProducts
{
    using Pointer = std::unique_ptr<Base>;
    template <class T> static Pointer make() { return std::make_unique<T>(); }
};

template <class Base>
struct SharedProducts
{
    using Pointer = std::shared_ptr<Base>;
    // One allocation for the object and its control block.
    template <class T> static Pointer make() { return std::make_shared<T>(); }
};

template <class Base>
struct RawProducts
{
    using Pointer = Base*;
    template <class T> static Pointer make() { return new T(); }
};

/** A map from key to builder, shared by the three factory kinds. The first builder
    registered under a key stays; later ones are destroyed at once. No lock: a factory is
    filled before concurrent use and only read afterwards, so create() may run on any thread. */
template <class Factory, class Key, class Base, class Products>
class KeyedFactory
{
public:
    using Pointer = typename Products::Pointer;
    using Builder = IBuilder<Base, Pointer>;

    /** The builder of one concrete class T: a new default-constructed T per call. */
    template <class T>
    class BuilderClass final : public Builder
    {
    public:
        static_assert (std::is_base_of<Base, T>::value, "the class must derive from the factory's product");
        Pointer createInstance() const override { return Products::template make<T>(); }
    };

    /** Adds the builder under the key; returns false, and destroys the builder, when the
        key already has one. */
    bool registerBuilder (const Key& key, std::unique_ptr<Builder> builder)
    {
        if (builder == nullptr)
            return false;
        return builders_.emplace (key, std::move (builder)).second;
    }

    /** Adds the builder of T under the key; the first registration of a key wins. */
    template <class T>
    bool registerBuilderClass (const Key& key)
    {
        return registerBuilder (key, std::make_unique<BuilderClass<T>>());
    }

    /** Removes the key's builder, so that a later registration of the key wins; returns false
        when the key had none. A process-wide factory outlives whoever extended it for a while. */
    bool unregisterBuilder (const Key& key) { return builders_.erase (key) > 0; }

    bool isRegistered (const Key& key) const { return builders_.find (key) != builders_.end(); }

    /** The builder of the key, or null. */
    const Builder* getBuilder (const Key& key) const
    {
        const auto found = builders_.find (key);
        return found == builders_.end() ? nullptr : found->second.get();
    }

    /** A new object from the key's builder; an empty pointer when the key has none. */
    Pointer create (const Key& key) const
    {
        if (const auto* builder = getBuilder (key))
            return builder->createInstance();
        return Pointer {};
    }

    size_t size() const noexcept { return builders_.size(); }

    /** Calls function (key) for every key, in key order. */
    template <class Function>
    void forEachKey (Function&& function) const
    {
        for (const auto& entry : builders_)
            function (entry.first);
    }

    /** The process-wide factory of this kind, created empty on first use, never destroyed. */
    static Factory& instance()
    {
        static Factory* const instance_ = new Factory();
        return *instance_;
    }

private:
    std::map<Key, std::unique_ptr<Builder>> builders_;
};
} // namespace factory

/* The three factory kinds. Tag tells apart process-wide factories that share key and
   product types (their instance()); a named factory class may pass itself. */

/** Products handed over as unique pointers. */
template <class Key, class Base, class Tag = void>
class FactoryOfUnique : public factory::KeyedFactory<FactoryOfUnique<Key, Base, Tag>, Key, Base, factory::UniqueProducts<Base>>
{
};

/** Products handed over as shared pointers. */
template <class Key, class Base, class Tag = void>
class FactoryOfShared : public factory::KeyedFactory<FactoryOfShared<Key, Base, Tag>, Key, Base, factory::SharedProducts<Base>>
{
};

/** Products handed over as plain pointers the caller owns. */
template <class Key, class Base, class Tag = void>
class FactoryOfRaw : public factory::KeyedFactory<FactoryOfRaw<Key, Base, Tag>, Key, Base, factory::RawProducts<Base>>
{
};
} // namespace common
