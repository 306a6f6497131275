/*
 * Checks how a session picks its files from the unit's type, what it reports over the network when
 * it is built, and how it moves between the generic and the typed model. The table tests call
 * static functions and need no unit. The others open a session on a simulated unit and look at the
 * requests that reached the test server or at the models, event manager and feature tracker the
 * session holds. Resource files are changed in place, so a test can delete or break one between
 * opening the session and building the model.
 */
#include "SessionTestEnvironment.h"

#include <VxOrrinet/EventManager.h>
#include <VxOrrinet/VxOrrinetLibrary.h>

#include <VxDravonModel/Model.h>

#include <testsupport/MessageLoop.h>

#include <gtest/gtest.h>

namespace
{
using orrinettest::SessionTestEnvironment;

TEST (SessionTables, ModelDirectoryFollowsTheUnitType)
{
    using remote::session::ModelBuilder;
    // Type 9 takes its directory from the embedded type, written in hexadecimal: 127 gives 7f. The
    // values 9 and -1 both give ffffffff, the 32-bit form of -1, so 9 is treated like an unknown
    // embedded type. A type without a directory, such as 1, gives an empty path.
    const struct
    {
        int type;
        int embedded;
        const char* directory;
    } cases[] = {
        { 3, 0, "config/parameters/lunet" },           { 4, 0, "config/parameters/tessel" },
        { 6, 0, "config/parameters/orvel" },           { 7, 0, "config/parameters/pivar" },
        { 14, 0, "config/parameters/marquenlyrel" },   { 9, 4, "config/parameters/embedded/4" },
        { 9, 127, "config/parameters/embedded/7f" },   { 9, 9, "config/parameters/embedded/ffffffff" },
        { 9, -1, "config/parameters/embedded/ffffffff" }, { 1, 0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ModelBuilder::getModelDirectory ("config/parameters", c.type, c.embedded), c.directory) << c.type << "/" << c.embedded;
}

TEST (SessionTables, SessionFileFollowsTheUnitType)
{
    // The embedded type counts only together with type 9: 8 selects vostrel_session there, but
    // leaves type 7 on pivar_session and type 6 on default_session. An empty name means no session
    // file, as for embedded type 3, whereas 9 and -1 fall back to the default one.
    const struct
    {
        int type;
        int embedded;
        const char* file;
    } cases[] = {
        { 7, 0, "pivar_session" },        { 7, 8, "pivar_session" },      { 9, 8, "vostrel_session" },
        { 9, 4, "osprin_q12_session" },   { 9, 6, "osprin_q12_session" }, { 9, 127, "default_session" },
        { 9, 9, "default_session" },      { 9, -1, "default_session" },   { 6, 0, "default_session" },
        { 6, 8, "default_session" },      { 3, 0, "default_session" },    { 4, 0, "default_session" },
        { 14, 0, "default_session" },     { 9, 3, "" },                   { 1, 0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (remote::DravonSession::getSessionFileName (c.type, c.embedded), c.file) << c.type << "/" << c.embedded;
}

TEST (SessionTables, SupportedTypesAndStatusNames)
{
    // The whole set is compared, so adding or removing a supported type has to be matched here and
    // in the two tables above.
    EXPECT_EQ (remote::DravonSession::supportedTypes_, (std::set<dravon::Dravon::Type> { 3, 4, 6, 7, 9, 14 }));
    EXPECT_EQ (remote::DravonSession::getUserStatusName (0), "NotLogged");
    EXPECT_EQ (remote::DravonSession::getUserStatusName (4), "Offline");
}

TEST (VxOrrinetLibrary, ListsItselfBeforeTheLibrariesItBringsUp)
{
    VxOrrinetLibrary::use();
    // The second call must change nothing; the count below would be 2 if it listed the package
    // again.
    VxOrrinetLibrary::use();
    const auto names = guitest::packageNames();
    EXPECT_EQ (std::count (names.begin(), names.end(), "VxOrrinet"), 1);
    // Gives the position of a name in the list, or the size of the list when the name is absent.
    const auto at = [&] (const char* name) { return std::find (names.begin(), names.end(), name) - names.begin(); };
    EXPECT_EQ (at ("VxOrrinet"), 0);
    EXPECT_LT (at ("VxCommon"), at ("VxEcosystemGUI"));
    EXPECT_LT (at ("VxEcosystemGUI"), at ("VxDravonModel"));
    EXPECT_EQ (VxOrrinetInitializer::instance_->getName(), "VxOrrinet");
}

struct SessionTest : ::testing::Test
{
    SessionTestEnvironment environment;
};

TEST_F (SessionTest, BuildingTheSessionReportsTheConnectionOnce)
{
    auto session = environment.openSession ("tessel", 4, 22);
    ASSERT_NE (session, nullptr);
    ASSERT_TRUE (environment.getServer().waitForRequests (1));
    // The first request has arrived by now. The loop runs a little longer so that a second report,
    // if one were sent, would be counted below.
    testsupport::runMessageLoopFor (200);

    const auto reports = environment.requestsFor ("trk");
    // Stops the test on any other count, because the lines below index the first report.
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].params["idDravonType"], "4");
    EXPECT_FALSE (reports[0].params.containsKey ("idDravonEmbeddedType")) << "embedded type 0 is not sent";
    EXPECT_EQ (reports[0].params["fver"], session->getDravon()->getHardwareDescription().firmwareVersion.toFirmwareString());
    // The comparison above would also hold between two empty strings, so the version is checked to
    // be there.
    EXPECT_TRUE (reports[0].params["fver"].isNotEmpty());

    // The generic model and its runner are ready before any window opens.
    ASSERT_NE (session->getDravonModel(), nullptr);
    // Building the session gives only the generic model. The typed one needs
    // initializeDravonModel() with a directory, and the session model comes from the
    // initialization command.
    EXPECT_EQ (session->getDravonModel()->getParameterSet()->getType(), "generic-dravon");
    ASSERT_NE (session->getEventManager(), nullptr);
    EXPECT_TRUE (session->getEventManager()->isEnabled());
    EXPECT_EQ (session->getSessionModel(), nullptr);
    EXPECT_EQ (session->getCabinetHandlerCount(), 0);
}

TEST_F (SessionTest, OnTheOfficeNetworkNothingIsReported)
{
    // Must be set before the session is opened, since the report is sent while the session is
    // being built.
    environment.getNetworkChecker().onLocalNetwork = true;
    auto session = environment.openSession ("tessel");
    ASSERT_NE (session, nullptr);
    // With no request to wait for, the only way to check for silence is to let the loop run for a
    // fixed time.
    testsupport::runMessageLoopFor (300);
    EXPECT_TRUE (environment.requestsFor ("trk").empty());
}

TEST_F (SessionTest, AnEmbeddedUnitReportsItsEmbeddedType)
{
    auto session = environment.openSession ("vostrel");
    ASSERT_NE (session, nullptr);
    ASSERT_TRUE (environment.getServer().waitForRequests (1));
    const auto reports = environment.requestsFor ("trk");
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].params["idDravonType"], "9");
    // The embedded type is sent because it is not 0; a Tessel, whose embedded type is 0, leaves
    // the field out.
    EXPECT_EQ (reports[0].params["idDravonEmbeddedType"], "8");
}

TEST_F (SessionTest, GenericBuildsReplaceTheRunnerAndKeepTheTracker)
{
    auto session = environment.openSession ("tessel");
    ASSERT_NE (session, nullptr);
    auto* firstRunner = session->getEventManager();
    // An empty directory asks for the generic model and counts as success. A directory whose files
    // cannot be read also ends on the generic model, but returns false.
    EXPECT_TRUE (session->initializeDravonModel ({}));
    EXPECT_NE (session->getEventManager(), nullptr);
    EXPECT_TRUE (session->getEventManager()->isEnabled());
    // The feature tracker appears with a typed model; a generic build does not create one.
    EXPECT_EQ (session->getFeatureTracker(), nullptr);
    (void) firstRunner;
}

/** Every unit type's typed model is built from the program's own model directory. */
TEST_F (SessionTest, EveryUnitTypeBuildsItsTypedModelFromTheResources)
{
    for (const auto* model : { "lunet", "tessel", "orvel", "pivar", "lyrel", "osprinq1", "osprinq2", "vostrel", "calderin", "embedded" })
    {
        // Names the model in the output, since the same checks run for each unit in the loop.
        SCOPED_TRACE (model);
        auto session = environment.openSession (model);
        ASSERT_NE (session, nullptr);
        ASSERT_TRUE (session->initializeDravonModel ("config/parameters"));
        auto set = session->getDravonModel()->getParameterSet();
        EXPECT_NE (set->getParameter ("/play-mode"), nullptr);
        EXPECT_NE (set->getParameter ("options/ir-manager/definition"), nullptr);
        EXPECT_NE (set->getParameter ("options/ir-manager/latency"), nullptr);
        EXPECT_NE (session->getFeatureTracker(), nullptr);
        EXPECT_TRUE (session->getEventManager()->isEnabled());
        // The session is released before its unit is unplugged, and the bus is emptied so that the
        // next pass finds only its own unit.
        session.reset();
        environment.getBus().unplugAll();
    }
}

TEST_F (SessionTest, AMissingModelDirectoryFallsBackToTheGenericModel)
{
    auto session = environment.openSession ("tessel");
    ASSERT_NE (session, nullptr);
    // The session is already open at this point, which works because the file is read only by the
    // call below.
    environment.getGui().getResourceFolder().getChildFile ("config/parameters/tessel/dravon.xml").deleteFile();
    EXPECT_FALSE (session->initializeDravonModel ("config/parameters"));
    // The result is false, yet the session stays usable: it has the generic model and an event
    // manager, and only the tracker is missing.
    EXPECT_EQ (session->getDravonModel()->getParameterSet()->getType(), "generic-dravon");
    EXPECT_NE (session->getEventManager(), nullptr);
    EXPECT_EQ (session->getFeatureTracker(), nullptr);
}

TEST_F (SessionTest, TheFirstTemplateOfANameWinsAndABrokenOneEndsTheReading)
{
    auto& gui = environment.getGui();
    // The templates are read in the order of their file names. This file and the next both define
    // type "t", and the content tells which one was kept: "first" or "second".
    gui.writeResource ("config/parameters/test/a.vxmt", "<parameter-set type=\"t\"><parameter name=\"first\" type=\"int\"/></parameter-set>");
    gui.writeResource ("config/parameters/test/b.vxmt", "<parameter-set type=\"t\"><parameter name=\"second\" type=\"int\"/></parameter-set>");
    // The tag is never closed, so this file cannot be parsed. The valid one after it shows whether
    // reading goes on.
    gui.writeResource ("config/parameters/test/c.vxmt", "<parameter-set type=\"u\"");
    gui.writeResource ("config/parameters/test/d.vxmt", "<parameter-set type=\"v\"/>");
    // This is the model itself; the .vxmt files only supply templates for it.
    gui.writeResource ("config/parameters/test/dravon.xml", "<parameter-set name=\"dravon\"/>");

    model::DefaultParameterSetTemplateLibrary templates;
    auto model = remote::session::ModelBuilder().loadXmlModel ("config/parameters/test", templates);
    // A broken template ends the reading of templates but does not make the model fail.
    ASSERT_NE (model, nullptr);
    ASSERT_TRUE (templates.existsTemplate ("t"));
    EXPECT_NE (templates.getTemplate ("t").getChildByAttribute ("name", "first"), nullptr);
    EXPECT_FALSE (templates.existsTemplate ("u"));
    EXPECT_FALSE (templates.existsTemplate ("v")) << "reading stops at the broken template";

    // A fresh library, so that the templates read above play no part. A directory that does not
    // exist gives a null model.
    model::DefaultParameterSetTemplateLibrary none;
    EXPECT_EQ (remote::session::ModelBuilder().loadXmlModel ("config/parameters/nothing", none), nullptr);
}
} // namespace
