// The dispatch table: every command code with its handler and what it waits for before it runs. A
// code without a row does nothing (message and comment continuation lines, block ends, unknown codes).
#include <algorithm>
#include <stdexcept>

#include "gamestate/LGD_Scripter.h"

namespace kestrel {

const std::vector<TScripterCommand>& TLcfgBaseScripter::CommandTable() {
  using S = TLcfgBaseScripter;
  constexpr TWaitClass kMessage = TWaitClass::Message;
  constexpr TWaitClass kHidden = TWaitClass::WindowHidden;
  constexpr TWaitClass kNone = TWaitClass::None;
  static const std::vector<TScripterCommand> table = [] {
    std::vector<TScripterCommand> rows{
        // The core.
        {ecEndOfScript, &S::CmdEndOfScript, kNone},
        {ecEndEvent, &S::CmdEndOfScript, kNone},
        // Scene and screen commands need the box hidden.
        {ecStartBattle, nullptr, kHidden},
        {ecOpenShop, nullptr, kHidden},
        {ecEnterHeroName, nullptr, kHidden},
        {ecTeleport, nullptr, kHidden},
        {ecTeleportToStored, nullptr, kHidden},
        {ecEraseScreen, nullptr, kHidden},
        {ecShowScreen, nullptr, kHidden},
        {ecShowPicture, nullptr, kHidden},
        {ecMovePicture, nullptr, kHidden},
        {ecErasePicture, nullptr, kHidden},
        {ecPlayMovie, nullptr, kHidden},
        {ecOpenSaveMenu, &S::CmdOpenSaveMenu, kHidden},
        {ecOpenMainMenu, nullptr, kHidden},
        {ecGameOver, nullptr, kHidden},
        {ecReturnToTitle, nullptr, kHidden},
        // Messages and flow; the message commands go on while the box closes after a message.
        {ecShowMessage, &S::CmdShowMessage, kMessage},
        {ecSetMessageOptions, &S::CmdSetMessageOptions, kMessage},
        {ecSetMessageFace, &S::CmdSetMessageFace, kMessage},
        {ecShowChoices, &S::CmdShowChoices, kMessage},
        {ecChoiceCase, &S::CmdChoiceCase, kNone},
        {ecInputNumber, &S::CmdInputNumber, kMessage},
        {ecConditionalBranch, &S::CmdConditionalBranch, kNone},
        {ecElseBranch, &S::CmdElseBranch, kNone},
        {ecLabel, &S::CmdLabel, kNone},
        {ecJumpToLabel, &S::CmdJumpToLabel, kNone},
        {ecLoop, &S::CmdLoop, kNone},
        {ecEndLoop, &S::CmdEndLoop, kNone},
        {ecBreakLoop, &S::CmdBreakLoop, kNone},
        {ecEraseEvent, &S::CmdEraseEvent, kNone},
        {ecCallEvent, &S::CallEvent, kNone},
        {ecCallCommonEvent, &S::CmdCallCommonEvent, kNone},
        {ecComment, &S::CmdComment, kNone},
        // Switches, variables, timers, gold, items and the party.
        {ecControlSwitches, &S::CmdControlSwitches, kNone},
        {ecControlVariables, &S::CmdControlVariables, kNone},
        {ecControlTimer, &S::CmdControlTimer, kNone},
        {ecChangeGold, &S::CmdChangeGold, kNone},
        {ecChangeItems, &S::CmdChangeItems, kNone},
        {ecChangeParty, &S::CmdChangeParty, kNone},
    };
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Code < b.Code; });
    for (size_t i = 1; i < rows.size(); ++i) {
      if (rows[i].Code == rows[i - 1].Code) throw std::logic_error("command code listed twice");
    }
    return rows;
  }();
  return table;
}

const TScripterCommand* TLcfgBaseScripter::FindCommand(int32_t code) {
  const std::vector<TScripterCommand>& table = CommandTable();
  const auto it = std::lower_bound(table.begin(), table.end(), code,
                                   [](const TScripterCommand& row, int32_t value) { return row.Code < value; });
  return it != table.end() && it->Code == code ? &*it : nullptr;
}

}  // namespace kestrel
