// ReadControlFile on the input as a CONTROL.DAT file, and the texts that tell the user where it
// stopped or what it repaired.
#include "FuzzSupport.h"
#include "packet/ControlFile.h"
#include "packet/Packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::WriteFuzzFile("CONTROL.DAT", data, size);
    zor::Packet packet;
    if (zor::ReadControlFile(packet, zor::fuzz::FuzzDir() + "/CONTROL.DAT") != 0) {
        zor::ControlFailureText(packet.m_controlReport);
    }
    zor::ControlRepairText(packet.m_controlReport);
    return 0;
}
