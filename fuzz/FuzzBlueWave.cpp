// The input replaces one file of a small sound Blue Wave packet (ZOR_BW_FILE: 0 the INF, 1 the
// MIX, 2 the FTI, 3 the DAT file); every message reachable through the conferences is then
// read back with its long fields.
#include "BlueWaveTestSupport.h"
#include "packet/BlueWavePacket.h"
#include "packet/HeadersFile.h"

#include <string>
#include <string_view>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zor::test::BwTestFiles sound = zor::test::BuildBlueWave(zor::test::SampleAreas());
    std::string files[4] = {sound.inf, sound.mix, sound.fti, sound.dat};
    files[ZOR_BW_FILE].assign(reinterpret_cast<const char*>(data), size);
    zor::Packet packet;
    if (zor::LoadBlueWaveFiles(packet, "WAVETEST", files[0], files[1], files[2], files[3]) != 0) {
        return 0;
    }
    static volatile std::size_t sink = 0;
    for (int c = 0; c < int(packet.m_conferences.size()); ++c) {
        for (std::size_t i = 0; i < packet.m_conferences[c].m_index.size(); ++i) {
            const zor::MessageHeader* header = nullptr;
            if (zor::GetHeader(std::as_const(packet), c, std::int32_t(i), header) == 0) {
                const std::string_view text = zor::GetMessageText(packet, *header);
                const zor::LongHeader* fields = zor::FindLongHeader(packet, *header);
                sink = sink + text.size() +
                       (fields != nullptr ? fields->m_from.size() + fields->m_subject.size() : 0);
            }
        }
    }
    sink = sink + zor::BwDamageText(packet.m_blueWave.m_damage).size();
    return 0;
}
