/*
 * Guards the table of message texts against changes that would break its users. Some tests compare
 * single texts byte by byte, the version number among them; others go through the whole table and
 * check its numbering, its printf conversions and the settings it points the user to.
 * LoadMessageString is the way in by number, and MessageTextTable gives the entries themselves, so
 * the two are also held against each other.
 */
#include "resources/StringTable.h"

#include "core/Startup.h"
#include "resources/MessageTexts.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <utility>

namespace {

using zor::Text;

TEST(StringTable, KnownTextsAreExact) {
    EXPECT_EQ(zor::LoadMessageString(Text::Title), "ZOR Mail/2");
    // The texts separate their lines with a carriage return, and two in a row leave an empty line.
    EXPECT_EQ(zor::LoadMessageString(Text::ContinueWithOldPacket),
              "A QWK mail packet has been found from a previous "
              "session.\r\rDo you want to continue reading mail "
              "with this packet?\r\r");
    EXPECT_EQ(zor::LoadMessageString(Text::ControlFileDamaged),
              "Unable to 'unpack' this mail packet.\r\rAn error occurred decoding the "
              "'CONTROL.DAT' QWK component file. (Error %d)\r\r%s\r\r");
    EXPECT_EQ(zor::LoadMessageString(Text::SettingsReadOnly),
              "Your ZOR Mail/2 INI file has been marked readonly.  Changes to your setup may not "
              "be possible if this file is not writeable.\r\rDo you wish to set your INI file to "
              "writeable?\r");
    // The tear line holds two lines of code page 437 text: three dashes, then the 0xE3 that ends a
    // line, then the program's name and version between two 0xFE squares. It is inserted into
    // messages as it stands, so a carriage return as in the dialog texts would be wrong here.
    const std::string tear = zor::LoadMessageString(Text::TearLine);
    EXPECT_EQ(tear, std::string("---") + '\xE3' + ' ' + '\xFE' + " ZOR/2 " ZOR_PROJECT_VERSION " " +
                        '\xFE' + ' ');
    EXPECT_EQ(tear.find('\r'), std::string::npos);
}

// One version everywhere: the project's, in --version, the program name and both tear lines.
TEST(StringTable, TextsNameTheProjectsVersion) {
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    // ZOR_PROJECT_VERSION is a string literal, which is why it can be joined to its neighbours
    // below without an operator.
    EXPECT_STREQ(zor::ProgramVersion(), ZOR_PROJECT_VERSION);
    EXPECT_EQ(zor::VersionText(), "zormail " ZOR_PROJECT_VERSION "\n");
    EXPECT_EQ(zor::LoadMessageString(Text::ProgramMark), "ZOR/2 " ZOR_PROJECT_VERSION);
    EXPECT_EQ(zor::LoadMessageString(Text::FidonetTaglinePrefix),
              " * ZOR/2 " ZOR_PROJECT_VERSION " * ");
}

// The size is that of a C buffer and counts the closing zero. A size of 4 therefore leaves room
// for "ZOR", a size of 1 for nothing but the zero, and a size of 0 must not be reduced by one and
// wrap round to a huge length.
TEST(StringTable, CutsToBufferAndIsEmptyWithoutText) {
    EXPECT_EQ(zor::LoadMessageString(Text::Title, 4), "ZOR");
    EXPECT_EQ(zor::LoadMessageString(Text::Title, 1), "");
    EXPECT_EQ(zor::LoadMessageString(Text::Title, 0), "");
    // Numbers without a text give an empty string instead of an error, whether they lie inside the
    // range, like 1, in the gap, like 128, or below zero.
    EXPECT_EQ(zor::LoadMessageString(Text(0)), "");
    EXPECT_EQ(zor::LoadMessageString(Text(1)), "");
    EXPECT_EQ(zor::LoadMessageString(Text(128)), "");
    EXPECT_EQ(zor::LoadMessageString(Text(-9)), "");
}

TEST(StringTable, NumbersAreUniqueAndInRange) {
    // Two entries with one number would leave the lookup ambiguous, so the numbers already met are
    // collected here.
    std::set<int> seen;
    for (const zor::MessageText& entry : zor::MessageTextTable()) {
        const int number = int(entry.id);
        // insert reports in second whether the number was new; false means that an earlier entry
        // has it already.
        EXPECT_TRUE(seen.insert(number).second) << "text " << number << " twice";
        EXPECT_GE(number, 1);
        // 128 and 129 stay free; 130 to 199 hold the texts of the connections, the votes and
        // the archive.
        EXPECT_TRUE(number <= 127 || number >= 130) << number;
        // The highest number in use may not pass 319; a text added beyond it needs this bound
        // raised.
        EXPECT_LE(number, 319);
        // Without a size the whole text must come back, so this checks the lookup for each entry,
        // not just for the few spelled out above.
        EXPECT_EQ(zor::LoadMessageString(entry.id), entry.text);
    }
}

// The printf conversions of every text, in order: a text whose conversions differ from what
// its callers pass would print garbage or crash.
std::string Conversions(const std::string& text) {
    std::string out;
    // Adding 1 to i, rather than taking 1 from the size, keeps an empty text from wrapping round.
    // A percent sign in the last place has nothing after it and starts no conversion.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%') {
            // Runs on to the letter that closes the conversion, so flags and a width would be
            // copied with it: "%5d" stays "%5d" and does not pass for "%d". Of the conversions,
            // only c, d, s and x are known here; a text that uses another needs its letter added.
            const std::size_t end = text.find_first_of("cdsx%", i + 1);
            out += text.substr(i, end - i + 1);
            // Goes on behind the closing letter. For a doubled percent sign this matters, as its
            // second half would otherwise be taken for the start of another conversion.
            i = end;
        }
    }
    return out;
}

TEST(StringTable, FormatArgumentsMatchTheirCallers) {
    // Lists the texts that take arguments, each with its conversions joined in order; "(Error %d)"
    // followed by "%s" is listed as "%d%s". The order counts as much as the kinds, since printf
    // reads its arguments by position: "%s%d" in place of "%d%s" would take a number for a
    // pointer. Change an entry together with the calls that format the text.
    const std::map<Text, std::string> expected = {
        {Text::DeleteOldReplyPacket, "%s"},
        {Text::PackFailedWithCode, "%d"},
        {Text::UnpackFailedWithCode, "%d"},
        {Text::SaveFileOpenFailed, "%s"},
        {Text::MessagesDialogFailed, "%x"},
        {Text::ConferencesDialogFailed, "%x"},
        {Text::BookmarksDialogFailed, "%x"},
        {Text::FindDialogFailed, "%x"},
        {Text::ClosePacketAndExit, "%s"},
        {Text::ControlFileDamaged, "%d%s"},
        {Text::MessagesFileDamaged, "%d"},
        {Text::DeletePacketFile, "%s"},
        {Text::TaglineFileOpenFailed, "%s"},
        {Text::ArchiverFailedSeeOutput, "%d"},
        {Text::ReplyPacketToHome, "%s%s%s"},
        {Text::ReplyPacketFailed, "%s%s%s"},
        {Text::RenameFailed, "%s%s"},
        {Text::OverwriteConfiguration, "%s"},
        {Text::ConfigurationWriteFailed, "%s"},
        {Text::ArchiverFailed, "%d"},
        {Text::BadPacketPath, "%s"},
        {Text::BadReplyPath, "%s"},
        {Text::BadSavePath, "%s"},
        {Text::BadTaglinePath, "%s"},
        {Text::BadTwitPath, "%s"},
        {Text::BadProgramPath, "%s"},
        {Text::DeleteEmptiedReplyPacket, "%s"},
        {Text::RecoverReplies, "%s"},
        {Text::MessageTooLong, "%d"},
        {Text::FileUnavailable, "%s"},
        {Text::TaglineFileUnavailable, "%s"},
        {Text::EditFileFailed, "%s"},
        {Text::DebugSetDisk, "%c%d"},
        {Text::DebugChangeDir, "%s%d"},
        {Text::BoardNameTaken, "%s"},
        {Text::BoardBbsIdUnfit, "%s"},
        {Text::BoardHostUnfit, "%s"},
        {Text::BoardRemoteNameUnfit, "%s"},
        {Text::BoardFolderUnfit, "%s"},
        {Text::BoardPasswordKeptForRun, "%s"},
        {Text::RemoveBoard, "%s"},
        {Text::VoteTooManyAnswers, "%d"},
        {Text::YouVoted, "%s"},
        {Text::MessageVotes, "%d%d"},
        {Text::ArchiveDamaged, "%s"},
        {Text::ArchiveLocked, "%s"},
        {Text::ArchiveFailed, "%s%s"},
        {Text::ArchiveRebuilt, "%s%s"},
        {Text::ArchiveRebuildFailed, "%s"},
        {Text::ArchiveNoBoardPacket, "%s"},
        {Text::ArchiveNoConference, "%s%s"},
        {Text::PacketUnreadable, "%s%s"},
        {Text::SettingsWriteFailed, "%s%s"},
        {Text::SettingsReadFailed, "%s%s"},
        {Text::BbsIdUnfitForReplies, "%s"},
        {Text::RepliesKeptUnsent, "%s%s"},
        {Text::RecoveryWriteFailed, "%s%s"},
        {Text::UnsentKeepFailed, "%s%s%s"},
        {Text::PacketIsReplyPacket, "%s%s"},
        {Text::ArchiverDiskFull, "%d"},
        {Text::ReadingStateWriteFailed, "%s%s%s"},
        {Text::ReadingStateTooLarge, "%d%d%d"},
        {Text::BbsIdUnfitForConfiguration, "%s"},
        {Text::CharactersReplaced, "%s"},
        {Text::EditorReturnedAtOnce, "%s"},
        {Text::PacketDamaged, "%s%d"},
        {Text::SaveFileWriteFailed, "%s%s"},
        {Text::PrintJobFailed, "%s"},
        {Text::RepliesPackedInto, "%s"},
        {Text::ReplyTakenOver, "%d%s"},
        {Text::RepliesTakenOver, "%d%s"},
        {Text::MessagesFileTooLarge, "%s%s"},
        {Text::MessagesFileLoadedInPart, "%s%s%d"},
        {Text::MessagesFileMissingMessages, "%d"},
        {Text::MessagesFileCutAndMissing, "%d"},
        {Text::ReaderBusyPacketHandedOver, "%s"},
        {Text::ReaderSilentPacketKept, "%s%s"},
        {Text::ReaderSilent, "%s"},
        {Text::ReaderEndedBeforePacket, "%s"},
        {Text::GetMailFetched, "%s%s"},
        {Text::GetMailNoNewMail, "%s"},
        {Text::GetMailRepliesSentNoNewMail, "%s%s"},
        {Text::GetMailCancelled, "%s"},
        {Text::GetMailWrongPassword, "%s%s"},
        {Text::GetMailRefused, "%s%s"},
        {Text::GetMailTimedOut, "%s%s"},
        {Text::GetMailDiskFull, "%s%s"},
        {Text::GetMailCertificateNotTrusted, "%s%s"},
        {Text::GetMailCertificateChanged, "%s%s"},
        {Text::GetMailTlsFailure, "%s%s"},
        {Text::GetMailUnusableBoard, "%s%s"},
        {Text::GetMailFailed, "%s%s"},
        {Text::GetMailReplyNotMoved, "%s%s"},
        {Text::GetMailUnknownBoard, "%s%s"},
        {Text::GetMailNoPassword, "%s"},
        {Text::GetMailRepliesSent, "%s%s"},
        {Text::GetMailReplyNotWhole, "%s%s"},
        {Text::GetMailNoFreePacketName, "%s%s%s"},
        {Text::BlueWaveDamaged, "%s"},
        {Text::BlueWaveCutRecords, "%d"},
        {Text::BlueWaveMissingMessages, "%d"},
        {Text::BlueWaveTextsOutside, "%d"},
        {Text::BlueWaveUnknownAreas, "%d"},
        {Text::BlueWaveInfDamaged, "%s%s"},
        {Text::BlueWaveReplyPacket, "%s%s"},
        {Text::BlueWaveNoConfiguration, "%s"},
        {Text::SpellingDictionaryMissing, "%s%s%s"},
        {Text::PersonalWordNotSaved, "%s%s%s"},
        {Text::PollVotes, "%d"},
        {Text::PollMaxAnswers, "%d"},
    };
    for (const zor::MessageText& entry : zor::MessageTextTable()) {
        // A text not listed above must hold no conversion at all, so a new text that takes
        // arguments fails here until it has been entered.
        const auto it = expected.find(entry.id);
        EXPECT_EQ(Conversions(entry.text), it != expected.end() ? it->second : "")
            << "text " << int(entry.id);
    }
}

// There is no setup notebook yet: a text that sends the user to it names the setting in the
// settings file instead.
TEST(StringTable, SettingsArePointedAtWhereTheyAreKept) {
    // Covers the whole table, so a new text cannot bring the old directions back either.
    for (const zor::MessageText& entry : zor::MessageTextTable()) {
        const std::string text = entry.text;
        EXPECT_EQ(text.find("Setup->Paths"), std::string::npos) << "text " << int(entry.id);
        EXPECT_EQ(text.find("'Paths' dialog"), std::string::npos) << "text " << int(entry.id);
    }
    // The key names differ in length, but std::pair deduces const char* for each of them, so the
    // four pairs have one type, as the list needs. The quotes are part of the text looked for.
    for (const auto& [id, key] : {std::pair{Text::EditorStartFailed, "'Editor'"},
                                  std::pair{Text::TaglineFileOpenFailed, "'Tagline File'"},
                                  std::pair{Text::NoTaglineFile, "'Tagline File'"},
                                  std::pair{Text::NoTwitFile, "'Twit File'"}}) {
        const std::string text = zor::LoadMessageString(id);
        // The key must stand directly before the word: "'Editor' setting" is found, while the two
        // named apart from each other are not enough.
        EXPECT_NE(text.find(std::string(key) + " setting"), std::string::npos) << int(id);
        // The text must also name the file, so that the user knows where to look for the setting.
        EXPECT_NE(text.find("ZORMAIL.INI"), std::string::npos) << int(id);
    }
}

} // namespace
