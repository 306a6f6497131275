/*
 * Defines the shared filter event and builds the record that describes a user's impulse response
 * file by its short name and full path. A null library entry still gives a record, with just its
 * location filled in.
 */
#include <VxEcosystemGUI/ImpulseResponseHandler.h>
#include <VxEcosystemGUI/UserIRHandler.h>

#include <VxEcosystem/UserIRDataExtractor.h>
#include <VxEcosystem/UserIRLibrary.h>

namespace ecosystemgui
{
const ImpulseResponseHandler::FilterChangedEvent ImpulseResponseHandler::filterChangedEvent {};

UserIRHandler::UserIR UserIRHandler::UserIR::buildFromLibraryIR (const ecosystem::UserIR* libraryIR)
{
    UserIR ir;
    ir.location = Computer;
    ir.libraryIR = libraryIR;
    if (libraryIR != nullptr)
    {
        ir.name = ecosystem::UserIRDataExtractor::getUserIRShortName (libraryIR->getFile());
        ir.description = libraryIR->getFile().getFullPathName();
    }
    return ir;
}
} // namespace ecosystemgui
