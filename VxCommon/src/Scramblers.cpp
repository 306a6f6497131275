#include <VxCommon/Scramblers.h>

namespace common
{
const juce::String StringCipherer::cipheredPrefix_ { "[[[VXC<<" };
const juce::String StringCipherer::cipheredPostfix_ { ">>CXV]]" };

//==============================================================================
XorCiphering::XorCiphering (Key key, std::uint8_t offsetMode)
    : key_ (std::move (key)), offsetMode_ (offsetMode)
{
}

XorCiphering::Key XorCiphering::getDefaultKey()
{
    Key key (defaultKeySeed_.size());

    for (size_t i = 0; i < key.size(); ++i)
        key[i] = (std::uint8_t) (defaultKeySign_[i] ^ defaultKeySeed_[i]);

    return key;
}

juce::MemoryBlock XorCiphering::cipher (const juce::MemoryBlock& data) const
{
    return transform (data);
}

juce::MemoryBlock XorCiphering::decipher (const juce::MemoryBlock& data) const
{
    return transform (data);
}

juce::MemoryBlock XorCiphering::transform (const juce::MemoryBlock& data) const
{
    const auto size = data.getSize();
    juce::MemoryBlock result (data);

    // The program never builds an empty key; leaving the data as it is beats dividing by zero.
    if (key_.empty() || size == 0)
        return result;

    const auto keySize = key_.size();
    const size_t start = offsetMode_ == fromKeyStart ? 0 : size % keySize;
    auto* bytes = static_cast<std::uint8_t*> (result.getData());

    for (size_t i = 0; i < size; ++i)
        bytes[i] = (std::uint8_t) (bytes[i] ^ key_[(start + i) % keySize]);

    return result;
}

//==============================================================================
namespace
{
    // Drops the most significant zero bytes of a little-endian number; zero becomes empty.
    juce::MemoryBlock shortestForm (std::vector<std::uint8_t> number)
    {
        while (! number.empty() && number.back() == 0)
            number.pop_back();

        return number.empty() ? juce::MemoryBlock() : juce::MemoryBlock (number.data(), number.size());
    }

    const std::uint8_t* bytesOf (const juce::MemoryBlock& block)
    {
        return static_cast<const std::uint8_t*> (block.getData());
    }
} // namespace

juce::MemoryBlock BitShiftingCiphering::cipher (const juce::MemoryBlock& data) const
{
    std::vector<std::uint8_t> buffer;
    buffer.reserve (data.getSize() + 1);

    if (mode_ == shiftWithLeadByte)
        buffer.push_back (leadByte_);

    buffer.insert (buffer.end(), bytesOf (data), bytesOf (data) + data.getSize());

    // Shifting zero right changes nothing, so there is no need to test for it.
    for (size_t i = 0; i < buffer.size(); ++i)
    {
        const std::uint8_t carry = i + 1 < buffer.size() ? (std::uint8_t) (buffer[i + 1] << 7) : 0;
        buffer[i] = (std::uint8_t) ((buffer[i] >> 1) | carry);
    }

    return shortestForm (std::move (buffer));
}

juce::MemoryBlock BitShiftingCiphering::decipher (const juce::MemoryBlock& data) const
{
    if (mode_ != plainShift && mode_ != shiftWithLeadByte)
        return {};

    const auto size = data.getSize();
    const auto* in = bytesOf (data);
    std::vector<std::uint8_t> number (size + 1, 0);

    for (size_t i = 0; i <= size; ++i)
    {
        const std::uint8_t low = i > 0 ? (std::uint8_t) (in[i - 1] >> 7) : 0;
        const std::uint8_t high = i < size ? (std::uint8_t) (in[i] << 1) : 0;
        number[i] = (std::uint8_t) (high | low);
    }

    auto result = shortestForm (std::move (number));

    if (mode_ == shiftWithLeadByte && result.getSize() > 0)
        result.removeSection (0, 1);

    return result;
}
} // namespace common
