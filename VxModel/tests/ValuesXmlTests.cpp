/*
 * Checks that the parameter values of a model survive being written to XML and read back. The
 * tests build one set with shared, read-only and viewed parameters, write it below a holder
 * element and compare the exact text, or read XML into it and look at the resulting values. The
 * reader sorts problems into two kinds: malformed content stops it with an error, while unknown
 * names and read-only parameters are skipped with a warning that also goes to the log.
 */
#include "ModelBuildFixture.h"

#include <VxModel/ParameterValuesXml.h>

using namespace model;
using namespace model::serialization;

namespace
{
struct ValuesXml : ModelBuildFixture
{
    // Builds the set most tests share. "a-shared" refers to the same object as "b-eq/low" and
    // sorts before "b-eq" although it is declared later, which shows whether writing goes by name
    // or by declaration. "locked" holds nothing but a read-only value, and "view" mirrors "b-eq".
    std::shared_ptr<ParameterSet> buildSetup()
    {
        auto root = build (R"(
          <parameter-set name="setup">
            <parameter name="level" type="int" value="12"/>
            <parameter name="serial" type="string" value="SN1" read-only="true"/>
            <parameter-set name="b-eq">
              <parameter name="low" type="int" value="-3"/>
              <parameter name="name" type="string" value="warm"/>
            </parameter-set>
            <parameter-set name="a-shared">
              <parameter-reference path="/b-eq/low"/>
              <parameter name="mode" type="int" value="1"/>
            </parameter-set>
            <parameter-set name="locked">
              <parameter name="id" type="int" value="7" read-only="1"/>
            </parameter-set>
            <parameter-set-view name="view" path="b-eq"/>
          </parameter-set>)");
        // A non-fatal check, because the fatal ones cannot be used in a function that returns a
        // value.
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return root;
    }

    // Returns the holder, not the set: the written set element, if there is one, is its first
    // child. A set without anything to write leaves the holder empty.
    static std::unique_ptr<juce::XmlElement> write (const ParameterSet& set, bool includeViews = false)
    {
        auto holder = std::make_unique<juce::XmlElement> ("backup");
        XmlWriter writer (includeViews);
        EXPECT_TRUE (writer.doWrite (*holder, set, {}).wasOk());
        return holder;
    }
};

// Without header and line breaks the whole element can be compared as one string, including the
// order of its children.
juce::String oneLine (const juce::XmlElement& e)
{
    return e.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

TEST_F (ValuesXml, WritesEachObjectOnceSkipsReadOnlyAndViewsAndRestoresEveryValue)
{
    auto root = buildSetup();
    auto holder = write (*root);

    // The shared parameter appears under the first set visited in name order ("a-shared"), as "low".
    EXPECT_EQ (oneLine (*holder),
               "<backup><parameter-set name=\"setup\"><parameter name=\"level\"><value>12</value></parameter>"
               "<parameter-set name=\"a-shared\"><parameter name=\"low\"><value>-3</value></parameter>"
               "<parameter name=\"mode\"><value>1</value></parameter></parameter-set>"
               "<parameter-set name=\"b-eq\"><parameter name=\"name\"><value>warm</value></parameter></parameter-set>"
               "</parameter-set></backup>");

    // Change everything, read back: every written value returns.
    as (root->getParameter ("level")).setValue (0);
    as (root->getParameter ("b-eq/low")).setValue (0);
    as (root->getParameter ("a-shared/mode")).setValue (0);
    // All four written values now differ from the XML, so a value that reading missed cannot pass
    // the checks by chance.
    as<StringParameter> (root->getParameter ("b-eq/name")).setValue ("cold");

    XmlReader reader;
    // Takes the "setup" element itself, not the holder around it, since the element must
    // correspond to the set passed with it.
    ASSERT_TRUE (reader.readParameterSet (*holder->getFirstChildElement(), *root).wasOk());
    EXPECT_TRUE (reader.getWarnings().isEmpty()) << reader.getWarnings().joinIntoString ("\n");
    EXPECT_EQ (valueOf (*root, "level"), "12");
    // The XML holds this value only under "a-shared". It returns here as well because both paths
    // lead to one object, which is why writing it once is enough.
    EXPECT_EQ (valueOf (*root, "b-eq/low"), "-3");
    EXPECT_EQ (valueOf (*root, "a-shared/mode"), "1");
    EXPECT_EQ (valueOf (*root, "b-eq/name"), "warm");
}

TEST_F (ValuesXml, ViewsAreWrittenWhenAsked)
{
    auto root = buildSetup();
    // With views included, "low" is written twice: once for the shared object and once for the
    // view's own parameter.
    auto holder = write (*root, true);
    auto* setup = holder->getFirstChildElement();
    auto* view = setup->getChildByAttribute ("name", "view");
    // Stops the test before the pointer is dereferenced, for the case that no view was written.
    ASSERT_NE (view, nullptr);
    // The view's parameters are other objects than their sources; they carry the same values.
    EXPECT_EQ (oneLine (*view), "<parameter-set name=\"view\"><parameter name=\"low\"><value>-3</value></parameter>"
                                "<parameter name=\"name\"><value>warm</value></parameter></parameter-set>");
}

TEST_F (ValuesXml, ReadingAcceptsAnyCaseAndPathsAndKeepsUnmentionedValues)
{
    auto root = buildSetup();
    // Tag names differ in case on purpose. "b-eq/low" reaches into a nested set by path without an
    // element for that set, and the spaces around 4 must not disturb the conversion to a number.
    auto xml = juce::parseXML (R"(
      <PARAMETER-SET name="setup">
        <Parameter name="b-eq/low"><VALUE>8</VALUE></Parameter>
        <Parameter-Set name="a-shared"><PARAMETER name="mode"><Value> 4 </Value></PARAMETER></Parameter-Set>
      </PARAMETER-SET>)");
    XmlReader reader;
    ASSERT_TRUE (reader.readParameterSet (*xml, *root).wasOk());
    EXPECT_EQ (valueOf (*root, "b-eq/low"), "8");
    EXPECT_EQ (valueOf (*root, "a-shared/mode"), "4");
    // The XML does not mention "level", so it keeps the value from the build: reading changes what
    // it finds and resets nothing.
    EXPECT_EQ (valueOf (*root, "level"), "12");
}

TEST_F (ValuesXml, ReadingFailuresAndSkippedNames)
{
    // The warnings are listed in the order in which the reader meets the names, as they are
    // compared by index.
    struct Case
    {
        const char* content;
        const char* error; // empty: succeeds
        std::vector<const char*> warnings;
    };
    // A missing and an empty name count as the same format error. In the case with "loud", the
    // valid value 9 that follows must not arrive. The last case succeeds although all its entries
    // are skipped: the unknown set "nowhere" gives one warning and none for the parameter inside
    // it, while "locked" is entered and its read-only "id" is reported.
    const Case cases[] = {
        { R"(<parameter><value>1</value></parameter>)", "Invalid parameter tag format", {} },
        { R"(<parameter name=""><value>1</value></parameter>)", "Invalid parameter tag format", {} },
        { R"(<parameter name="level"/>)", "Invalid parameter value tag format", {} },
        { R"(<parameter name="level"><value>loud</value></parameter><parameter name="a-shared/mode"><value>9</value></parameter>)",
          "Cannot convert loud to numerical value", {} },
        { R"(<parameter-set><parameter name="level"><value>1</value></parameter></parameter-set>)", "Invalid parameter-set tag format", {} },
        { R"(<parameter name="gone"><value>1</value></parameter><parameter name="serial"><value>SN2</value></parameter>
             <parameter-set name="nowhere"><parameter name="x"><value>1</value></parameter></parameter-set>
             <parameter-set name="locked"><parameter name="id"><value>8</value></parameter></parameter-set>)",
          "",
          { "unknown parameter \"gone\"", "read-only parameter \"serial\"", "unknown parameter set \"nowhere\"",
            "read-only parameter \"id\"" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.content);
        // A fresh set for each case, so values read by an earlier case cannot hide or cause a
        // difference.
        auto root = buildSetup();
        auto xml = juce::parseXML (juce::String ("<parameter-set name=\"setup\">") + c.content + "</parameter-set>");
        XmlReader reader;
        auto outcome = reader.readParameterSet (*xml, *root);
        // A success has an empty message, so this one comparison covers both outcomes.
        EXPECT_EQ (outcome.getErrorMessage(), c.error);
        // The counts must match before the loop below goes through both lists by the same index.
        ASSERT_EQ ((size_t) reader.getWarnings().size(), c.warnings.size());
        for (size_t i = 0; i < c.warnings.size(); ++i)
            EXPECT_TRUE (reader.getWarnings()[(int) i].contains (c.warnings[i])) << reader.getWarnings()[(int) i];
        // Each warning must also appear within some log message; it may be surrounded by other
        // text there.
        for (const auto& warning : reader.getWarnings())
            EXPECT_NE (std::find_if (log.messages.begin(), log.messages.end(),
                                     [&warning] (const juce::String& m) { return m.contains (warning); }),
                       log.messages.end());

        // Nothing after a failure is read; read-only values never change.
        EXPECT_EQ (valueOf (*root, "a-shared/mode"), "1");
        // The last case tries to write "SN2" and 8 to these two, so the old values show that the
        // warning replaced the change.
        EXPECT_EQ (valueOf (*root, "serial"), "SN1");
        EXPECT_EQ (valueOf (*root, "locked/id"), "7");
    }
}

// The inner set has nothing to write and is dropped, which leaves the outer set empty as well, so
// it is dropped in turn. The spellings "y" and "1" both mark a parameter as read-only, like "true"
// in the shared setup.
TEST_F (ValuesXml, ASetWithOnlyReadOnlyValuesLeavesNoElement)
{
    auto root = build (R"(<parameter-set name="ro"><parameter name="a" type="int" read-only="y"/>
                            <parameter-set name="inner"><parameter name="b" type="int" read-only="1"/></parameter-set>
                          </parameter-set>)");
    auto holder = write (*root);
    EXPECT_EQ (holder->getNumChildElements(), 0);
}
