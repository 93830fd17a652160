// The input is BBSID.UPL of a reply packet to a small sound Blue Wave packet, beside one text
// file (ONE.TXT); the replies it gives are then loaded into the reply store.
#include "BlueWaveTestSupport.h"
#include "FuzzSupport.h"
#include "packet/BlueWavePacket.h"
#include "packet/BlueWaveReplies.h"
#include "packet/ReplyStore.h"

#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zor::test::BwTestFiles sound = zor::test::BuildBlueWave(zor::test::SampleAreas());
    zor::Packet packet;
    zor::LoadBlueWaveFiles(packet, "WAVETEST", sound.inf, sound.mix, sound.fti, sound.dat);
    zor::fuzz::WriteFuzzFile("WAVETEST.UPL", data, size);
    static const std::string text = "Line one\r\nLine two\r\n";
    zor::fuzz::WriteFuzzFile("ONE.TXT", reinterpret_cast<const std::uint8_t*>(text.data()),
                             text.size());
    std::vector<char> replies;
    if (zor::ReadBlueWaveReplies(packet, zor::fuzz::FuzzDir(), replies) != 0) {
        return 0;
    }
    const std::string path = zor::fuzz::FuzzDir() + "/REPLIES.MSG";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(replies.data(), std::streamsize(replies.size()));
    zor::LoadReplyFile(packet, path);
    return 0;
}
