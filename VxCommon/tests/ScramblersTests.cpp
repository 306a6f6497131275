#include <VxCommon/Scramblers.h>

#include <gtest/gtest.h>

using common::BitShiftingCiphering;
using common::XorCiphering;

namespace
{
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
    const XorCiphering::Key key { 1, 2, 3, 4 };

    struct Case { std::uint8_t offsetMode; int length; juce::MemoryBlock expected; };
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
            EXPECT_EQ (xorCiphering.cipher (scrambled), data);

            if (length > 0)
                EXPECT_NE (scrambled, data);
        }
    }
}

TEST (BitShiftingCiphering, KnownValues)
{
    struct Case { BitShiftingCiphering::Mode mode; juce::MemoryBlock plain; juce::MemoryBlock scrambled; };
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

    const BitShiftingCiphering unknown ((BitShiftingCiphering::Mode) 3);
    EXPECT_EQ (unknown.decipher (bytes ({ 0x80, 0x01 })).getSize(), 0u);
}

TEST (StringCipherer, Markers)
{
    EXPECT_EQ (common::StringCipherer::cipheredPrefix_, "[[[VXC<<");
    EXPECT_EQ (common::StringCipherer::cipheredPostfix_, ">>CXV]]");
}
