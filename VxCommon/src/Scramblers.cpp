/*
 * Scrambles blocks of bytes and restores them in three ways: XOR with a repeating key, a shift of
 * the whole block by one bit, and XOR with a key derived from the machine. The machine-bound way
 * puts a fixed header in front and hands the rest to the first way, so both go through one
 * transform. Its key is the MD5 of a text made from the home folder's inode or, when that cannot
 * be read, from a network card's address.
 */
#include <VxCommon/Scramblers.h>

#include <VxCommon/Converter.h>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>

namespace common
{
const juce::String StringCipherer::cipheredPrefix_ { "[[[VXC<<" };
const juce::String StringCipherer::cipheredPostfix_ { ">>CXV]]" };

//==============================================================================
XorCiphering::XorCiphering (Key key, std::uint8_t offsetMode)
    : key_ (std::move (key)), offsetMode_ (offsetMode)
{
}

// Each key byte is the XOR of the two tables at the same index. The seed sets the length, so the
// sign table must be at least as long.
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

// XOR undoes itself, which is why cipher and decipher both end here. The length does not change
// either, so a start taken from the length is the same in both directions.
juce::MemoryBlock XorCiphering::transform (const juce::MemoryBlock& data) const
{
    const auto size = data.getSize();
    juce::MemoryBlock result (data);

    // The program never builds an empty key; leaving the data as it is beats dividing by zero.
    if (key_.empty() || size == 0)
        return result;

    const auto keySize = key_.size();
    // With a 16-byte key and 20 bytes of data the start is 20 % 16 = 4: byte 0 meets key_[4] and
    // byte 12 wraps round to key_[0].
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

// Takes the block as one little-endian number and shifts it right by a bit. In lead byte mode the
// extra byte is the lowest one, so the bit that falls out is its own and not one of the data.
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
        // The next byte must still be unshifted when its lowest bit is borrowed, so the loop has
        // to run upwards. {0x02, 0x01} gives 0x01 | 0x80 = 0x81 and then 0x00, which is trimmed to
        // {0x81}.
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
    // One byte more than the input, for the bit pushed out of the last one: {0x81} becomes {0x02,
    // 0x01}. If that bit is zero, shortestForm drops the spare byte again.
    std::vector<std::uint8_t> number (size + 1, 0);

    for (size_t i = 0; i <= size; ++i)
    {
        const std::uint8_t low = i > 0 ? (std::uint8_t) (in[i - 1] >> 7) : 0;
        const std::uint8_t high = i < size ? (std::uint8_t) (in[i] << 1) : 0;
        number[i] = (std::uint8_t) (high | low);
    }

    auto result = shortestForm (std::move (number));

    // The lead byte comes back without its lowest bit, which does not matter because it is thrown
    // away unread.
    if (mode_ == shiftWithLeadByte && result.getSize() > 0)
        result.removeSection (0, 1);

    return result;
}
//==============================================================================
LocalCipherer::LocalCipherer()
    : LocalCipherer (deriveKeyText (readHomeFolderInode(), readEthernetAddresses()))
{
}

LocalCipherer::LocalCipherer (const juce::String& keyText)
    : key_ (keyFromText (keyText))
{
}

juce::MemoryBlock LocalCipherer::cipher (const juce::MemoryBlock& data) const
{
    juce::MemoryBlock result (header_, sizeof (header_));
    result.append (XorCiphering (key_, XorCiphering::fromDataLength).cipher (data).getData(), data.getSize());
    return result;
}

juce::MemoryBlock LocalCipherer::decipher (const juce::MemoryBlock& block) const
{
    if (block.getSize() < sizeof (header_))
        return {};

    // The header must come off before the XOR: the start in the key depends on the length of the
    // scrambled data alone, as it did in cipher.
    const juce::MemoryBlock scrambled (static_cast<const char*> (block.getData()) + sizeof (header_),
                                       block.getSize() - sizeof (header_));
    return XorCiphering (key_, XorCiphering::fromDataLength).decipher (scrambled);
}

// A non-zero inode wins, as plain hex (255 gives "ff"); otherwise the first non-zero address is
// used, so the order of the list matters. With neither, the text is empty. Another format here
// would give another key, and data ciphered earlier could not be read back.
juce::String LocalCipherer::deriveKeyText (juce::uint64 homeFolderInode, const std::vector<EthernetAddress>& addresses)
{
    if (homeFolderInode != 0)
        return juce::String::toHexString ((juce::int64) homeFolderInode);

    const EthernetAddress zero {};

    for (const auto& address : addresses)
    {
        if (address == zero)
            continue;

        juce::StringArray parts;

        for (auto byte : address)
            parts.add (juce::String::toHexString ((int) byte).paddedLeft ('0', 2));

        return parts.joinIntoString ("-");
    }

    return {};
}

XorCiphering::Key LocalCipherer::keyFromText (const juce::String& keyText)
{
    juce::MemoryBlock bytes;
    vx::Converter::stringToBytes (keyText, bytes);

    // The digest block must stay in a local variable, since raw points into it until the key has
    // been copied.
    const auto digest = juce::MD5 (bytes.getData(), bytes.getSize()).getRawChecksumData();
    const auto* raw = static_cast<const std::uint8_t*> (digest.getData());
    return XorCiphering::Key (raw, raw + digest.getSize());
}

// Zero stands for failure, and deriveKeyText takes it as the sign to fall back on the network
// addresses.
juce::uint64 LocalCipherer::readHomeFolderInode()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    struct stat info {};

    if (home.getFullPathName().isEmpty() || ::stat (home.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

    return (juce::uint64) info.st_ino;
}

std::vector<LocalCipherer::EthernetAddress> LocalCipherer::readEthernetAddresses()
{
    std::vector<EthernetAddress> addresses;
    ifaddrs* interfaces = nullptr;

    if (::getifaddrs (&interfaces) != 0)
        return addresses;

    for (auto* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface may have no address at all, hence the null test; the AF_PACKET entries are
        // the ones that carry the hardware address.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;

        const auto* link = reinterpret_cast<const sockaddr_ll*> (entry->ifa_addr);

        // Leaves out the loopback and other non-Ethernet links, and makes sure that the six bytes
        // copied below are there.
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != 6)
            continue;

        EthernetAddress address;
        std::copy (link->sll_addr, link->sll_addr + 6, address.begin());

        if (address != EthernetAddress {} && std::find (addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back (address);
    }

    ::freeifaddrs (interfaces);
    return addresses;
}
} // namespace common
