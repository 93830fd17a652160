#include "resources/StringTable.h"

#include "resources/MessageTexts.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace zor {

namespace {

// Sorted by number; each text appears once. Bytes are code page 437: 0xE3 is the QWK line
// separator and 0xFE the bullet of the tear line.
constexpr MessageText kTexts[] = {
    {2, "ZOR/2 " ZOR_VERSION}, // its first six characters mark our own tear line
    // Tear line and tagline start: the tear line stands on a line of its own.
    {4, "---\xE3 \xFE ZOR/2 " ZOR_VERSION " \xFE "},
    {5, " * ZOR/2 " ZOR_VERSION " * "}, // Fidonet tagline prefix
    {8, "ZORMAIL.HLP"},                 // help library name
    {9, "ZOR Mail/2"},                  // title and message box caption
    {10, "An old reply packet exists for this bulletin board (%s).\r\rDo you want to delete this "
         "reply packet?\r\rNOTE:  Delete the reply packet if you have already uploaded it to your "
         "host bulletin board.\r\r"},
    {11, "Fatal Error!  Unable to create the character-cell screen!"}, // text viewer
    {12, "A QWK mail packet has been found from a previous session.\r\rDo you want to continue "
         "reading mail with this packet?\r\r"},
    // Packing and unpacking (archiver results).
    {13, "Unable to start the 'pack' process.  The program to perform archival was not "
         "found.\r\rCheck that the programs specified in the \"Setup->Archivers\" options dialog "
         "are accessible on your system.\r\r"},
    {14, "Unable to 'pack' this mail packet with updated mail information.\r\rAn internal error "
         "occured during the 'pack' process.\r\r"},
    {15, "Unable to 'pack' this mail packet with updated mail information.\r\rError %d was "
         "returned during the 'pack' process.\r\r"},
    {16, "Unable to 'pack' this mail packet.\r\rZOR Mail/2 was unable to determine the type of "
         "packer used to create the original mail packet.\r\r"},
    {17, "Unable to start the 'unpack' process.  The program to perform unarchival was not "
         "found.\r\rCheck that the programs specified in the \"Setup->Archivers\" options dialog "
         "are accessible on your system.\r\r"},
    {18, "Unable to 'unpack' this mail packet.\r\rAn internal error occured during the 'unpack' "
         "process.\r"},
    {19, "Unable to 'unpack' this mail packet.\r\rError %d was returned during the 'unpack' "
         "process.\r"},
    {20, "Unable to 'unpack' this mail packet.\r\rZOR Mail/2 was unable to determine the type of "
         "packer used to create this mail packet.\r\r"},
    {24, "An error occurred trying to start the editor for composing a reply to this "
         "message.\r\rCheck the 'Editor' setting in ZORMAIL.INI to resolve this problem.\r\r"},
    {25, "Clear the Bookmark List?"},
    {26, "Kill this reply?"},
    {27, "Could NOT create main window!"},
    {28, "No messages found.\r"},                                   // find
    {29, "The file '%s' could not be opened.  Message not saved."}, // recovery file, save
    {30, "A bookmark set has been saved for this mail packet.\r\rWould you like to return to the "
         "previous reading position?\r\r"},
    {31, "The bookmark set found in this packet is either out of date or corrupt.\r\rThe "
         "previous reading position cannot be restored.\r\r"},
    // The list dialogs could not be created; %x is the error code.
    {32, "Error %x while creating the messages dialog.\r"},
    {33, "Error %x while creating the conferences dialog.\r"},
    {34, "Error %x while creating the bookmarks dialog.\r"},
    {35, "Error %x while creating the find dialog.\r"},
    {36, "The mail packet for %s will be closed.\r\rSelect OK to exit ZOR Mail/2.\r"}, // exit
    {37, "Error loading help resource\r"},
    {38, "Error displaying help resource\r"},
    {39, "Unable to print.  There are no print queues defined on your system.\r"},
    {40, "Unable to print.  Open of the printer failed.  Ensure that you have at least one "
         "printer defined on your system.\r"},
    // Required header fields of a new message or reply.
    {48, "You must specify the 'From' field when creating a new message or replying to an "
         "existing message."},
    {49, "You must specify the 'To' field when creating a new message or replying to an "
         "existing message."},
    {50, "You must specify the 'Subject' field when creating a new message or replying to an "
         "existing message."},
    // Column titles of the message lists.
    {54, "To:"},
    {55, "From:"},
    {56, "Subject:"},
    {57, "Msg#:"},
    {58, "Date:"},
    {59, "Time:"},
    {60, "Read:"},
    {61, "Conference:"},
    // Column titles of the packet file list.
    {62, "Name:"},
    {63, "Size:"},
    {64, "Date:"},
    {65, "Time:"},
    // Loading a packet.
    // Where the reader stopped is ours: "Line 11 should hold the number of conferences."
    {66, "Unable to 'unpack' this mail packet.\r\rAn error occurred decoding the 'CONTROL.DAT' "
         "QWK component file. (Error %d)\r\r%s\r\r"},
    {67, "Unable to 'unpack' this mail packet.\r\rThe 'CONTROL.DAT' QWK component file is "
         "missing from the mail packet.\r\r"},
    {68, "Unable to 'unpack' this mail packet.\r\rAn error occurred decoding the 'MESSAGE.DAT' "
         "QWK component file. (Error %d)\r\r"},
    {69, "Unable to 'unpack' this mail packet.\r\rThe 'MESSAGE.DAT' QWK component file is "
         "missing from the mail packet.\r\r"},
    {70, "OK to delete this mail packet file?\r\r%s\r"}, // open-packet dialog
    // Steal tagline.
    {71, "There is no file specification set for the tagline file.  ZOR Mail/2 cannot save any "
         "stolen taglines."},
    {72, "Unable to open the following tagline file: [%s]\r\rPlease check the specification for "
         "your tagline file in the 'Tagline File' setting of ZORMAIL.INI.\r"},
    // Column titles of the conference list.
    {73, "Conf ID:"},
    {74, "Name:"},
    {75, "Msgs:"},
    {76, "Status:"},
    {77, "There are no messages before the current message which match your find criteria."},
    {78, "There are no messages after the current message which match your find criteria."},
    {79, "An error has occurred: the archiver program returned with errorlevel %d.\r\rYou may be "
         "able to view the output of the program to determine the cause of this problem.\r\rDo "
         "you wish to ignore this error and attempt to continue?\r\r"},
    // The reply packet fallback directory is the user's home directory.
    {80, "ZOR Mail/2 was unable to create the reply packet [%s.REP] in directory [%s].\r\rThe "
         "reply packet [%s.REP] will be placed in your home directory.\r"},
    // Ours: the cause, and only the files that hold the replies ("You may be able to salvage
    // the messages in the file [...] by packing it into [BBSID.REP] (using ZIP, LHA, etc).").
    {81, "ZOR Mail/2 failed to create the reply file [%s.REP].\r\r%s\r\r%s\r"},
    {82, "Error.  ZOR Mail/2 was unable to rename file '%s' to '%s'."},
    {83, "Can't create resources to display previously saved filenames."}, // save history
    // Packet configuration file.
    {84, "A configuration file for this bulletin board, '%s', already exists.\r\rDo you want to "
         "overwrite this configuration file?\r"},
    {85, "ZOR Mail/2 was unable to write the configuration file information for this "
         "packet.\r\rPlease check to see that the file '%s' is accessible and has not been "
         "marked as read-only.\r"},
    // Tool button hints, buttons 150 to 165.
    {86, "Next Message"},
    {87, "Previous Message"},
    {88, "Message List"},
    {89, "Conference List"},
    {90, "Open Mail Packet"},
    {91, "Save Current Message"},
    {92, "Print Current Message"},
    {93, "Next Subject"},
    {94, "Previous Subject"},
    {95, "Write New Message"},
    {96, "Reply To Message"},
    {97, "Find/Search"},
    {98, "Drop Bookmark"},
    {99, "Steal Tagline"},
    {100, "Page Message Down"},
    {101, "Page Message Up"},
    {104, "An error has occurred: the archiver program returned with errorlevel %d.\r\rDo you "
          "wish to ignore this error and attempt to continue?\r\r"},
    // Checks of the setup page fields.
    {105, "The following directory/file specification cannot be used as the path to your QWK "
          "mail files:\r\r'%s'\r\rDo you want to re-enter this path?\r"},
    {106, "The following directory/file specification cannot be used as the path to your reply "
          "mail files:\r\r'%s'\r\rDo you want to re-enter this path?\r"},
    {107, "The following file cannot be used as a path to save files to:\r\r'%s'\r\rDo you "
          "want to re-enter this path?\r"},
    {108, "The following file cannot be used as a path to your tagline file:\r\r'%s'\r\rDo you "
          "want to re-enter this path?\r"},
    {109, "The following file cannot be used as a path to your twits file:\r\r'%s'\r\rDo you "
          "want to re-enter this path?\r"},
    {110, "The following path cannot be opened as an executable program:\r\r'%s'\r\rDo you "
          "want to re-enter this path?\r"},
    {111, "You have edited this message without a save.  Do you want to abort these "
          "changes?\r\r"},
    {112, "%s\r\rThis reply packet exists from a previous mail session, and you have removed "
          "all the messages from your replies conference.\r\rDo you want to delete this old "
          "reply packet?\r"},
    {113, "There is a set of reply/new messages left from your last mail session with this "
          "packet (%s) that were not placed into an upload packet.\r\rWould you like to have ZOR "
          "Mail/2 recover these messages?"},
    {114, "You have not properly configured ZOR Mail/2 to perform an outline font "
          "print.\r\rPlease choose the 'File->Print Setup...' menu choice to open the print "
          "setup dialog and select an outline font or select 'Print Raw' and try again.\r"},
    {115, "Save ZOR Mail/2 setup?"},
    {116, "This message is too long to be shown completely.\r\rOnly its first %d lines are "
          "shown.\r"}, // message display
    {117, "There is no reply to this message."},
    {118, "The file you have specified:\r\r%s\r\rdoes not exist or is unavailable.  Please "
          "choose another file.\r"},
    {119, "The tagline file you have specified:\r\r%s\r\rdoes not exist or is unavailable.  "
          "Please choose another file for your taglines.\r"},
    {120, "Unable to edit the file specified:\r\r%s\r\r"},
    // Edit Tagline/Twit File with no file configured.
    {121, "There is no file specification set for the tagline file.\r\rPlease choose a tagline "
          "file with the 'Tagline File' setting in ZORMAIL.INI.\r"},
    {122, "There is no file specification set for the twit file.\r\rPlease choose a twit file "
          "with the 'Twit File' setting in ZORMAIL.INI.\r"},
    {123, "The reply/new messages you created during another session have been restored.  "
          "The ZOR Mail/2 recovery file keeps them until they are packed.  Do you want to pack "
          "your replies now?\r\r"},
    {124, "You may only have four internal editors open at a time for creating or replying to "
          "messages.\r\rClose one of them before you open another.\r"},
    {125, "Your ZOR Mail/2 INI file has been marked readonly.  Changes to your setup may not be "
          "possible if this file is not writeable.\r\rDo you wish to set your INI file to "
          "writeable?\r"},
    // Unpack diagnostics with ZORDEBUG.
    {126, "Debug: DosSetDefaultDisk( '%c' ) returned %d before unpack."},
    {127, "Debug: chdir( '%s' ) returned %d before unpack."},
    // Texts of our own, for failures the numbered texts above do not name.
    {200, "Unable to 'unpack' this mail packet.\r\rThe file '%s' cannot be read: %s.\r\r"},
    {201, "Your setup changes cannot be saved to the INI file '%s': %s.\r\rThe changes stay "
          "in effect until you exit ZOR Mail/2, but they will be lost then.\r"},
    {203, "Your ZOR Mail/2 INI file '%s' cannot be read: %s.\r\rZOR Mail/2 runs with its "
          "default setup and leaves that file alone.\r"},
    // Reply files and the recovery file.
    {204, "The BBS id '%s' in the 'CONTROL.DAT' file of this mail packet cannot be used as a "
          "file name.\r\rZOR Mail/2 cannot store replies or create a reply packet for this "
          "bulletin board.\r"},
    {205, "Reply/new messages from a mail session with this bulletin board (%s) were never "
          "placed into an upload packet.\r\rThey have been kept in the file '%s'.  ZOR Mail/2 "
          "will offer to recover them the next time you open a mail packet from this bulletin "
          "board.\r"},
    {206, "The message could not be written to the ZOR Mail/2 recovery file '%s': %s.\r\rThe "
          "message is kept for the reply packet of this session, but it cannot be recovered if "
          "ZOR Mail/2 ends before the replies are packed.\r"},
    {207, "The reply/new messages in the file '%s' could not be kept as '%s': %s.\r\rThe file "
          "stays in the ZOR Mail/2 temporary directory.\r"},
    // Opening a reply packet as a mail packet.
    {208, "Unable to 'unpack' this mail packet.\r\rThis is a reply packet: it holds the replies "
          "(%s) to the QWK mail packet of the bulletin board with the BBS id '%s', ready to be "
          "uploaded there, and no mail to read.\r\r"},
    // An archiver's exit code that says the disk was full (unzip's 50), instead of 79.
    {209, "An error has occurred: the disk is full, so the archiver program could not write "
          "all of its files (errorlevel %d).\r\rFree some space on the disk, then try "
          "again.\r\rDo you wish to ignore this error and attempt to continue?\r\r"},
    // Saving a message whose conference field names no conference of the packet.
    {214, "You must choose a conference from the 'Conference' list when creating a new message "
          "or replying to an existing message.  The Personal and Replies conferences cannot "
          "hold messages of their own."},
    // The saved reading state.
    {215, "The bookmark set for this mail packet could not be saved: the file '%s' cannot be "
          "written or removed (%s).\r\rZOR Mail/2 keeps the bookmark set in that file when the "
          "mail packet file '%s' cannot hold it.  The next time you open this mail packet, your "
          "current reading position cannot be restored.\r"},
    {216, "The bookmark set for this mail packet could not be saved: with %d messages and %d "
          "bookmarks it is larger than the %d bytes ZOR Mail/2 can keep.\r\rThe next time you "
          "open this mail packet, your current reading position cannot be restored.\r"},
    // Packet configuration files.
    {220, "The BBS id '%s' in the 'CONTROL.DAT' file of this mail packet cannot be used as a "
          "file name.\r\rZOR Mail/2 cannot save a configuration file for this bulletin "
          "board.\r"},
    // Text files exchanged with editors, and editors that do not wait.
    {221, "Some characters of the text in the file:\r\r%s\r\rhave no form in code page 437, "
          "the character set of QWK mail.  Each of them was replaced by '?'.\r"},
    {222, "The editor ended at once and left the file as it was:\r\r%s\r\rA terminal that "
          "hands its window to a server process returns before the editor has run.  Give the "
          "'Terminal' setting a form that waits, such as \"gnome-terminal --wait --\", "
          "\"konsole --nofork -e\", \"xfce4-terminal --disable-server -x\" or \"xterm -e\"; an "
          "editor that opens in a window it already has needs its own option to wait (such as "
          "\"gedit --wait\" or \"code --wait\").\r\rZOR Mail/2 did not read the file back.\r"},
    // unzip's or zorunzip's exit code for an archive it cannot read (2, 3, 9), instead of 79;
    // the unpacker's last line, then the code.
    {225, "The packet is damaged or is not a whole archive: the unpacker could not read "
          "it.\r\rThe unpacker said: %s\r\r(The archiver program returned with errorlevel "
          "%d.)\r\rDo you wish to ignore this error and attempt to continue?\r\r"},
    // Saving messages into a text file.
    {230, "The file '%s' could not be written (%s).  Message not saved; the file holds what it "
          "held before."},
    // Printing: a job that the printer's queue did not take to its end.
    {240, "Unable to print.  The print job for '%s' failed on its way to the printer.\r\rThe "
          "message was not printed, or not completely.\r"},
    // The message display: a message whose codes expand past what is shown of a message.
    {260, "This message is too big to show whole.  Only its first part is shown."},
    {261, "Preparing this big message for display..."},
    // Status texts that name a file: the path goes in for the "%s".
    {262, "Replies packed into %s"},
    {263, "%d reply taken over from %s"},
    {264, "%d replies taken over from %s"},
    // MESSAGES.DAT larger than the message image holds: refused before unpacking, or
    // loaded in part when another unpacker wrote it.
    {270, "Unable to 'unpack' this mail packet.\r\rIts 'MESSAGES.DAT' QWK component file is %s "
          "bytes, too large: ZOR Mail/2 can read at most %s bytes of it.\r\r"},
    {271, "The 'MESSAGES.DAT' QWK component file of this mail packet is %s bytes, too large: "
          "ZOR Mail/2 can hold at most %s bytes of it.\r\rOnly its first %d messages have "
          "been loaded; the rest of the file was left out.\r\r"},
    // A MESSAGES.DAT cut short, on the status line and in the listing.
    {272, "MESSAGES.DAT is damaged: it ends before %d messages that the index files name, and "
          "they are missing."},
    {273, "MESSAGES.DAT is damaged: it ends inside the last message, which is cut short; any "
          "messages after it are missing."},
    {274, "MESSAGES.DAT is damaged: it ends inside a message, which is cut short, and %d "
          "messages after it that the index files name are missing."},
    // A second start and the reader that runs already.
    {280, "ZOR Mail is running but busy, and has not answered yet.\r\rThe packet '%s' was "
          "handed over to it and opens there as soon as it is free.\r"},
    {281, "ZOR Mail is running but busy, and has not answered yet.\r\rIts window comes to the "
          "front as soon as it is free.\r"},
    {282, "ZOR Mail is already running with the work directory\r%s\rbut does not answer, so "
          "the packet '%s' was not handed over to it and was not opened.\r\rOnly one copy can "
          "use the work directory at a time.\r"},
    {283, "ZOR Mail is already running with the work directory\r%s\rbut does not "
          "answer.\r\rOnly one copy can use the work directory at a time.\r"},
    {284, "The running ZOR Mail ended before it took the packet '%s': the packet was not "
          "opened.\r"},
    // Polls: the tally shown under a poll message.
    {310, "Votes in this packet: %d"},
    {311, "A vote may pick up to %d answers."},
    {312, "This poll is closed."},
};

constexpr bool StrictlyAscending() {
    for (std::size_t i = 1; i < std::size(kTexts); ++i) {
        if (kTexts[i - 1].number >= kTexts[i].number) {
            return false;
        }
    }
    return kTexts[0].number >= 1 && kTexts[std::size(kTexts) - 1].number <= 319;
}
static_assert(StrictlyAscending(), "texts must be sorted by number, each number once, 1..319");

} // namespace

std::span<const MessageText> MessageTextTable() {
    return kTexts;
}

std::string LoadMessageString(int number, std::size_t bufferSize) {
    const auto it = std::ranges::lower_bound(kTexts, number, {}, &MessageText::number);
    if (bufferSize == 0 || it == std::end(kTexts) || it->number != number) {
        return {};
    }
    return std::string(std::string_view(it->text).substr(0, bufferSize - 1));
}

} // namespace zor
