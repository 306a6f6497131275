/*
 * Checks the byte scramblers with fixed vectors, seeded random round trips and edge lengths. The
 * XOR tests settle how a repeating key is laid over the data and where it starts. The shift tests
 * treat a block as one little-endian number and record which bytes and bits that form cannot keep.
 * The LocalCipherer tests build on the XOR scrambler: a key text is hashed into sixteen bytes, and
 * the output is a two-byte header followed by XORed data.
 */
#include <VxCommon/Scramblers.h>

#include <gtest/gtest.h>

using common::BitShiftingCiphering;
using common::XorCiphering;

namespace
{
// Takes ints so that values such as 0x80, and key bytes read at run time, can be listed without a
// narrowing error; the cast keeps the low eight bits.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto v : values)
    {
        const auto b = (char) v;
        block.append (&b, 1);
    }

    return block;
}

juce::MemoryBlock randomBlock (juce::Random& random, int size)
{
    juce::MemoryBlock block ((size_t) size);

    for (int i = 0; i < size; ++i)
        block[i] = (char) random.nextInt (256);

    return block;
}
} // namespace

TEST (XorCiphering, DefaultKeyIsFourBytesAssembledFromItsTwoHalves)
{
    const auto key = XorCiphering::getDefaultKey();
    ASSERT_EQ (key.size(), 4u);

    for (size_t i = 0; i < key.size(); ++i)
        EXPECT_EQ (key[i], XorCiphering::defaultKeySign_[i] ^ XorCiphering::defaultKeySeed_[i]);

    EXPECT_EQ (XorCiphering().getKey(), key);
}

TEST (XorCiphering, StartRuleDecidesWhichKeyByteComesFirst)
{
    // Small distinct key bytes over zero data make the output the key itself (0 xor k = k), so
    // each expected block shows which key byte was used where.
    const XorCiphering::Key key { 1, 2, 3, 4 };

    struct Case { std::uint8_t offsetMode; int length; juce::MemoryBlock expected; };
    // Under the length rule the first key index is length mod 4. Length 6 gives 2, so the output
    // starts at key[2] = 3 and wraps after 4; length 4 gives 0 and looks like a start at the key's
    // front.
    const Case cases[] {
        { XorCiphering::fromKeyStart, 5, bytes ({ 1, 2, 3, 4, 1 }) },
        { XorCiphering::fromDataLength, 5, bytes ({ 2, 3, 4, 1, 2 }) }, // 5 mod 4 = 1
        { XorCiphering::fromDataLength, 6, bytes ({ 3, 4, 1, 2, 3, 4 }) },
        { XorCiphering::fromDataLength, 4, bytes ({ 1, 2, 3, 4 }) },
        { 7, 3, bytes ({ 4, 1, 2 }) }, // any rule other than 1 starts at length mod key length
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock zeros ((size_t) c.length, true);
        EXPECT_EQ (XorCiphering (key, c.offsetMode).cipher (zeros), c.expected)
            << "mode " << (int) c.offsetMode << " length " << c.length;
    }
}

TEST (XorCiphering, CipherAndDecipherUndoEachOtherAtEveryLength)
{
    juce::Random random (42);

    for (auto mode : { XorCiphering::fromKeyStart, XorCiphering::fromDataLength })
    {
        for (int length : { 0, 1, 3, 4, 5, 17, 1000 })
        {
            const XorCiphering xorCiphering (XorCiphering::getDefaultKey(), mode);
            const auto data = randomBlock (random, length);
            const auto scrambled = xorCiphering.cipher (data);

            EXPECT_EQ (scrambled.getSize(), data.getSize());
            EXPECT_EQ (xorCiphering.decipher (scrambled), data);
            // XOR with the same key bytes undoes itself, so ciphering twice also restores the
            // data. This relies on the length staying the same, because the length rule picks the
            // first key byte from it.
            EXPECT_EQ (xorCiphering.cipher (scrambled), data);

            if (length > 0)
            {
                // An empty block has nothing to change. At length 1 a single key byte decides,
                // key[0] or by the length rule key[1], so both must be non-zero for this to hold.
                EXPECT_NE (scrambled, data);
            }
        }
    }
}

TEST (BitShiftingCiphering, KnownValues)
{
    struct Case { BitShiftingCiphering::Mode mode; juce::MemoryBlock plain; juce::MemoryBlock scrambled; };
    // The first byte of a block is the number's least significant. In plain mode { 0x02, 0x04 } is
    // 0x0402, which shifts right to 0x0201 and is written low byte first as { 0x01, 0x02 }.
    // Deciphering shifts left: 0x80 becomes 0x0100, that is { 0x00, 0x01 }.
    const Case cases[] {
        // Lead byte 0, then 0x01: the number 0x0100 shifted right is 0x80.
        { BitShiftingCiphering::shiftWithLeadByte, bytes ({ 0x01 }), bytes ({ 0x80 }) },
        // 0x00 0x03 0x80 -> 0x800300 >> 1 = 0x400180
        { BitShiftingCiphering::shiftWithLeadByte, bytes ({ 0x03, 0x80 }), bytes ({ 0x80, 0x01, 0x40 }) },
        { BitShiftingCiphering::plainShift, bytes ({ 0x02, 0x04 }), bytes ({ 0x01, 0x02 }) },
        // 0x0100 >> 1 = 0x80: the top byte became zero and is not written.
        { BitShiftingCiphering::plainShift, bytes ({ 0x00, 0x01 }), bytes ({ 0x80 }) },
    };

    for (const auto& c : cases)
    {
        const BitShiftingCiphering ciphering (c.mode);
        EXPECT_EQ (ciphering.cipher (c.plain), c.scrambled) << "mode " << (int) c.mode;
        EXPECT_EQ (ciphering.decipher (c.scrambled), c.plain) << "mode " << (int) c.mode;
    }
}

TEST (BitShiftingCiphering, LeadByteModeRoundTripsDataWhoseLastByteIsNotZero)
{
    juce::Random random (7);
    const BitShiftingCiphering ciphering (BitShiftingCiphering::shiftWithLeadByte);

    for (int length : { 1, 2, 8, 255, 4096 })
    {
        auto data = randomBlock (random, length);
        // nextInt (255) yields 0 to 254, so the last byte is 1 to 255. It is the most significant
        // byte of the number; a zero there would be dropped and the block would come back shorter.
        data[length - 1] = (char) (1 + random.nextInt (255));
        EXPECT_EQ (ciphering.decipher (ciphering.cipher (data)), data) << "length " << length;
    }

    const auto text = juce::String ("<features-used><f name=\"x\"/></features-used>");
    const juce::MemoryBlock textBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    EXPECT_EQ (ciphering.decipher (ciphering.cipher (textBlock)), textBlock);
}

TEST (BitShiftingCiphering, LossesOfTheNumberForm)
{
    const BitShiftingCiphering withLead (BitShiftingCiphering::shiftWithLeadByte);
    // In this mode { 0x03, 0x05 } is 0x0503, which becomes 0x0281 and returns as 0x0502: the first
    // byte changes from 3 to 2.
    const BitShiftingCiphering plain (BitShiftingCiphering::plainShift);

    // Trailing zero bytes are the number's most significant bytes: they are not stored.
    EXPECT_EQ (withLead.decipher (withLead.cipher (bytes ({ 1, 2, 0, 0 }))), bytes ({ 1, 2 }));
    EXPECT_EQ (withLead.cipher (bytes ({ 0, 0, 0 })).getSize(), 0u);

    // Without the lead byte the lowest bit of the first byte is shifted out.
    EXPECT_EQ (plain.decipher (plain.cipher (bytes ({ 0x03, 0x05 }))), bytes ({ 0x02, 0x05 }));
}

TEST (BitShiftingCiphering, EmptyInputAndUnknownMode)
{
    for (auto mode : { BitShiftingCiphering::plainShift, BitShiftingCiphering::shiftWithLeadByte })
    {
        const BitShiftingCiphering ciphering (mode);
        EXPECT_EQ (ciphering.cipher ({}).getSize(), 0u);
        EXPECT_EQ (ciphering.decipher ({}).getSize(), 0u);
    }

    // An unrecognised mode gives an empty block even for non-empty input, instead of passing the
    // data through.
    const BitShiftingCiphering unknown ((BitShiftingCiphering::Mode) 3);
    EXPECT_EQ (unknown.decipher (bytes ({ 0x80, 0x01 })).getSize(), 0u);
}

TEST (StringCipherer, Markers)
{
    EXPECT_EQ (common::StringCipherer::cipheredPrefix_, "[[[VXC<<");
    EXPECT_EQ (common::StringCipherer::cipheredPostfix_, ">>CXV]]");
}

TEST (LocalCipherer, KeyTextComesFromTheHomeFolderInodeElseTheFirstEthernetAddress)
{
    using Address = common::LocalCipherer::EthernetAddress;
    const Address none {};
    const Address first { 0x00, 0x1b, 0x63, 0xaa, 0x0f, 0xe1 };
    const Address second { 0x02, 0x42, 0xac, 0x11, 0x00, 0x02 };

    struct Case { juce::uint64 inode; std::vector<Address> addresses; juce::String keyText; };
    // A non-zero inode wins even when addresses are present, and is written as lower-case hex
    // without padding. With inode 0 the first address that is not all zeros is used, in list
    // order, two digits to a byte (0x0f gives 0f). With neither, the text is empty.
    const Case cases[] {
        { 0x1a2b3c, { first }, "1a2b3c" },
        { 0xfedcba9876543210ull, {}, "fedcba9876543210" },
        { 0, { none, first, second }, "00-1b-63-aa-0f-e1" },
        { 0, { second, first }, "02-42-ac-11-00-02" },
        { 0, { none }, "" },
        { 0, {}, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (common::LocalCipherer::deriveKeyText (c.inode, c.addresses), c.keyText);
}

TEST (LocalCipherer, KeyIsTheMd5OfTheKeyTextAndAZeroByte)
{
    // MD5 of the single zero byte that the empty text becomes.
    const auto emptyKey = common::LocalCipherer::keyFromText ({});
    EXPECT_EQ (juce::String::toHexString (emptyKey.data(), (int) emptyKey.size(), 0), "93b885adfe0da089cdf634904fd59f71");

    const char text[] = "1a2b3c"; // sizeof includes the terminating zero
    // The six characters are hashed as seven bytes; leaving out the zero would give a different
    // key.
    const auto expected = juce::MD5 (text, sizeof (text)).getRawChecksumData();
    const auto key = common::LocalCipherer::keyFromText ("1a2b3c");
    EXPECT_EQ (juce::MemoryBlock (key.data(), key.size()), expected);
}

TEST (LocalCipherer, CipherPutsTheHeaderInFrontOfDataScrambledFromLengthModKey)
{
    const common::LocalCipherer cipherer ("1a2b3c");
    const auto& key = cipherer.getKey();
    ASSERT_EQ (key.size(), 16u);

    EXPECT_EQ (cipherer.cipher ({}), bytes ({ 0x01, 0x00 }));

    // Three zero bytes show the key from position 3 mod 16.
    EXPECT_EQ (cipherer.cipher (juce::MemoryBlock (3, true)), bytes ({ 0x01, 0x00, key[3], key[4], key[5] }));

    juce::Random random (3);
    const auto data = randomBlock (random, 40);
    const auto stored = cipherer.cipher (data);
    EXPECT_EQ (stored.getSize(), 42u);

    // A reader drops the header and unscrambles with the same key and start rule.
    const juce::MemoryBlock body (static_cast<const char*> (stored.getData()) + 2, 40);
    EXPECT_EQ (XorCiphering (key, XorCiphering::fromDataLength).decipher (body), data);
    EXPECT_EQ (cipherer.decipher (stored), data);
    EXPECT_EQ (cipherer.decipher (bytes ({ 0x01 })).getSize(), 0u);

    // Another computer's key does not read it back.
    EXPECT_NE (common::LocalCipherer ("02-42-ac-11-00-02").decipher (stored), data);
}

TEST (LocalCipherer, KeyOfThisComputerIsStable)
{
    const common::LocalCipherer a, b;
    EXPECT_EQ (a.getKey(), b.getKey());
    EXPECT_EQ (a.getKey(), common::LocalCipherer::keyFromText (common::LocalCipherer::deriveKeyText (
                               common::LocalCipherer::readHomeFolderInode(), common::LocalCipherer::readEthernetAddresses())));

    if (juce::File::getSpecialLocation (juce::File::userHomeDirectory).isDirectory())
    {
        EXPECT_NE (common::LocalCipherer::readHomeFolderInode(), 0u);
    }
}
