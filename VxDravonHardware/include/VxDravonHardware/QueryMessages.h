#pragma once

#include <VxDravonHardware/IncomingMessages.h>
#include <VxDravonHardware/Protocol.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace dravon
{
namespace protocol
{
/** The unit's firmware as one number: major × 10000 + minor × 100 + release. */
int firmwareNumber (const Dravon& dravon);

/** Holds when the unit's type is T. */
template <Dravon::Type T>
struct DravonTypeEqual
{
    bool operator() (const Dravon& dravon) const { return dravon.getHardwareDescription().type == T; }
};

/** Holds when the unit's firmware is below Major.Minor.0. */
template <int Major, int Minor>
struct FirmwareVersionLowerThan
{
    bool operator() (const Dravon& dravon) const { return firmwareNumber (dravon) < Major * 10000 + Minor * 100; }
};

/** Chooses strategy A when the predicate holds for the unit, else B; every strategy is built
    from the same constructor arguments (the result holder first). */
template <class Predicate, class A, class B, class... Args>
class PredicateBasedOutgoingMessage : public OutgoingMessageStrategySelector
{
public:
    explicit PredicateBasedOutgoingMessage (Args... args) : args_ (args...) {}

protected:
    std::unique_ptr<OutgoingMessage> createStrategy (Dravon& dravon) override
    {
        return std::apply ([&] (auto&... a) -> std::unique_ptr<OutgoingMessage>
                           {
                               if (Predicate() (dravon))
                                   return std::make_unique<A> (a...);
                               return std::make_unique<B> (a...);
                           },
                           args_);
    }

private:
    std::tuple<Args...> args_;
};

namespace preset
{
struct PresetQueryStrategy
{
    struct Result
    {
        int presetMode = 0;
        juce::String name;
        juce::String speakerNames[2];
        std::vector<std::map<symbolic::ParameterIndex, int>> values;
    };
};

/** One preset of a unit other than an Orvel: [4, 107, preset], then its name, its speaker
    names and its full-preset reports. */
class UnifiedPresetQueryStrategy : public OutgoingMessage
{
public:
    UnifiedPresetQueryStrategy (ResultAccessor<PresetQueryStrategy::Result>& result, int presetIndex);

    int process (Dravon& dravon, int timeoutMs) override;

private:
    ResultAccessor<PresetQueryStrategy::Result>& result_;
    int state_ = 1;
    int presetIndex_;
    int presetMode_ = 0;
    juce::String name_;
    juce::String speakerNames_[2];
    std::vector<std::map<symbolic::ParameterIndex, int>> values_ { 1 };
    IncomingMessageIdentifier nameReply_ = IncomingMessageIdentifier::forMode (mode::presetName);
    IncomingMessageIdentifier speakerReply_ = IncomingMessageIdentifier::forRange (mode::command, 15, 15);
    IncomingMessageIdentifier presetReply_ = IncomingMessageIdentifier::forMode (mode::fullPreset);
    int speakerNameCount_ = 0;
};

/** One preset of an Orvel: two speaker names, then two chunks per instance. */
class OrvelPresetQueryStrategy : public OutgoingMessage
{
public:
    OrvelPresetQueryStrategy (ResultAccessor<PresetQueryStrategy::Result>& result, int presetIndex);

    int process (Dravon& dravon, int timeoutMs) override;

private:
    ResultAccessor<PresetQueryStrategy::Result>& result_;
    int state_ = 1;
    int presetIndex_;
    juce::String speakerNames_[2];
    std::vector<std::map<symbolic::ParameterIndex, int>> values_ { 2 };
    IncomingMessageIdentifier speakerReply_ = IncomingMessageIdentifier::forRange (mode::command, 15, 15);
    IncomingMessageIdentifier presetReply_ = IncomingMessageIdentifier::forMode (mode::fullPreset);
    int speakerNameCount_ = 0;
};

} // namespace preset

/** A message owning a result and a strategy selector that fills it. */
template <class R, class Selector, class... Args>
class DelegatedOutgoingMessage : public OutgoingMessage
{
public:
    using Result = R;

    explicit DelegatedOutgoingMessage (Args... args) : selector_ (result_, args...) {}

    int process (Dravon& dravon, int timeoutMs) override
    {
        status_ = selector_.process (dravon, timeoutMs);
        if (status_ == Failed)
            fail (selector_.getErrorMessage());
        return status_;
    }
    void processingEnded (Dravon& dravon) override { selector_.processingEnded (dravon); }

    const Result* getResult() const noexcept { return result_.get(); }

private:
    ResultAccessor<Result> result_;
    Selector selector_;
};

/** A preset of any unit: the Orvel strategy on type 6, the unified one elsewhere. */
class PresetQuery
    : public DelegatedOutgoingMessage<preset::PresetQueryStrategy::Result,
                                      PredicateBasedOutgoingMessage<DravonTypeEqual<6>, preset::OrvelPresetQueryStrategy, preset::UnifiedPresetQueryStrategy,
                                                                    Message::ResultAccessor<preset::PresetQueryStrategy::Result>&, int>,
                                      int>
{
public:
    using DelegatedOutgoingMessage::DelegatedOutgoingMessage;
};

namespace parameter
{
struct ParametersQueryStrategy
{
    /** One map per instance. */
    using Result = std::vector<std::map<symbolic::ParameterIndex, int>>;
};
using ParametersResult = Message::ResultAccessor<ParametersQueryStrategy::Result>;

/** [4, 10], one parameter report [1, index, value] per parameter. */
class LegacyParametersQueryStrategy : public QueryCommand<10, mode::parameter>
{
public:
    explicit LegacyParametersQueryStrategy (ParametersResult& result) : result_ (result) {}
    int processResponse (Dravon& dravon, const Report& reply) override;

private:
    std::map<symbolic::ParameterIndex, int> values_;
    ParametersResult& result_;
};

/** [4, 10], reports [2, any, instance, chunk, 60 values] until instance 1 is complete. */
class OrvelParametersQueryStrategy : public QueryCommand<10, mode::fullPreset>
{
public:
    explicit OrvelParametersQueryStrategy (ParametersResult& result) : result_ (result) {}
    int processResponse (Dravon& dravon, const Report& reply) override;

private:
    std::vector<std::map<symbolic::ParameterIndex, int>> values_;
    ParametersResult& result_;
};

/** The star preset read with the unified preset query. */
class UnifiedParametersQueryStrategy : public OutgoingMessage
{
public:
    explicit UnifiedParametersQueryStrategy (ParametersResult& result) : result_ (result) {}
    int process (Dravon& dravon, int timeoutMs) override;

private:
    ResultAccessor<preset::PresetQueryStrategy::Result> presetResult_;
    std::unique_ptr<preset::UnifiedPresetQueryStrategy> presetQuery_;
    ParametersResult& result_;
};

using SetupResult = Message::ResultAccessor<std::map<symbolic::SetupIndex, int>>;

/** [4, 11], one setup report [12, index, value] per item. */
class LegacySetupParametersQuery : public QueryCommand<11, mode::setup>
{
public:
    explicit LegacySetupParametersQuery (SetupResult& result) : result_ (result) {}
    int processResponse (Dravon& dravon, const Report& reply) override;

private:
    std::map<symbolic::SetupIndex, int> values_;
    SetupResult& result_;
};

/** [4, 58], one report [13, value of index 0, value of index 1, ...]. */
class UnifiedSetupParametersQuery : public QueryCommand<58, mode::unifiedSetup>
{
public:
    explicit UnifiedSetupParametersQuery (SetupResult& result) : result_ (result) {}
    int processResponse (Dravon& dravon, const Report& reply) override;

private:
    SetupResult& result_;
};

namespace orvel
{
/** [4, 11] answered by parameter reports up to setup index 14, then the current preset
    ([4, 26]) and the compare state ([4, 22]). */
class OrvelSetupParametersQuery : public OutgoingMessage
{
public:
    static constexpr int waitMs = 500;

    explicit OrvelSetupParametersQuery (SetupResult& result) : result_ (result) {}
    int process (Dravon& dravon, int timeoutMs) override;

private:
    std::map<symbolic::SetupIndex, int> values_;
    SetupResult& result_;
    int state_ = 0;
    std::vector<IncomingMessageIdentifier> expected_ { IncomingMessageIdentifier::forMode (mode::status),
                                                      IncomingMessageIdentifier::forRange (mode::command, 122, 122),
                                                      IncomingMessageIdentifier::forRange (mode::command, 116, 116),
                                                      IncomingMessageIdentifier::forMode (mode::parameter) };
};
} // namespace orvel

/** One setup item on an Orvel: a parameter frame past the instances' parameters. */
class OrvelSetSetupCommand : public ModeOutgoingMessage<mode::parameter>
{
public:
    OrvelSetSetupCommand (symbolic::SetupIndex setup, int value) : setup_ (setup), value_ ((juce::uint8) value) {}
    int process (Dravon& dravon, int timeoutMs) override;
    void getCommandExtraData (const Dravon& dravon, std::vector<juce::uint8>& frame) override;

private:
    symbolic::SetupIndex setup_;
    juce::uint8 value_;
};

/** One setup item elsewhere: [12, device index, value]. */
class UnifiedSetSetupCommand : public ModeOutgoingMessage<mode::setup>
{
public:
    UnifiedSetSetupCommand (symbolic::SetupIndex setup, int value) : setup_ (setup), value_ ((juce::uint8) value) {}
    int process (Dravon& dravon, int timeoutMs) override;
    void getCommandExtraData (const Dravon& dravon, std::vector<juce::uint8>& frame) override;

private:
    symbolic::SetupIndex setup_;
    juce::uint8 value_;
};
} // namespace parameter

/** All parameter values: Orvel on type 6, legacy up to firmware 4.22.99, unified after. */
class ParametersQuery
    : public DelegatedOutgoingMessage<
          parameter::ParametersQueryStrategy::Result,
          PredicateBasedOutgoingMessage<DravonTypeEqual<6>, parameter::OrvelParametersQueryStrategy,
                                        PredicateBasedOutgoingMessage<FirmwareVersionLowerThan<4, 23>, parameter::LegacyParametersQueryStrategy,
                                                                      parameter::UnifiedParametersQueryStrategy, parameter::ParametersResult&>,
                                        parameter::ParametersResult&>>
{
};

/** All setup values, chosen as the parameter query chooses. */
class SetupParametersQuery
    : public DelegatedOutgoingMessage<
          std::map<symbolic::SetupIndex, int>,
          PredicateBasedOutgoingMessage<DravonTypeEqual<6>, parameter::orvel::OrvelSetupParametersQuery,
                                        PredicateBasedOutgoingMessage<FirmwareVersionLowerThan<4, 23>, parameter::LegacySetupParametersQuery,
                                                                      parameter::UnifiedSetupParametersQuery, parameter::SetupResult&>,
                                        parameter::SetupResult&>>
{
};

/** Writes one setup item in the unit family's form. */
class SetSetupCommand
    : public PredicateBasedOutgoingMessage<DravonTypeEqual<6>, parameter::OrvelSetSetupCommand, parameter::UnifiedSetSetupCommand,
                                           symbolic::SetupIndex, int>
{
public:
    using PredicateBasedOutgoingMessage::PredicateBasedOutgoingMessage;
};

/** [4, 56]: the unit listens to its input and sets the noise gate's threshold itself. */
class NoiseGateLearnCommand : public Command<56>
{
public:
    struct Result
    {
    };
};

namespace orvel
{
/** [4, 101, preset]. */
class SelectPresetCommand : public Command<101>
{
public:
    struct Result
    {
    };
    explicit SelectPresetCommand (int presetIndex) : presetIndex_ ((juce::uint8) presetIndex) {}
    void getCommandExtraData (std::vector<juce::uint8>& frame) override { frame.push_back (presetIndex_); }

private:
    juce::uint8 presetIndex_;
};

/** [4, 116, 1 or 0]. */
class SetCompareCommand : public Command<116>
{
public:
    struct Result
    {
    };
    explicit SetCompareCommand (int value) : compare_ (value > 0 ? 1 : 0) {}
    void getCommandExtraData (std::vector<juce::uint8>& frame) override { frame.push_back (compare_); }

private:
    juce::uint8 compare_;
};
} // namespace orvel
} // namespace protocol
} // namespace dravon
