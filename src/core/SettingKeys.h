// Every key of the settings file, declared once: its name, type and default. A reader gets
// the default while the key is absent (or stored empty); where a setup page shows another
// value for an absent key, that value (`shown`) is declared here beside it.
// Keys formed from a window or history name ("MainWnd Position", "Save Find 3") are
// declared as families: one pattern, where "%s" stands for the name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zor {

struct IntSetting {
    const char* key;
    std::int32_t fallback;
    std::int32_t shown = fallback; // what a setup page shows while the key is absent
};

struct TextSetting {
    const char* key;
    const char* fallback;
    std::size_t maxLength; // longer stored texts are cut to this many bytes
    const char* shown = fallback;
};

// Bytes stored as hex; absent means "not stored", there is no default value.
struct DataSetting {
    const char* key;
    std::size_t maxSize;
};

struct IntFamily {
    const char* pattern;
    std::int32_t fallback;
};

struct TextFamily {
    const char* pattern;
    const char* fallback;
    std::size_t maxLength;
};

struct DataFamily {
    const char* pattern;
    std::size_t maxSize;
};

inline constexpr std::size_t MaxPathText = 259;

// The bits of "Toggles".
namespace Toggle {
constexpr std::uint32_t SaveWindowSettings = 0x00000001;
constexpr std::uint32_t TwitFilter = 0x00000002;
constexpr std::uint32_t AutoFormatReplies = 0x00000004;
constexpr std::uint32_t FidonetTaglines = 0x00000008;
constexpr std::uint32_t TaglinesEnabled = 0x00000010;
constexpr std::uint32_t RandomTagline = 0x00000020;
constexpr std::uint32_t BeepOnMyMail = 0x00000040;
constexpr std::uint32_t SaveBookmarks = 0x00000080;
constexpr std::uint32_t KeepMessageListOpen = 0x00000100;
constexpr std::uint32_t ShowAllConferences = 0x00000200;
constexpr std::uint32_t AlwaysAppend = 0x00000400;
constexpr std::uint32_t InternalEditor = 0x00000800;
constexpr std::uint32_t AutoWelcome = 0x00001000;
constexpr std::uint32_t AutoNews = 0x00002000;
constexpr std::uint32_t AutoFiles = 0x00004000;
constexpr std::uint32_t AutoGoodbye = 0x00008000;
constexpr std::uint32_t PrintRaw = 0x00010000;
constexpr std::uint32_t ExpandTabs = 0x00020000;
constexpr std::uint32_t ConferenceJumping = 0x00040000;
constexpr std::uint32_t StripRe = 0x00080000;
constexpr std::uint32_t SortByDate = 0x00100000;
// What the code acting on the bits assumes while "Toggles" is absent.
constexpr std::uint32_t Fallbacks = SaveWindowSettings | AutoFormatReplies | TaglinesEnabled |
                                    RandomTagline | BeepOnMyMail | SaveBookmarks | InternalEditor |
                                    ExpandTabs | SortByDate;
// What the General and Replies pages show while it is absent: Expand Tabs shows unticked.
constexpr std::uint32_t PageShows = Fallbacks & ~ExpandTabs;
} // namespace Toggle

// The parts of "Quoting": the style in the low byte, two bits above it.
namespace Quoting {
constexpr std::int32_t StyleMask = 0xFF;
constexpr std::int32_t Initials = 1;
constexpr std::int32_t Arrow = 2;
constexpr std::int32_t None = 3;
constexpr std::int32_t Custom = 4;
constexpr std::int32_t UpperCase = 0x100;
constexpr std::int32_t ReformatIndented = 0x200;
} // namespace Quoting

namespace Key {

// Options of the setup pages.
inline constexpr IntSetting Toggles{"Toggles", std::int32_t(Toggle::Fallbacks),
                                    std::int32_t(Toggle::PageShows)};
inline constexpr IntSetting MessageColours{"Message Colors", 1};
inline constexpr IntSetting WrapLongLines{"Wrap Long Lines", 1};
inline constexpr IntSetting RawCp437Output{"Save Raw CP437", 0};
// The message archive: every packet opened is added to it; messages archived more than
// "Archive Days" days ago are removed (0 keeps all).
inline constexpr IntSetting ArchiveMessages{"Archive", 1};
inline constexpr IntSetting ArchiveDays{"Archive Days", 0};

// Paths and programs. Where the General page shows a value of its own for an absent key,
// it is `shown`; the tagline and twit files show (and store) the program folder's
// TAGLINES.ZOR and TWITFILT.ZOR, and an absent editor is the first one installed.
inline constexpr TextSetting QwkMailPath{"Qwk Mail Path", "./", MaxPathText};
inline constexpr TextSetting ReplyPath{"Reply Path", "", MaxPathText, "./"};
inline constexpr TextSetting SaveToFile{"Save To File", "./SAVE.TXT", MaxPathText};
inline constexpr TextSetting TaglineFile{"Tagline File", "", MaxPathText};
inline constexpr TextSetting TwitFile{"Twit File", "", MaxPathText};
inline constexpr TextSetting Editor{"Editor", "", MaxPathText};
inline constexpr TextSetting Terminal{"Terminal", "x-terminal-emulator -e", MaxPathText};

// Archivers, by archive type.
inline constexpr TextSetting UnZipper{"UnZipper", "zorunzip -o -j", MaxPathText};
inline constexpr TextSetting UnArjer{"UnARJer", "arj e -y -i", MaxPathText};
inline constexpr TextSetting UnLhaer{"UnLHAer", "lhasa xfi", MaxPathText};
inline constexpr TextSetting UnZooer{"UnZOOer", "unar -f -D", MaxPathText};
inline constexpr TextSetting UnArcer{"UnARCer", "arc xo", MaxPathText};
inline constexpr TextSetting Zipper{"Zipper", "zip -j", MaxPathText};
inline constexpr TextSetting Arjer{"ARJer", "arj a -e -y -i", MaxPathText};
inline constexpr TextSetting Lhaer{"LHAer", "jlha a", MaxPathText};
inline constexpr TextSetting Zooer{"ZOOer", "zoo a", MaxPathText};
inline constexpr TextSetting Arcer{"ARCer", "arc a", MaxPathText};

// The packet opened last and its archive types.
inline constexpr TextSetting LastPacket{"Last-Pkt", "", MaxPathText};
inline constexpr IntSetting LastPacketType{"Last-Pkt-Type", 0};
inline constexpr IntSetting LastReplyType{"Last-Rep-Type", 0};

// The boards mail is fetched from, numbered from 1 up to "Boards" ("Board 2 Host"); their
// passwords are never stored here. A timeout of 0 seconds waits for ever.
inline constexpr IntSetting BoardCount{"Boards", 0};
inline constexpr TextFamily BoardName{"Board %s Name", "", 63};
inline constexpr TextFamily BoardBbsId{"Board %s BBS ID", "", 8};
inline constexpr IntFamily BoardProtocol{"Board %s Protocol", 0};
inline constexpr TextFamily BoardHost{"Board %s Host", "", 255};
inline constexpr IntFamily BoardPort{"Board %s Port", 0};
inline constexpr TextFamily BoardUser{"Board %s User", "", 63};
inline constexpr TextFamily BoardRemotePacket{"Board %s Remote Packet", "", 255};
inline constexpr TextFamily BoardRemoteReply{"Board %s Remote Reply", "", 255};
inline constexpr TextFamily BoardPacketFolder{"Board %s Packet Folder", "", MaxPathText};
inline constexpr TextFamily BoardCertificate{"Board %s Certificate", "", 95};
inline constexpr IntSetting TransferTimeout{"Transfer Timeout", 60};

// Replies.
inline constexpr IntSetting QuotingStyle{"Quoting", Quoting::Initials};
inline constexpr TextSetting QuoteMask{"Quote Mask", "%i> ", 16};
inline constexpr IntSetting ExpandTabsTo{"ExpandTabsTo", 4};
inline constexpr IntSetting ReplyLineLength{"Reply Line Length", 72, 70};
inline constexpr IntSetting Utf8Replies{"UTF-8 Replies", 0};
inline constexpr TextSetting ReplyHeader{"RepHeader", "", MaxPathText};
inline constexpr TextSetting ReplyFooter{"RepFooter", "", MaxPathText};
// The dictionary replies are checked with ("en_US"), or "Off"; absent: the locale's.
inline constexpr TextSetting Spelling{"Spelling", "", 64};
// As long as the longest tagline appended to a reply.
inline constexpr TextSetting LastTagline{"Last Tagline", "", 65};

// Reading, finding, saving and printing.
inline constexpr IntSetting SortOrder{"Sort Order", 419}; // Subject & Message Number
// Case-insensitive, whole words (the FindFlag bits of the find dialog).
inline constexpr IntSetting FindToggles{"Find Toggles", 0x3};
inline constexpr TextFamily FindSlot{"Save Find %s", "", 255};
inline constexpr IntSetting FindNextSlot{"Save Next Find", 0};
inline constexpr TextFamily SaveFileSlot{"Save File %s", "", MaxPathText};
inline constexpr IntSetting SaveFileNextSlot{"Save Next File", 0};
inline constexpr TextSetting PrintQueue{"PrintQ", "", 255};
inline constexpr IntSetting PrintSetupSize{"PrintSetupSize", 0};
// Driver data of any size; no driver needs more than this.
inline constexpr DataSetting PrintSetup{"PrintSetup", 64 * 1024};
inline constexpr DataSetting PrintFont{"PrintFont", 56};
inline constexpr IntSetting PrintFontSize{"PrintFontSize", 12};

// Colours, 0xRRGGBB; black (0) is a colour of its own, so a chosen colour is always stored.
inline constexpr IntSetting MessageBackground{"MsgTxtBkGnd", 0xFFFFFF};
inline constexpr IntSetting MessageNormal{"MsgTxtNormal", 0x000000};
inline constexpr IntSetting MessageQuote{"MsgTxtQuote", 0x0000FF};
inline constexpr IntSetting MessageTagline{"MsgTxtTagline", 0xFF0000};
// The list backgrounds: members of WindowBackground, which the colour page shows white.
inline constexpr IntSetting MessageListBackground{"MsgDlg BkGnd", 0xFFFFFF};
inline constexpr IntSetting BookmarkListBackground{"BkMkDlg BkGnd", 0xFFFFFF};
inline constexpr IntSetting FoundListBackground{"FindDlg BkGnd", 0xFFFFFF};
inline constexpr IntSetting ConferenceListBackground{"ConfDlg BkGnd", 0xFFFFFF};

// Window layouts, "%s" being the window's name.
inline constexpr DataFamily WindowPosition{"%s Position", 8};
inline constexpr DataFamily WindowSize{"%s Size", 4};
inline constexpr DataFamily WindowMaximized{"%s Maximized", 1};
// -1: no colour stored, the window keeps its own.
inline constexpr IntFamily WindowBackground{"%s BkGnd", -1};
inline constexpr DataFamily WindowFont{"%s Font", 64};
inline constexpr DataFamily WindowBaseFont{"%s BaseFont", 64};
inline constexpr IntSetting MessageListSplitBar{"MsgDlg VBar", 0};
inline constexpr IntSetting FoundListSplitBar{"FindDlg VBar", 0};
inline constexpr IntSetting BookmarkListSplitBar{"BkMkDlg VBar", 0};
inline constexpr IntSetting ReplyPaneHeight{"MsgEditReply CY", 0}; // 0: as laid out

} // namespace Key
} // namespace zor
