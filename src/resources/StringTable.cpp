/*
 * Keeps the program's wording in one constant table keyed by Text number and hands it out in two
 * ways: a single text looked up by number, or the whole table as a view. The lookup is a binary
 * search, so it depends on the table being in ascending order, and a check run by the compiler
 * stops the build when that order is broken. Texts leave here as stored: code page 437 bytes, "\r"
 * for line breaks and printf placeholders still unfilled, so filling them in is left to the
 * caller. Nothing here changes at run time, so there is no setup call and no order of calls to
 * keep.
 */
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
    {Text::ProgramMark, "ZOR/2 " ZOR_VERSION}, // its first six characters mark our own tear line
    // Tear line and tagline start: the tear line stands on a line of its own.
    {Text::TearLine, "---\xE3 \xFE ZOR/2 " ZOR_VERSION " \xFE "},
    {Text::FidonetTaglinePrefix, " * ZOR/2 " ZOR_VERSION " * "}, // Fidonet tagline prefix
    {Text::HelpLibrary, "ZORMAIL.HLP"},                          // help library name
    {Text::Title, "ZOR Mail/2"},                                 // title and message box caption
    {Text::DeleteOldReplyPacket,
     "An old reply packet exists for this bulletin board (%s).\r\rDo you want to delete this "
     "reply packet?\r\rNOTE:  Delete the reply packet if you have already uploaded it to your "
     "host bulletin board.\r\r"},
    {Text::ViewerScreenFailed,
     "Fatal Error!  Unable to create the character-cell screen!"}, // text viewer
    {Text::ContinueWithOldPacket,
     "A QWK mail packet has been found from a previous session.\r\rDo you want to continue "
     "reading mail with this packet?\r\r"},
    // Packing and unpacking (archiver results).
    {Text::PackerNotFound,
     "Unable to start the 'pack' process.  The program to perform archival was not "
     "found.\r\rCheck that the programs specified in the \"Setup->Archivers\" options dialog "
     "are accessible on your system.\r\r"},
    {Text::PackInternalError,
     "Unable to 'pack' this mail packet with updated mail information.\r\rAn internal error "
     "occured during the 'pack' process.\r\r"},
    {Text::PackFailedWithCode,
     "Unable to 'pack' this mail packet with updated mail information.\r\rError %d was "
     "returned during the 'pack' process.\r\r"},
    {Text::PackerUnknown,
     "Unable to 'pack' this mail packet.\r\rZOR Mail/2 was unable to determine the type of "
     "packer used to create the original mail packet.\r\r"},
    {Text::UnpackerNotFound,
     "Unable to start the 'unpack' process.  The program to perform unarchival was not "
     "found.\r\rCheck that the programs specified in the \"Setup->Archivers\" options dialog "
     "are accessible on your system.\r\r"},
    {Text::UnpackInternalError,
     "Unable to 'unpack' this mail packet.\r\rAn internal error occured during the 'unpack' "
     "process.\r"},
    {Text::UnpackFailedWithCode,
     "Unable to 'unpack' this mail packet.\r\rError %d was returned during the 'unpack' "
     "process.\r"},
    {Text::UnpackerUnknown,
     "Unable to 'unpack' this mail packet.\r\rZOR Mail/2 was unable to determine the type of "
     "packer used to create this mail packet.\r\r"},
    {Text::EditorStartFailed,
     "An error occurred trying to start the editor for composing a reply to this "
     "message.\r\rCheck the 'Editor' setting in ZORMAIL.INI to resolve this problem.\r\r"},
    {Text::ClearBookmarks, "Clear the Bookmark List?"},
    {Text::KillReply, "Kill this reply?"},
    {Text::MainWindowFailed, "Could NOT create main window!"},
    {Text::NoMessagesFound, "No messages found.\r"}, // find
    {Text::SaveFileOpenFailed,
     "The file '%s' could not be opened.  Message not saved."}, // recovery file, save
    {Text::RestoreReadingPosition,
     "A bookmark set has been saved for this mail packet.\r\rWould you like to return to the "
     "previous reading position?\r\r"},
    {Text::BookmarksOutOfDate,
     "The bookmark set found in this packet is either out of date or corrupt.\r\rThe "
     "previous reading position cannot be restored.\r\r"},
    // The list dialogs could not be created; %x is the error code.
    {Text::MessagesDialogFailed, "Error %x while creating the messages dialog.\r"},
    {Text::ConferencesDialogFailed, "Error %x while creating the conferences dialog.\r"},
    {Text::BookmarksDialogFailed, "Error %x while creating the bookmarks dialog.\r"},
    {Text::FindDialogFailed, "Error %x while creating the find dialog.\r"},
    {Text::ClosePacketAndExit,
     "The mail packet for %s will be closed.\r\rSelect OK to exit ZOR Mail/2.\r"}, // exit
    {Text::HelpLoadFailed, "Error loading help resource\r"},
    {Text::HelpDisplayFailed, "Error displaying help resource\r"},
    {Text::NoPrintQueues, "Unable to print.  There are no print queues defined on your system.\r"},
    {Text::PrinterOpenFailed,
     "Unable to print.  Open of the printer failed.  Ensure that you have at least one "
     "printer defined on your system.\r"},
    // Required header fields of a new message or reply.
    {Text::FromFieldMissing,
     "You must specify the 'From' field when creating a new message or replying to an "
     "existing message."},
    {Text::ToFieldMissing,
     "You must specify the 'To' field when creating a new message or replying to an "
     "existing message."},
    {Text::SubjectFieldMissing,
     "You must specify the 'Subject' field when creating a new message or replying to an "
     "existing message."},
    // Column titles of the message lists.
    {Text::ColumnTo, "To:"},
    {Text::ColumnFrom, "From:"},
    {Text::ColumnSubject, "Subject:"},
    {Text::ColumnNumber, "Msg#:"},
    {Text::ColumnDate, "Date:"},
    {Text::ColumnTime, "Time:"},
    {Text::ColumnRead, "Read:"},
    {Text::ColumnConference, "Conference:"},
    // Column titles of the packet file list.
    {Text::ColumnFileName, "Name:"},
    {Text::ColumnFileSize, "Size:"},
    {Text::ColumnFileDate, "Date:"},
    {Text::ColumnFileTime, "Time:"},
    // Loading a packet.
    // Where the reader stopped is ours: "Line 11 should hold the number of conferences."
    {Text::ControlFileDamaged,
     "Unable to 'unpack' this mail packet.\r\rAn error occurred decoding the 'CONTROL.DAT' "
     "QWK component file. (Error %d)\r\r%s\r\r"},
    {Text::ControlFileMissing,
     "Unable to 'unpack' this mail packet.\r\rThe 'CONTROL.DAT' QWK component file is "
     "missing from the mail packet.\r\r"},
    {Text::MessagesFileDamaged,
     "Unable to 'unpack' this mail packet.\r\rAn error occurred decoding the 'MESSAGE.DAT' "
     "QWK component file. (Error %d)\r\r"},
    {Text::MessagesFileMissing,
     "Unable to 'unpack' this mail packet.\r\rThe 'MESSAGE.DAT' QWK component file is "
     "missing from the mail packet.\r\r"},
    {Text::DeletePacketFile, "OK to delete this mail packet file?\r\r%s\r"}, // open-packet dialog
    // Steal tagline.
    {Text::NoTaglineFileToSteal,
     "There is no file specification set for the tagline file.  ZOR Mail/2 cannot save any "
     "stolen taglines."},
    {Text::TaglineFileOpenFailed,
     "Unable to open the following tagline file: [%s]\r\rPlease check the specification for "
     "your tagline file in the 'Tagline File' setting of ZORMAIL.INI.\r"},
    // Column titles of the conference list.
    {Text::ColumnConferenceId, "Conf ID:"},
    {Text::ColumnConferenceName, "Name:"},
    {Text::ColumnConferenceMessages, "Msgs:"},
    {Text::ColumnConferenceStatus, "Status:"},
    {Text::NoMatchBefore,
     "There are no messages before the current message which match your find criteria."},
    {Text::NoMatchAfter,
     "There are no messages after the current message which match your find criteria."},
    {Text::ArchiverFailedSeeOutput,
     "An error has occurred: the archiver program returned with errorlevel %d.\r\rYou may be "
     "able to view the output of the program to determine the cause of this problem.\r\rDo "
     "you wish to ignore this error and attempt to continue?\r\r"},
    // The reply packet fallback directory is the user's home directory.
    {Text::ReplyPacketToHome,
     "ZOR Mail/2 was unable to create the reply packet [%s.REP] in directory [%s].\r\rThe "
     "reply packet [%s.REP] will be placed in your home directory.\r"},
    // Ours: the cause, and only the files that hold the replies ("You may be able to salvage
    // the messages in the file [...] by packing it into [BBSID.REP] (using ZIP, LHA, etc).").
    {Text::ReplyPacketFailed, "ZOR Mail/2 failed to create the reply file [%s.REP].\r\r%s\r\r%s\r"},
    {Text::RenameFailed, "Error.  ZOR Mail/2 was unable to rename file '%s' to '%s'."},
    {Text::SaveHistoryFailed,
     "Can't create resources to display previously saved filenames."}, // save history
    // Packet configuration file.
    {Text::OverwriteConfiguration,
     "A configuration file for this bulletin board, '%s', already exists.\r\rDo you want to "
     "overwrite this configuration file?\r"},
    {Text::ConfigurationWriteFailed,
     "ZOR Mail/2 was unable to write the configuration file information for this "
     "packet.\r\rPlease check to see that the file '%s' is accessible and has not been "
     "marked as read-only.\r"},
    // Tool button hints, buttons 150 to 165.
    {Text::HintNextMessage, "Next Message"},
    {Text::HintPreviousMessage, "Previous Message"},
    {Text::HintMessageList, "Message List"},
    {Text::HintConferenceList, "Conference List"},
    {Text::HintOpenPacket, "Open Mail Packet"},
    {Text::HintSaveMessage, "Save Current Message"},
    {Text::HintPrintMessage, "Print Current Message"},
    {Text::HintNextSubject, "Next Subject"},
    {Text::HintPreviousSubject, "Previous Subject"},
    {Text::HintWriteNew, "Write New Message"},
    {Text::HintReply, "Reply To Message"},
    {Text::HintFind, "Find/Search"},
    {Text::HintDropBookmark, "Drop Bookmark"},
    {Text::HintStealTagline, "Steal Tagline"},
    {Text::HintPageDown, "Page Message Down"},
    {Text::HintPageUp, "Page Message Up"},
    {Text::ArchiverFailed,
     "An error has occurred: the archiver program returned with errorlevel %d.\r\rDo you "
     "wish to ignore this error and attempt to continue?\r\r"},
    // Checks of the setup page fields.
    {Text::BadPacketPath,
     "The following directory/file specification cannot be used as the path to your QWK "
     "mail files:\r\r'%s'\r\rDo you want to re-enter this path?\r"},
    {Text::BadReplyPath,
     "The following directory/file specification cannot be used as the path to your reply "
     "mail files:\r\r'%s'\r\rDo you want to re-enter this path?\r"},
    {Text::BadSavePath,
     "The following file cannot be used as a path to save files to:\r\r'%s'\r\rDo you "
     "want to re-enter this path?\r"},
    {Text::BadTaglinePath,
     "The following file cannot be used as a path to your tagline file:\r\r'%s'\r\rDo you "
     "want to re-enter this path?\r"},
    {Text::BadTwitPath,
     "The following file cannot be used as a path to your twits file:\r\r'%s'\r\rDo you "
     "want to re-enter this path?\r"},
    {Text::BadProgramPath,
     "The following path cannot be opened as an executable program:\r\r'%s'\r\rDo you "
     "want to re-enter this path?\r"},
    {Text::AbandonEdits, "You have edited this message without a save.  Do you want to abort these "
                         "changes?\r\r"},
    {Text::DeleteEmptiedReplyPacket,
     "%s\r\rThis reply packet exists from a previous mail session, and you have removed "
     "all the messages from your replies conference.\r\rDo you want to delete this old "
     "reply packet?\r"},
    {Text::RecoverReplies,
     "There is a set of reply/new messages left from your last mail session with this "
     "packet (%s) that were not placed into an upload packet.\r\rWould you like to have ZOR "
     "Mail/2 recover these messages?"},
    {Text::OutlineFontNotSet,
     "You have not properly configured ZOR Mail/2 to perform an outline font "
     "print.\r\rPlease choose the 'File->Print Setup...' menu choice to open the print "
     "setup dialog and select an outline font or select 'Print Raw' and try again.\r"},
    {Text::SaveSetup, "Save ZOR Mail/2 setup?"},
    {Text::MessageTooLong,
     "This message is too long to be shown completely.\r\rOnly its first %d lines are "
     "shown.\r"}, // message display
    {Text::NoReply, "There is no reply to this message."},
    {Text::FileUnavailable,
     "The file you have specified:\r\r%s\r\rdoes not exist or is unavailable.  Please "
     "choose another file.\r"},
    {Text::TaglineFileUnavailable,
     "The tagline file you have specified:\r\r%s\r\rdoes not exist or is unavailable.  "
     "Please choose another file for your taglines.\r"},
    {Text::EditFileFailed, "Unable to edit the file specified:\r\r%s\r\r"},
    // Edit Tagline/Twit File with no file configured.
    {Text::NoTaglineFile,
     "There is no file specification set for the tagline file.\r\rPlease choose a tagline "
     "file with the 'Tagline File' setting in ZORMAIL.INI.\r"},
    {Text::NoTwitFile,
     "There is no file specification set for the twit file.\r\rPlease choose a twit file "
     "with the 'Twit File' setting in ZORMAIL.INI.\r"},
    {Text::PackRestoredReplies,
     "The reply/new messages you created during another session have been restored.  "
     "The ZOR Mail/2 recovery file keeps them until they are packed.  Do you want to pack "
     "your replies now?\r\r"},
    {Text::TooManyEditors,
     "You may only have four internal editors open at a time for creating or replying to "
     "messages.\r\rClose one of them before you open another.\r"},
    {Text::SettingsReadOnly,
     "Your ZOR Mail/2 INI file has been marked readonly.  Changes to your setup may not be "
     "possible if this file is not writeable.\r\rDo you wish to set your INI file to "
     "writeable?\r"},
    // Unpack diagnostics with ZORDEBUG.
    {Text::DebugSetDisk, "Debug: DosSetDefaultDisk( '%c' ) returned %d before unpack."},
    {Text::DebugChangeDir, "Debug: chdir( '%s' ) returned %d before unpack."},
    // Get New Mail. Each names the board; nothing already on disk is lost in any of them.
    {Text::GetMailFetched, "The new mail packet from %s was saved as '%s'."},
    {Text::GetMailNoNewMail, "%s has no new messages for you."},
    {Text::GetMailRepliesSentNoNewMail,
     "Your replies were sent to %s (the reply packet is now '%s'); it has no new messages "
     "for you."},
    {Text::GetMailCancelled, "Get New Mail from %s was cancelled; no part of a packet was kept."},
    {Text::GetMailWrongPassword, "%s did not accept the user name '%s' with its password."},
    {Text::GetMailRefused, "%s could not be reached at '%s': the connection was refused or "
                           "the host is unknown."},
    {Text::GetMailTimedOut,
     "%s stopped answering for %s seconds, so the transfer was given up; nothing half "
     "fetched was kept."},
    {Text::GetMailDiskFull,
     "The disk is full: the packet from %s could not be saved in '%s'; nothing half "
     "fetched was kept."},
    {Text::GetMailCertificateNotTrusted,
     "%s shows a certificate that this computer does not trust (SHA-256 %s), so nothing "
     "was sent or fetched."},
    {Text::GetMailCertificateChanged,
     "The certificate of %s is no longer the one you trusted: it is now SHA-256 %s.  "
     "Someone may be posing as the board, so nothing was sent or fetched.  If its sysop "
     "has renewed the certificate, press Forget beside it in the board's setup (Options, "
     "Boards page), then get new mail again to trust the new one."},
    {Text::GetMailTlsFailure, "No secure connection to %s could be made: %s."},
    {Text::GetMailUnusableBoard,
     "The board %s cannot be used: its BBS id '%s' or one of its remote file names cannot "
     "name a file."},
    {Text::GetMailFailed, "Get New Mail from %s failed: %s."},
    {Text::GetMailReplyNotMoved,
     "Your replies were sent to %s, but the reply packet '%s' could not be moved into its "
     "'sent' folder.  Move or delete it yourself, or the next Get New Mail sends it "
     "again."},
    {Text::GetMailNoBoards,
     "No board is set up to get new mail from.  Add one on the Boards page of the setup."},
    {Text::GetMailUnknownBoard, "No board is named '%s'; the boards set up are: %s."},
    {Text::GetMailNoPassword,
     "No password for %s: the secret store holds none (or no store answers), and none can "
     "be asked for without a terminal.  Type it once on the Boards page of the setup, or run "
     "zormail --get on a terminal."},
    {Text::GetMailRepliesSent, "Your replies were sent to %s; the reply packet is now '%s'."},
    {Text::HintGetNewMail, "Get New Mail"},
    {Text::GetMailReplyNotWhole,
     "The reply packet '%s' is not a whole archive (is it still being written?), so it "
     "was not sent to %s; it stays for the next Get New Mail."},

    // The boards of the setup notebook.
    {Text::BoardNameMissing, "Please give the board a name.\r"},
    {Text::BoardNameTaken,
     "Another board is already named '%s'.\r\rPlease choose another name for this one.\r"},
    {Text::BoardBbsIdUnfit,
     "The BBS id '%s' cannot name a mail packet.\r\rGive the id the board puts in the "
     "names of its packets (BBSID.QWK): up to 8 letters or digits.\r"},
    {Text::BoardHostUnfit,
     "'%s' is no host name.\r\rGive the board's host name or address alone, such as "
     "bbs.example.org, without 'ftp://' or a path.\r"},
    {Text::BoardRemoteNameUnfit,
     "The remote file name '%s' cannot be used.\r\rGive a file name alone, as the board "
     "serves it at the top of its FTP server, without '/' or '..'; a web board's may be a "
     "path on its server, such as 'qwk.ssjs' or 'bbs/qwk.ssjs', without '..'.\r"},
    {Text::BoardFolderUnfit,
     "The packet folder '%s' is not an existing directory.\r\rPlease choose the folder "
     "where this board's packets are to land.\r"},
    {Text::BoardFieldHasControls,
     "The fields of a board cannot hold control characters, such as a tab or a line "
     "break.\r"},
    {Text::BoardPasswordKeptForRun,
     "No secret store answers, so the password of the board '%s' is kept only until ZOR "
     "Mail/2 ends; after that it is asked for at the next connection.\r\rA desktop "
     "keyring (GNOME Keyring or KWallet) keeps it for good.\r"},
    {Text::RemoveBoard,
     "Do you want to remove the board '%s'?\r\rIts password is removed from the secret "
     "store too.\r"},
    {Text::GetMailNoFreePacketName,
     "The new mail of %s was not fetched: every name it may take in '%s' (%s.QWK, .QW1 to "
     ".Q99) holds a packet you have not opened yet.  Open the packets you want to keep, or "
     "delete those you have read, then Get New Mail again; the new mail waits on the board "
     "and no packet was changed."},
    // Votes and polls.
    {Text::VotePollClosed, "This poll is closed: it takes no more votes."},
    {Text::VoteTooManyAnswers, "This poll takes at most %d answers in one vote.  Clear the "
                               "answers you want least, then vote again."},
    {Text::VoteNoAnswer, "Pick at least one answer before you vote."},
    {Text::VoteNoMessageId,
     "This message cannot be voted on: the mail packet gives it no Message-ID, by which "
     "the bulletin board would find it."},
    {Text::YouVoted, "You voted: %s"},
    {Text::MessageVotes, "votes +%d -%d"},
    {Text::YouVotedUp, ", yours +"},
    {Text::YouVotedDown, ", yours -"},
    {Text::VotedAlready,
     "The bulletin board has counted your vote here already, and it takes one vote from "
     "each user."},
    {Text::PollNeedsAnswers,
     "A poll needs a question and from 2 to 16 answers, one answer to a line."},
    {Text::VoteNotPoll, "This message is no poll.  Use Up-vote or Down-vote to vote on it."},
    {Text::VotePollMissing,
     "The poll this vote answers is not in this mail packet, so the vote cannot be changed "
     "here.  You may kill it, and vote again when the poll is in a packet."},
    // The message archive: every message of every packet opened.
    {Text::ArchiveDamaged,
     "The message archive '%s' is damaged: it can neither be searched nor added to.\r\rDo you "
     "want to rebuild it now?  The messages that can still be read are kept, and the damaged "
     "file stays beside it with '.damaged' added to its name.\r\rReading packets goes on "
     "either way.\r"},
    {Text::ArchiveLocked,
     "The message archive '%s' is in use by another program.  This packet was not added to it "
     "now; it is added the next time you open it.\r\rReading goes on as usual.\r"},
    {Text::ArchiveFailed,
     "The message archive '%s' could not be written, so this packet was not added to it: "
     "%s.\r\rReading goes on as usual.\r"},
    {Text::ArchiveRebuilt,
     "The message archive '%s' was rebuilt.  It holds the %s messages that could be read.\r"},
    {Text::ArchiveRebuildFailed,
     "The message archive '%s' could not be rebuilt.  Move it away or delete it, and the next "
     "packet you open starts a new one.\r"},
    {Text::ArchiveNoBoardPacket,
     "To reply to this message, open a packet of its board, %s, first.  The reply goes into "
     "that packet's replies.\r"},
    {Text::ArchiveNoConference,
     "The open packet of %s does not have the conference '%s' this message was written in, so "
     "a reply to it has nowhere to go.  Select that conference at the board, then reply from "
     "the next packet.\r"},
    // Texts of our own, for failures the numbered texts above do not name.
    {Text::PacketUnreadable,
     "Unable to 'unpack' this mail packet.\r\rThe file '%s' cannot be read: %s.\r\r"},
    {Text::SettingsWriteFailed,
     "Your setup changes cannot be saved to the INI file '%s': %s.\r\rThe changes stay "
     "in effect until you exit ZOR Mail/2, but they will be lost then.\r"},
    {Text::SettingsReadFailed,
     "Your ZOR Mail/2 INI file '%s' cannot be read: %s.\r\rZOR Mail/2 runs with its "
     "default setup and leaves that file alone.\r"},
    // Reply files and the recovery file.
    {Text::BbsIdUnfitForReplies,
     "The BBS id '%s' in the 'CONTROL.DAT' file of this mail packet cannot be used as a "
     "file name.\r\rZOR Mail/2 cannot store replies or create a reply packet for this "
     "bulletin board.\r"},
    {Text::RepliesKeptUnsent,
     "Reply/new messages from a mail session with this bulletin board (%s) were never "
     "placed into an upload packet.\r\rThey have been kept in the file '%s'.  ZOR Mail/2 "
     "will offer to recover them the next time you open a mail packet from this bulletin "
     "board.\r"},
    {Text::RecoveryWriteFailed,
     "The message could not be written to the ZOR Mail/2 recovery file '%s': %s.\r\rThe "
     "message is kept for the reply packet of this session, but it cannot be recovered if "
     "ZOR Mail/2 ends before the replies are packed.\r"},
    {Text::UnsentKeepFailed,
     "The reply/new messages in the file '%s' could not be kept as '%s': %s.\r\rThe file "
     "stays in the ZOR Mail/2 temporary directory.\r"},
    // Opening a reply packet as a mail packet.
    {Text::PacketIsReplyPacket,
     "Unable to 'unpack' this mail packet.\r\rThis is a reply packet: it holds the replies "
     "(%s) to the QWK mail packet of the bulletin board with the BBS id '%s', ready to be "
     "uploaded there, and no mail to read.\r\r"},
    // An archiver's exit code that says the disk was full (unzip's 50), instead of 79.
    {Text::ArchiverDiskFull,
     "An error has occurred: the disk is full, so the archiver program could not write "
     "all of its files (errorlevel %d).\r\rFree some space on the disk, then try "
     "again.\r\rDo you wish to ignore this error and attempt to continue?\r\r"},
    // Saving a message whose conference field names no conference of the packet.
    {Text::ConferenceMissing,
     "You must choose a conference from the 'Conference' list when creating a new message "
     "or replying to an existing message.  The Personal and Replies conferences cannot "
     "hold messages of their own."},
    // The saved reading state.
    {Text::ReadingStateWriteFailed,
     "The bookmark set for this mail packet could not be saved: the file '%s' cannot be "
     "written or removed (%s).\r\rZOR Mail/2 keeps the bookmark set in that file when the "
     "mail packet file '%s' cannot hold it.  The next time you open this mail packet, your "
     "current reading position cannot be restored.\r"},
    {Text::ReadingStateTooLarge,
     "The bookmark set for this mail packet could not be saved: with %d messages and %d "
     "bookmarks it is larger than the %d bytes ZOR Mail/2 can keep.\r\rThe next time you "
     "open this mail packet, your current reading position cannot be restored.\r"},
    // Packet configuration files.
    {Text::BbsIdUnfitForConfiguration,
     "The BBS id '%s' in the 'CONTROL.DAT' file of this mail packet cannot be used as a "
     "file name.\r\rZOR Mail/2 cannot save a configuration file for this bulletin "
     "board.\r"},
    // Text files exchanged with editors, and editors that do not wait.
    {Text::CharactersReplaced,
     "Some characters of the text in the file:\r\r%s\r\rhave no form in code page 437, "
     "the character set of QWK mail.  Each of them was replaced by '?'.\r"},
    {Text::EditorReturnedAtOnce,
     "The editor ended at once and left the file as it was:\r\r%s\r\rA terminal that "
     "hands its window to a server process returns before the editor has run.  Give the "
     "'Terminal' setting a form that waits, such as \"gnome-terminal --wait --\", "
     "\"konsole --nofork -e\", \"xfce4-terminal --disable-server -x\" or \"xterm -e\"; an "
     "editor that opens in a window it already has needs its own option to wait (such as "
     "\"gedit --wait\" or \"code --wait\").\r\rZOR Mail/2 did not read the file back.\r"},
    // unzip's or zorunzip's exit code for an archive it cannot read (2, 3, 9), instead of 79;
    // the unpacker's last line, then the code.
    {Text::PacketDamaged,
     "The packet is damaged or is not a whole archive: the unpacker could not read "
     "it.\r\rThe unpacker said: %s\r\r(The archiver program returned with errorlevel "
     "%d.)\r\rDo you wish to ignore this error and attempt to continue?\r\r"},
    // Saving messages into a text file.
    {Text::SaveFileWriteFailed,
     "The file '%s' could not be written (%s).  Message not saved; the file holds what it "
     "held before."},
    // Printing: a job that the printer's queue did not take to its end.
    {Text::PrintJobFailed,
     "Unable to print.  The print job for '%s' failed on its way to the printer.\r\rThe "
     "message was not printed, or not completely.\r"},
    // The message display: a message whose codes expand past what is shown of a message.
    {Text::MessageTooBig, "This message is too big to show whole.  Only its first part is shown."},
    {Text::PreparingBigMessage, "Preparing this big message for display..."},
    // MESSAGES.DAT larger than the message image holds: refused before unpacking, or
    // loaded in part when another unpacker wrote it.
    // Status texts that name files: the program's words around a path spelled as it is.
    {Text::RepliesPackedInto, "Replies packed into %s"},
    {Text::ReplyTakenOver, "%d reply taken over from %s"},
    {Text::RepliesTakenOver, "%d replies taken over from %s"},
    {Text::MessagesFileTooLarge,
     "Unable to 'unpack' this mail packet.\r\rIts 'MESSAGES.DAT' QWK component file is %s "
     "bytes, too large: ZOR Mail/2 can read at most %s bytes of it.\r\r"},
    {Text::MessagesFileLoadedInPart,
     "The 'MESSAGES.DAT' QWK component file of this mail packet is %s bytes, too large: "
     "ZOR Mail/2 can hold at most %s bytes of it.\r\rOnly its first %d messages have "
     "been loaded; the rest of the file was left out.\r\r"},
    // A MESSAGES.DAT cut short, on the status line and in the listing.
    {Text::MessagesFileMissingMessages,
     "MESSAGES.DAT is damaged: it ends before %d messages that the index files name, and "
     "they are missing."},
    {Text::MessagesFileLastCut,
     "MESSAGES.DAT is damaged: it ends inside the last message, which is cut short; any "
     "messages after it are missing."},
    {Text::MessagesFileCutAndMissing,
     "MESSAGES.DAT is damaged: it ends inside a message, which is cut short, and %d "
     "messages after it that the index files name are missing."},
    // A second start and the reader that runs already.
    {Text::ReaderBusyPacketHandedOver,
     "ZOR Mail is running but busy, and has not answered yet.\r\rThe packet '%s' was "
     "handed over to it and opens there as soon as it is free.\r"},
    {Text::ReaderBusy,
     "ZOR Mail is running but busy, and has not answered yet.\r\rIts window comes to the "
     "front as soon as it is free.\r"},
    {Text::ReaderSilentPacketKept,
     "ZOR Mail is already running with the work directory\r%s\rbut does not answer, so "
     "the packet '%s' was not handed over to it and was not opened.\r\rOnly one copy can "
     "use the work directory at a time.\r"},
    {Text::ReaderSilent, "ZOR Mail is already running with the work directory\r%s\rbut does not "
                         "answer.\r\rOnly one copy can use the work directory at a time.\r"},
    {Text::ReaderEndedBeforePacket,
     "The running ZOR Mail ended before it took the packet '%s': the packet was not "
     "opened.\r"},
    // A damaged Blue Wave packet, on the status line and in the listing.
    {Text::BlueWaveDamaged, "This Blue Wave packet is damaged: %s."},
    {Text::BlueWaveCutRecords, "%d of its files end inside a record, which was left out"},
    {Text::BlueWaveMissingMessages,
     "%d messages that the MIX file counts are past the end of the FTI file, and missing"},
    {Text::BlueWaveTextsOutside,
     "the texts of %d messages lie outside the DAT file, and are cut short"},
    {Text::BlueWaveUnknownAreas,
     "the messages of %d areas that the INF file does not list were left out"},
    {Text::BlueWaveInfDamaged,
     "Unable to 'unpack' this mail packet.\r\rIts '%s' Blue Wave component file is %s "
     "bytes, too short to hold the description of the board.\r\r"},
    {Text::BlueWaveReplyPacket,
     "Unable to 'unpack' this mail packet.\r\rThis is a Blue Wave reply packet: it holds "
     "the replies (%s) to the mail packet of the board with the packet id '%s', ready to be "
     "uploaded there, and no mail to read.\r\r"},
    {Text::BlueWaveNoConfiguration,
     "The board of the Blue Wave packet '%s' takes no offline configuration, so the areas "
     "added or dropped here are not sent.\r\rAdd or drop them at the board itself.\r"},
    {Text::NetmailAddressInvalid,
     "A netmail message needs the FidoNet address it goes to.\r\rType it in the At field as "
     "zone:net/node, or zone:net/node.point for a point, for example 1:234/56 or 2:345/678.9.\r"},
    // Spell checking of replies.
    {Text::SpellingDictionaryMissing,
     "The spelling dictionary %s is not installed in %s, so your replies are not checked for "
     "spelling.\r\rInstall the package %s to check them, or choose another dictionary (or Off) "
     "under Spelling on the Replies page of Setup. Writing replies works as before.\r"},
    {Text::PersonalWordNotSaved,
     "The word '%s' could not be added to your word list %s: %s.\r\rIt counts as right until "
     "ZOR Mail ends.\r"},
    // Polls: the tally shown under a poll message.
    {Text::PollVotes, "Votes in this packet: %d"},
    {Text::PollMaxAnswers, "A vote may pick up to %d answers."},
    {Text::PollClosed, "This poll is closed."},
};

// Walks the table once and returns true when the ids rise from entry to entry and stay within the
// numbered range. It is constexpr so that the static_assert below can run it during compilation;
// the program pays nothing for it at start. It reads kTexts directly, which works only because
// that table is constexpr too: an entry whose id or text were known only at run time could not be
// checked this way. A new entry therefore has to be a constant, and has to stand at the place its
// number gives it, whatever topic its neighbours have.
constexpr bool StrictlyAscending() {
    // Starts at 1 because each step looks back at the entry before it; with i at 0, i - 1 would
    // wrap to a huge index. Comparing neighbours is enough, since "less than" carries over: if the
    // first is below the second and the second below the third, the first is below the third.
    // Three entries take two steps, i = 1 and i = 2, and a table of one entry takes none. The
    // length comes from the array itself, so an added entry is checked without a count to update.
    for (std::size_t i = 1; i < std::size(kTexts); ++i) {
        // Uses >= and not > so that a repeated number fails as well as a falling one. Ids 21, 22,
        // 22 pass at i = 1 and fail at i = 2, where 22 >= 22 holds. A repeat must not get through,
        // because the search in LoadMessageString stops at the first entry with a number, so the
        // second text would never be shown.
        if (kTexts[i - 1].id >= kTexts[i].id) {
            // The first bad pair settles the answer, so the rest is not looked at. The result
            // tells only that some pair is out of order, not which one; after a failed build, look
            // first at the entries added or moved last, and compare their numbers with those of
            // their neighbours.
            return false;
        }
    }
    // With the order proven by the loop, the two ends bound everything between them: if the first
    // id is at least 1 and the last at most 319, no entry can lie outside. The casts turn the Text
    // values into plain numbers to compare with the limits. Gaps in the numbering pass, as the
    // numbers need not follow each other without a break. The first entry can be read without a
    // test for an empty table, since an array cannot have zero elements.
    return int(kTexts[0].id) >= 1 && int(kTexts[std::size(kTexts) - 1].id) <= 319;
}
// Stops the build when the table breaks the rule that the lookup relies on. Without it a misplaced
// entry would go unnoticed until its text came out empty: with ids in the order 5, 9, 7, 12, a
// search for 7 ends at the 9, the first id not below 7, finds no match and returns nothing, though
// 7 is in the table. It must stand after the function's body, which the compiler has to know
// before it can run it. A text numbered 320 or more needs the limit above and this message changed
// together.
static_assert(StrictlyAscending(), "texts must be sorted by number, each number once, 1..319");

} // namespace

// Gives other code its way to the table, which has no name outside this source file because it
// sits in an unnamed namespace. The entries arrive in ascending order of id, each id once, as the
// static_assert has proven, so a caller may search them by halves or compare neighbours without
// sorting first. The texts are whole here, while LoadMessageString may cut them to a buffer size;
// a check of wording, placeholders or length belongs on this view.
std::span<const MessageText> MessageTextTable() {
    // The array turns into a span that carries its address and its length, so no entry is copied
    // and the count follows the table by itself. The view stays valid for the whole run, since
    // both the table and the string literals it points to have static storage; a caller may keep
    // it, or any text pointer taken from it, without owning or freeing anything. The elements are
    // const, so the table cannot be altered through it.
    return kTexts;
}

// Returns a copy of the text numbered id, cut to what a C buffer of bufferSize bytes could hold
// with its closing zero. The caller owns the string and must fill in its placeholders with
// arguments of matching number, order and type: MessageVotes takes two integers, while
// GetMailTimedOut takes its seconds as a string, through %s. Changing a placeholder in the table
// therefore means changing the code that formats that text too. Nothing is converted on the way
// out, so bytes above 0x7F are still code page 437 and must be translated before they are shown as
// Unicode.
std::string LoadMessageString(Text id, std::size_t bufferSize) {
    // Finds the first entry whose id is not below the one asked for, halving the range each time;
    // with at most 319 distinct numbers that takes about nine comparisons. The empty braces keep
    // the default "less than" order, and the projection &MessageText::id makes the search compare
    // ids alone, so no MessageText has to be built as a search key. Finding a place is not yet
    // finding the text: with ids 5 and 9, a search for 7 stops at the 9, and a search for 12 runs
    // to the end of the table.
    const auto it = std::ranges::lower_bound(kTexts, id, {}, &MessageText::id);
    // Covers three cases that have no text to give. A bufferSize of 0 must be caught here, because
    // the subtraction in the last line would wrap to the largest size_t and return the whole text
    // instead of none. The test for the end has to come before it->id, since there is no entry to
    // read there; it is met when id is above the last number in the table. The last test turns
    // away a number that falls in a gap, where the search has stopped at the next higher entry and
    // would otherwise deliver another message's text.
    if (bufferSize == 0 || it == std::end(kTexts) || it->id != id) {
        // An unknown number is no error here: the caller gets an empty string, with no exception
        // and no log entry. An empty result also comes from a bufferSize of 0, handled here, and
        // from a bufferSize of 1, which passes this test but leaves room only for the closing
        // zero. As no entry in the table has an empty text, an empty result with a bufferSize of 2
        // or more means that the number is not in the table.
        return {};
    }
    // One byte of bufferSize is set aside for the closing zero, so at most bufferSize - 1 bytes
    // come back. "Subject:" with a bufferSize of 5 gives "Subj"; "To:" with 64 comes back whole,
    // because substr limits the count to the length there is. Each character is one byte in code
    // page 437, so a cut cannot split a character, but it can split a placeholder: "You voted: %s"
    // has 13 bytes, and a bufferSize of 13 leaves it ending in a bare "%". A text that will be
    // formatted needs a bufferSize larger than its length. The view finds the cut first, so only
    // the bytes kept are copied.
    return std::string(std::string_view(it->text).substr(0, bufferSize - 1));
}

} // namespace zor
