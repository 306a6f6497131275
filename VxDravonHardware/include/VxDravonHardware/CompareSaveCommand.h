#pragma once

#include <VxDravonHardware/Protocol.h>

namespace dravon
{
namespace protocol
{
namespace orvel
{
/** [4, 117]: the Orvel stores the preset being compared, as its front panel's compare/save
    does. No reply. */
class CompareSaveCommand : public Command<117>
{
public:
    struct Result
    {
    };
};
} // namespace orvel
} // namespace protocol
} // namespace dravon
