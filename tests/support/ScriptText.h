#pragma once
// Event scripts written as text, for tests, fuzz seeds, benchmarks and the demo game.
//
//   ShowMessage "Hello, world"   # a command by name; its text lies between the first and last quote
//   ConditionalBranch 0 3 0 0    # integer parameters
//     ControlSwitches 0 5 5 0    # two spaces of indent per level
//   22011                        # or a decimal code (continuation lines, block ends)
//
// Texts are UTF-8 and stored in the game's code page; the end line is appended.
#include <cstdint>
#include <string_view>
#include <vector>

#include "database/LD_EventPageBase.h"
#include "database/LD_EventScript.h"
#include "platform/CodePage.h"

namespace kestrel::test {

// The lines of the text; a malformed line raises std::invalid_argument naming it.
TLcfEventScriptList ScriptText(std::string_view text, const CodePage& codePage = CodePage(1252));
// Their stored form.
std::vector<uint8_t> ScriptBytes(std::string_view text, const CodePage& codePage = CodePage(1252));
// The script of a map event page, battle event page or common event, for the game-folder writer.
void SetScript(TLcfBaseEventPageItem& page, std::string_view text, const CodePage& codePage = CodePage(1252));

}  // namespace kestrel::test
