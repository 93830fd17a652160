// Saving formatted messages into a text file: the proposed file name, the history of chosen
// names, the text's encoding and the write that never damages the file it adds to.
#pragma once

#include "packet/Packet.h"
#include "platform/WindowMessage.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// Set to 1, files and the clipboard get the layout's code page 437 bytes unchanged; absent
// or 0, UTF-8 with the line characters in their Unicode forms.

// "Save To File" expanded for `first`. What the macros bring in never leaves the directory
// the template names: "/", ".." and the characters "|*%:<>?" become "_", as does a name
// part that the macros leave empty, "." or "..". UTF-8, at most 259 characters.
std::string ProposeSaveName(const Packet& packet, const MessageHeader& first);

// The chosen file names, newest first ("Save File 0" to "Save File 9", "Save Next File").
std::vector<std::string> SaveFileHistory();
// Keeps a new name (letter case ignored when comparing).
void RememberSaveFile(const std::string& name);

// Code page 437 text as files and the clipboard get it (see Key::RawCp437Output).
bool KeepsRawCp437();
// The boxed message (FormatMessageText) in the form files and the clipboard get.
std::string OutputMessageText(const Packet& packet, const MessageHeader& header);

enum class SaveMode { Create, Append, Replace };

// Each message formatted, after CR LF CR LF, into the file. Replace keeps the file's identity:
// a link's target gets the text, and the mode and group stay. Message 29 when the file cannot
// be opened (or is no regular file, or for Replace not writable), 230 when writing fails; the
// file then holds what it held before. 0, or -1 after the message.
int WriteMessages(WindowHandle owner, const std::string& path, SaveMode mode, const Packet& packet,
                  std::span<const MessageHeader* const> messages);

} // namespace zor
