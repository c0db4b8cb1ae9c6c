// The dispatch table: every command code with its handler and what it waits for before it runs. A
// code without a row does nothing (message and comment continuation lines, block ends, unknown codes).
#include <algorithm>
#include <stdexcept>

#include "gamestate/LGD_Scripter.h"

namespace kestrel {

// Connects command codes with the scripter's handlers and finds the row for a code. CommandTable
// builds its rows on the first call, sorts them by code, refuses duplicates and then returns the
// same constant vector on later calls. FindCommand searches that vector by halving, so it depends
// on the sort. A row holds the code, a pointer to the member function and a wait class; nothing
// here runs a handler or tests a wait class, so whoever receives a row has to do both, the wait
// first.
const std::vector<TScripterCommand>& TLcfgBaseScripter::CommandTable() {
  using S = TLcfgBaseScripter;
  // Used by the five commands that work on the message box itself: message, options, face, choices
  // and number input. The choice cases only steer the flow and do not need it.
  constexpr TWaitClass kMessage = TWaitClass::Message;
  // The strict class, for commands that leave the map scene or redraw it as a whole, and for
  // pictures and movies. CmdEraseScreen and CmdShowScreen call Hide on the window themselves as
  // well.
  constexpr TWaitClass kHidden = TWaitClass::WindowHidden;
  // No condition on the message box. Tint, flash, shake, scroll and weather are in this class, so
  // these effects can start while a box is still open.
  constexpr TWaitClass kNone = TWaitClass::None;
  // The lambda runs once, when the static is first initialised, and the language makes that safe
  // between threads. The finished table is constant, so pointers to its rows stay valid. If the
  // lambda throws, the static counts as uninitialised and the next call builds the table again.
  static const std::vector<TScripterCommand> table = [] {
    // The rows are grouped for the reader and may stand in any order, as they are sorted
    // afterwards. Two codes may share a handler, as the first two rows do, but a code may have
    // only one row.
    std::vector<TScripterCommand> rows{
        // The core.
        {ecEndOfScript, &S::CmdEndOfScript, kNone},
        {ecEndEvent, &S::CmdEndOfScript, kNone},
        // Scene and screen commands need the box hidden.
        {ecOpenSaveMenu, &S::CmdOpenSaveMenu, kHidden},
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
        // The map, teleports and the map's settings.
        {ecTeleport, &S::CmdTeleport, kHidden},
        {ecStorePosition, &S::CmdStorePosition, kNone},
        {ecTeleportToStored, &S::CmdTeleportToStored, kHidden},
        {ecBoardOrLeaveVehicle, &S::CmdBoardOrLeaveVehicle, kNone},
        {ecSetVehiclePosition, &S::CmdSetVehiclePosition, kNone},
        {ecSetEventPosition, &S::CmdSetEventPosition, kNone},
        {ecSwapEventPositions, &S::CmdSwapEventPositions, kNone},
        {ecGetTerrainId, &S::CmdGetTerrainId, kNone},
        {ecGetEventIdAt, &S::CmdGetEventIdAt, kNone},
        {ecChangeChipset, &S::CmdChangeChipset, kNone},
        {ecSetPanorama, &S::CmdSetPanorama, kNone},
        {ecSetEncounterRate, &S::CmdSetEncounterRate, kNone},
        {ecReplaceTile, &S::CmdReplaceTile, kNone},
        {ecSetTeleportTarget, &S::CmdSetTeleportTarget, kNone},
        {ecSetTeleportAllowed, &S::CmdSetTeleportAllowed, kNone},
        {ecSetEscapeTarget, &S::CmdSetEscapeTarget, kNone},
        {ecSetEscapeAllowed, &S::CmdSetEscapeAllowed, kNone},
        // The screen, pictures, characters, waits, music, sounds, movies and keys.
        {ecEraseScreen, &S::CmdEraseScreen, kHidden},
        {ecShowScreen, &S::CmdShowScreen, kHidden},
        {ecTintScreen, &S::CmdTintScreen, kNone},
        {ecFlashScreen, &S::CmdFlashScreen, kNone},
        {ecShakeScreen, &S::CmdShakeScreen, kNone},
        {ecScrollMap, &S::CmdScrollMap, kNone},
        {ecSetWeather, &S::CmdSetWeather, kNone},
        {ecShowPicture, &S::CmdShowPicture, kHidden},
        {ecMovePicture, &S::CmdMovePicture, kHidden},
        {ecErasePicture, &S::CmdErasePicture, kHidden},
        {ecShowAnimation, &S::CmdShowAnimation, kNone},
        {ecSetPartyHidden, &S::CmdSetPartyHidden, kNone},
        {ecFlashCharacter, &S::CmdFlashCharacter, kNone},
        {ecSetMoveRoute, &S::CmdSetMoveRoute, kNone},
        {ecWaitForAllMoves, &S::CmdWaitForAllMoves, kNone},
        {ecStopAllMoves, &S::CmdStopAllMoves, kNone},
        {ecWait, &S::CmdWait, kNone},
        {ecPlayMusic, &S::CmdPlayMusic, kNone},
        {ecFadeOutMusic, &S::CmdFadeOutMusic, kNone},
        {ecStoreMusic, &S::CmdStoreMusic, kNone},
        {ecPlayStoredMusic, &S::CmdPlayStoredMusic, kNone},
        {ecPlaySound, &S::CmdPlaySound, kNone},
        {ecPlayMovie, &S::CmdPlayMovie, kHidden},
        {ecKeyInput, &S::CmdKeyInput, kNone},
        // Heroes and the system settings.
        {ecChangeExp, &S::CmdChangeExp, kNone},
        {ecChangeLevel, &S::CmdChangeLevel, kNone},
        {ecChangeStats, &S::CmdChangeStats, kNone},
        {ecChangeSkills, &S::CmdChangeSkills, kNone},
        {ecChangeEquipment, &S::CmdChangeEquipment, kNone},
        {ecChangeHp, &S::CmdChangeHp, kNone},
        {ecChangeSp, &S::CmdChangeSp, kNone},
        {ecChangeCondition, &S::CmdChangeCondition, kNone},
        {ecFullRecovery, &S::CmdFullRecovery, kNone},
        {ecDealDamage, &S::CmdDealDamage, kNone},
        {ecChangeClass, &S::CmdChangeClass, kNone},
        {ecChangeBattleCommands, &S::CmdChangeBattleCommands, kNone},
        {ecSetCommandRepeat, &S::CmdSetCommandRepeat, kNone},
        {ecSetHeroName, &S::CmdSetHeroName, kNone},
        {ecSetHeroTitle, &S::CmdSetHeroTitle, kNone},
        {ecSetHeroSprite, &S::CmdSetHeroSprite, kNone},
        {ecSetHeroFace, &S::CmdSetHeroFace, kNone},
        {ecSetVehicleSprite, &S::CmdSetVehicleSprite, kNone},
        {ecSetSystemMusic, &S::CmdSetSystemMusic, kNone},
        {ecSetSystemSound, &S::CmdSetSystemSound, kNone},
        {ecSetSystemGraphic, &S::CmdSetSystemGraphic, kNone},
        {ecSetScreenTransition, &S::CmdSetScreenTransition, kNone},
        // Scenes, the inn and their cases; the scene switches need the box hidden.
        {ecStartBattle, &S::CmdStartBattle, kHidden},
        {ecVictoryCase, &S::CmdVictoryCase, kNone},
        {ecEscapeCase, &S::CmdEscapeCase, kNone},
        {ecDefeatCase, &S::CmdDefeatCase, kNone},
        {ecOpenShop, &S::CmdOpenShop, kHidden},
        {ecTradedCase, &S::CmdTradedCase, kNone},
        {ecNotTradedCase, &S::CmdNotTradedCase, kNone},
        {ecShowInn, &S::CmdShowInn, kNone},
        {ecStayCase, &S::CmdStayCase, kNone},
        {ecLeaveCase, &S::CmdLeaveCase, kNone},
        {ecEnterHeroName, &S::CmdEnterHeroName, kHidden},
        {ecSetSaveAllowed, &S::CmdSetSaveAllowed, kNone},
        {ecOpenMainMenu, &S::CmdOpenMainMenu, kHidden},
        {ecSetMainMenuAllowed, &S::CmdSetMainMenuAllowed, kNone},
        {ecGameOver, &S::CmdGameOver, kHidden},
        {ecReturnToTitle, &S::CmdReturnToTitle, kHidden},
        // The battle commands.
        {ecForceEscape, &S::CmdForceEscape, kNone},
        {ecChangeEnemyHp, &S::CmdChangeEnemyHp, kNone},
        {ecChangeEnemySp, &S::CmdChangeEnemySp, kNone},
        {ecChangeEnemyCondition, &S::CmdChangeEnemyCondition, kNone},
        {ecShowHiddenEnemy, &S::CmdShowHiddenEnemy, kNone},
        {ecSetBattleBackground, &S::CmdSetBattleBackground, kNone},
        {ecShowBattleAnimation, &S::CmdShowBattleAnimation, kNone},
        {ecBattleBranch, &S::CmdBattleBranch, kNone},
        {ecBattleElse, &S::CmdBattleElse, kNone},
        {ecAbortBattle, &S::CmdAbortBattle, kNone},
    };
    // FindCommand needs ascending codes. std::sort may reorder rows with equal codes, which does
    // not matter because the next loop rejects them.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Code < b.Code; });
    // After the sort equal codes are neighbours, so one pass comparing each row with the one
    // before finds every duplicate. It starts at 1 because the first row has none before it.
    for (size_t i = 1; i < rows.size(); ++i) {
      // With codes 10, 20, 20 the third row throws. Without the check the search would quietly
      // settle on one of the two handlers; this way the mistake shows on the first use of the
      // table, whichever command is asked for.
      if (rows[i].Code == rows[i - 1].Code) throw std::logic_error("command code listed twice");
    }
    return rows;
  }();
  return table;
}

// Returns null for a code without a row, which is an ordinary result that the caller must test
// for. The pointer leads into the static table, so the caller does not own it and must not free
// it.
const TScripterCommand* TLcfgBaseScripter::FindCommand(int32_t code) {
  const std::vector<TScripterCommand>& table = CommandTable();
  // Finds the first row whose code is not below the one sought. For a code that is not listed this
  // is the next higher row, or the end: with rows 10, 20 and 30, a search for 25 stops at 30.
  const auto it = std::lower_bound(table.begin(), table.end(), code,
                                   [](const TScripterCommand& row, int32_t value) { return row.Code < value; });
  // The end test must come first, because a code above the last row gives an iterator that may not
  // be dereferenced. The second test turns away the next higher row.
  return it != table.end() && it->Code == code ? &*it : nullptr;
}

}  // namespace kestrel
