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
        // The message commands go on while the box closes after a message.
        {ecShowMessage, nullptr, kMessage},
        {ecSetMessageOptions, nullptr, kMessage},
        {ecSetMessageFace, nullptr, kMessage},
        {ecShowChoices, nullptr, kMessage},
        {ecInputNumber, nullptr, kMessage},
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
        {ecOpenSaveMenu, nullptr, kHidden},
        {ecOpenMainMenu, nullptr, kHidden},
        {ecGameOver, nullptr, kHidden},
        {ecReturnToTitle, nullptr, kHidden},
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
