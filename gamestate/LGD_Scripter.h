#pragma once
// The event interpreters: a call stack of script frames, each one script with its next line, run a
// frame of the game at a time until a command waits (a message, a timer, a key, moving characters, a
// scene) or 10000 commands have run. The foreground map interpreter runs the started and auto-start
// events; every map event and common event has a parallel one; the battle interpreter runs the troop's
// battle event pages. Commands are dispatched by code through one table to the handlers, which live in
// files by command group.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "database/Catalog.h"
#include "database/LD_EventScript.h"
#include "gamestate/ResultCell.h"

namespace kestrel {

class TLcfgSaveData;
class TLcfgCharacter;
class TLcfgSystem;
class IMessageWindow;
struct TSceneHooks;
class TLcfgPlayerItem;
class TLcfgUnitItem;
class TLcfBattleEventPageItem;

// Command codes of script lines, as X(name, code): the enum below and the names of the tests' script
// text come from this one list.
#define KESTREL_EVENT_COMMANDS(X) \
  X(EndOfScript, 0) \
  X(CallCommonEvent, 1005) \
  X(ForceEscape, 1006) \
  X(SetCommandRepeat, 1007) \
  X(ChangeClass, 1008) \
  X(ChangeBattleCommands, 1009) \
  X(ShowMessage, 10110) \
  X(SetMessageOptions, 10120) \
  X(SetMessageFace, 10130) \
  X(ShowChoices, 10140) \
  X(InputNumber, 10150) \
  X(ControlSwitches, 10210) \
  X(ControlVariables, 10220) \
  X(ControlTimer, 10230) \
  X(ChangeGold, 10310) \
  X(ChangeItems, 10320) \
  X(ChangeParty, 10330) \
  X(ChangeExp, 10410) \
  X(ChangeLevel, 10420) \
  X(ChangeStats, 10430) \
  X(ChangeSkills, 10440) \
  X(ChangeEquipment, 10450) \
  X(ChangeHp, 10460) \
  X(ChangeSp, 10470) \
  X(ChangeCondition, 10480) \
  X(FullRecovery, 10490) \
  X(DealDamage, 10500) \
  X(SetHeroName, 10610) \
  X(SetHeroTitle, 10620) \
  X(SetHeroSprite, 10630) \
  X(SetHeroFace, 10640) \
  X(SetVehicleSprite, 10650) \
  X(SetSystemMusic, 10660) \
  X(SetSystemSound, 10670) \
  X(SetSystemGraphic, 10680) \
  X(SetScreenTransition, 10690) \
  X(StartBattle, 10710) \
  X(OpenShop, 10720) \
  X(ShowInn, 10730) \
  X(EnterHeroName, 10740) \
  X(Teleport, 10810) \
  X(StorePosition, 10820) \
  X(TeleportToStored, 10830) \
  X(BoardOrLeaveVehicle, 10840) \
  X(SetVehiclePosition, 10850) \
  X(SetEventPosition, 10860) \
  X(SwapEventPositions, 10870) \
  X(GetTerrainId, 10910) \
  X(GetEventIdAt, 10920) \
  X(EraseScreen, 11010) \
  X(ShowScreen, 11020) \
  X(TintScreen, 11030) \
  X(FlashScreen, 11040) \
  X(ShakeScreen, 11050) \
  X(ScrollMap, 11060) \
  X(SetWeather, 11070) \
  X(ShowPicture, 11110) \
  X(MovePicture, 11120) \
  X(ErasePicture, 11130) \
  X(ShowAnimation, 11210) \
  X(SetPartyHidden, 11310) \
  X(FlashCharacter, 11320) \
  X(SetMoveRoute, 11330) \
  X(WaitForAllMoves, 11340) \
  X(StopAllMoves, 11350) \
  X(Wait, 11410) \
  X(PlayMusic, 11510) \
  X(FadeOutMusic, 11520) \
  X(StoreMusic, 11530) \
  X(PlayStoredMusic, 11540) \
  X(PlaySound, 11550) \
  X(PlayMovie, 11560) \
  X(KeyInput, 11610) \
  X(ChangeChipset, 11710) \
  X(SetPanorama, 11720) \
  X(SetEncounterRate, 11740) \
  X(ReplaceTile, 11750) \
  X(SetTeleportTarget, 11810) \
  X(SetTeleportAllowed, 11820) \
  X(SetEscapeTarget, 11830) \
  X(SetEscapeAllowed, 11840) \
  X(OpenSaveMenu, 11910) \
  X(SetSaveAllowed, 11930) \
  X(OpenMainMenu, 11950) \
  X(SetMainMenuAllowed, 11960) \
  X(ConditionalBranch, 12010) \
  X(Label, 12110) \
  X(JumpToLabel, 12120) \
  X(Loop, 12210) \
  X(BreakLoop, 12220) \
  X(EndEvent, 12310) \
  X(EraseEvent, 12320) \
  X(CallEvent, 12330) \
  X(Comment, 12410) \
  X(GameOver, 12420) \
  X(ReturnToTitle, 12510) \
  X(ChangeEnemyHp, 13110) \
  X(ChangeEnemySp, 13120) \
  X(ChangeEnemyCondition, 13130) \
  X(ShowHiddenEnemy, 13150) \
  X(SetBattleBackground, 13210) \
  X(ShowBattleAnimation, 13260) \
  X(BattleBranch, 13310) \
  X(AbortBattle, 13410) \
  X(ChoiceCase, 20140) \
  X(VictoryCase, 20710) \
  X(EscapeCase, 20711) \
  X(DefeatCase, 20712) \
  X(TradedCase, 20720) \
  X(NotTradedCase, 20721) \
  X(StayCase, 20730) \
  X(LeaveCase, 20731) \
  X(ElseBranch, 22010) \
  X(EndLoop, 22210) \
  X(BattleElse, 23310)

enum TLcfgEventCommand : int32_t {
#define KESTREL_EVENT_COMMAND_ENUM(name, code) ec##name = code,
  KESTREL_EVENT_COMMANDS(KESTREL_EVENT_COMMAND_ENUM)
#undef KESTREL_EVENT_COMMAND_ENUM
};

// When the battle asks for a battle event page.
enum TBattleEventTiming : int32_t {
  btBeforeAction = 1,
  btAfterAction = 2,
  btBattleStart = 3,
};

// Characters a command names by number besides the map events' ids.
enum TLcfgCharacterRef : int32_t {
  crParty = 10001,
  crBoat = 10002,
  crShip = 10003,
  crAirship = 10004,
  crThisEvent = 10005,
};

// One frame of a call stack: a private copy of one script and the index of its next line, the map
// event that owns it, and the state of each indent level's open block.
class TLcfgScriptData : public TCatalogItem {
public:
  // Indents whose block state is kept: 0..kMaxIndent.
  static constexpr int32_t kMaxIndent = 4095;
  // A block state: a case of the block has been entered, every later case is skipped.
  static constexpr uint8_t kCaseEntered = 255;

  explicit TLcfgScriptData(int32_t id = 0);

  const TCatalogFields& Fields() const override;
  // No lines, index 0, no owner, no block states; cells handed out before no longer reach the frame.
  void Initialize() override;
  // The chunk list, then the lines from their stored form; the block states take exactly
  // BranchStateCount bytes.
  void LoadFromStream(TStream& stream) override;
  // The lines into their stored form, then the chunk list.
  void SaveToStream(TStream& stream) const override;

  // At least n block states; new ones read kCaseEntered (a case without its opening is skipped). n
  // outside 1..kMaxIndent + 1 grows nothing.
  void GrowBranchStates(int32_t n);
  // The state of an indent's block, or -1 when the frame keeps none for it.
  int32_t BranchState(int32_t indent) const;
  // Only for indents the frame keeps.
  void SetBranchState(int32_t indent, uint8_t value);
  // A cell on the block state of indent (grown first) for a window or scene to answer in; empty for
  // an indent outside 0..kMaxIndent. It stops reaching the frame when the frame ends or is reset.
  TResultCell ResultCell(int32_t indent);
  // The line at Index; the end line when Index lies outside the lines.
  const TLcfEventScriptLine& CurrentLine() const;

  mutable int32_t EncodedSize = 0;                 // 1
  mutable std::vector<uint8_t> EncodedLines;       // 2: only while saving and loading
  TLcfEventScriptList Lines;
  int32_t Index = 0;                               // 11
  int32_t EventId = 0;                             // 12: 0 for a common event or a battle page
  uint8_t StartedByAction = 0;                     // 13
  mutable int32_t BranchStateCount = 0;            // 21
  std::shared_ptr<std::vector<uint8_t>> BranchStates;  // 22: one per indent
};

// The call stack: frame IDs 1..Count from the bottom.
class TLcfgScriptDataList : public TCatalogOf<TLcfgScriptData> {
public:
  // The most frames a stack holds.
  static constexpr int32_t kMaxFrames = 1001;

  TLcfgScriptDataList();

  // The frame at a 0-based index; raises "Event script referenced an event that does not exist.".
  TLcfgScriptData& GetFrame(int32_t index) const;
  // A new top frame, initialised.
  TLcfgScriptData& Push();
  // The top frame goes.
  void Pop();
  // The catalog; more than kMaxFrames frames raise EReadError; IDs become 1..Count in order.
  void LoadFromStream(TStream& stream) override;
};

// What waits before a command: nothing, the message commands (they go on while the box closes after a
// message), the commands that need the box hidden.
enum class TWaitClass : uint8_t { None, Message, WindowHidden };

class TLcfgBaseScripter;
using TScripterHandler = void (TLcfgBaseScripter::*)(class TLcfgScriptData& frame, const TLcfEventScriptLine& line);

// A row of the dispatch table.
struct TScripterCommand {
  int32_t Code;
  TScripterHandler Handler;  // nullptr: the command only waits
  TWaitClass Wait;
};

class TLcfgBaseScripter : public TCatalogBaseItem {
public:
  // Commands one update runs at most.
  static constexpr int32_t kStepsPerFrame = 10000;

  explicit TLcfgBaseScripter(TLcfgSaveData& save);
  ~TLcfgBaseScripter() override;

  const TCatalogFields& Fields() const override;
  // Empty stack, every field 0. While a command of this interpreter runs the reset waits until the
  // command has returned.
  void Initialize() final;
  // Initialize; then the chunk list only when the party's map save count is the current map's.
  void LoadFromStream(TStream& stream) override;
  // Pops the top frame (slot 7).
  virtual void EndScript();

  bool IsRunning() const { return CallStack.Count() > 0; }
  bool IsWaiting() const { return WaitFrames > 0; }
  // Raises as GetFrame when the stack is empty.
  TLcfgScriptData& TopFrame() const;
  // The party, a vehicle (nullptr while it does not exist), the frame's own map event (10005) or the
  // map event of that id; a missing event raises.
  TLcfgCharacter* ResolveCharacter(int32_t ref, const TLcfgScriptData& frame);
  // The key code of the accepted classes in the new (or held) presses; 0 for none.
  int32_t ReadKeyCode(bool newPresses) const;
  // A new top frame running a copy of lines; a stack of more than 1000 frames raises "Event call
  // stack overflow.".
  TLcfgScriptData& PushFrame(const TLcfEventScriptList& lines, int32_t eventId, uint8_t startedByAction = 0);
  // The database's common event of id as a new frame (its lookup raises for a missing one).
  void CallCommonEvent(int32_t id);
  // Command 12330: a common event (p0 0, id p1), a page of a map event (p0 1: event p1, 10005 the
  // frame's own, page p2; p0 2: both from variables p1 and p2).
  void CallEvent(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  // Index moves to the first line from Index on with line's indent; never past the last line.
  void SkipToSameIndent(TLcfgScriptData& frame, const TLcfEventScriptLine& line) const;
  // The rule of the case lines: the block state of the line's indent equal to value enters the case
  // (and marks the block), anything else skips to the next line of that indent.
  void CaseRule(TLcfgScriptData& frame, const TLcfEventScriptLine& line, int32_t value) const;
  // A branch line: holding, its block is entered and marked so that its else case is skipped;
  // otherwise the block is skipped to the else case or the end.
  void OpenBranch(TLcfgScriptData& frame, const TLcfEventScriptLine& line, bool holds);
  // Runs command for each target hero of the hero commands (p0 0 the party, 1 hero p1, 2 the hero of
  // variable p1; a missing hero raises); then on the field the game-over check.
  void ForEachTargetHero(const TLcfEventScriptLine& line, const std::function<void(TLcfgPlayerItem& hero)>& command);
  // Runs one command of the top frame; false when the interpreter has to wait.
  bool ExecuteCommand();

  // The dispatch table's row of a code, or nullptr.
  static const TScripterCommand* FindCommand(int32_t code);
  // Every row, by code.
  static const std::vector<TScripterCommand>& CommandTable();

  TLcfgScriptDataList CallStack;     // 1
  uint8_t WaitMessage = 0;           // 4
  uint8_t EndOnEscape = 0;           // 11
  uint8_t WaitAllMoves = 0;          // 13
  uint8_t WaitKeyInput = 0;          // 21
  int32_t KeyVariable = 0;           // 22: only the low byte is stored
  uint8_t AcceptDirections = 0;      // 23
  uint8_t AcceptDecision = 0;        // 24
  uint8_t AcceptCancel = 0;          // 25
  uint8_t AcceptNumbers = 0;         // 26
  uint8_t AcceptOperators = 0;       // 27
  uint8_t AcceptShift = 0;           // 28
  int32_t WaitFrames = 0;            // 31
  int32_t TimeVariable = 0;          // 32
  uint8_t AcceptDown = 0;            // 35
  uint8_t AcceptLeft = 0;            // 36
  uint8_t AcceptRight = 0;           // 37
  uint8_t AcceptUp = 0;              // 38
  uint8_t MeasureTime = 0;           // 41
  uint8_t WaitDecisionKey = 0;       // 42
  int32_t TimeCount = 0;             // not stored

protected:
  // Marks a command of this interpreter as running: resets wait until the outermost one ends.
  class TCommandScope {
  public:
    explicit TCommandScope(TLcfgBaseScripter& scripter);
    ~TCommandScope();
    TCommandScope(const TCommandScope&) = delete;
    TCommandScope& operator=(const TCommandScope&) = delete;

  private:
    TLcfgBaseScripter& scripter_;
  };
  // Marks an update as running: an update asked for inside it (by a hook that runs frames) returns at
  // once.
  class TUpdateScope {
  public:
    explicit TUpdateScope(TLcfgBaseScripter& scripter) : scripter_(scripter) { scripter_.updating_ = true; }
    ~TUpdateScope() { scripter_.updating_ = false; }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

  private:
    TLcfgBaseScripter& scripter_;
  };

  // What Initialize does; the battle interpreter also clears its page flags.
  virtual void ResetState();
  // Counts TimeCount while a key input measures its time.
  void CountTime();
  // Moves the message pool's lines into the box (banner: one line a box) and waits for it.
  void FeedMessagePool(bool banner);
  bool Updating() const { return updating_; }

  // Handlers: codes 0 and 12310.
  void CmdEndOfScript(TLcfgScriptData& frame, const TLcfEventScriptLine& line);

  // Handlers of the message and flow commands.
  void CmdShowMessage(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetMessageOptions(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetMessageFace(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdShowChoices(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChoiceCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdInputNumber(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdConditionalBranch(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdElseBranch(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdLabel(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdJumpToLabel(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdLoop(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdEndLoop(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdBreakLoop(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdEraseEvent(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdCallCommonEvent(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdComment(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  // The condition of a conditional branch.
  bool ConditionHolds(const TLcfgScriptData& frame, const TLcfEventScriptLine& line);

  // Handlers of the switch, variable, timer, gold, item and party commands.
  void CmdControlSwitches(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdControlVariables(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdControlTimer(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeGold(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeItems(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeParty(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  // Handlers of the scene commands.
  void CmdOpenSaveMenu(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  // The operand of a variable command (kind p4, values p5 and p6).
  int64_t VariableOperand(const TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  // A value given as a constant (kind 0) or by a variable (kind 1); 0 for any other kind.
  int32_t ValueOf(int32_t kind, int32_t value) const;

  // Handlers of the map, teleport, screen, picture, movement, sound, key, hero and setting commands.
  void CmdTeleport(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdStorePosition(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdTeleportToStored(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdBoardOrLeaveVehicle(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetVehiclePosition(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetEventPosition(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSwapEventPositions(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdGetTerrainId(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdGetEventIdAt(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeChipset(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetPanorama(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetEncounterRate(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdReplaceTile(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetTeleportTarget(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetTeleportAllowed(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetEscapeTarget(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetEscapeAllowed(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  // The field scene reserves the teleport; only the map's foreground interpreter has it carried out
  // at once.
  void TeleportParty(int32_t mapId, int32_t x, int32_t y, int32_t facing);
  // A map event by number, 10005 the frame's own; a missing one raises.
  TLcfgCharacter& MapEvent(int32_t ref, const TLcfgScriptData& frame) const;
  void CmdEraseScreen(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdShowScreen(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdTintScreen(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdFlashScreen(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdShakeScreen(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdScrollMap(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetWeather(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdShowPicture(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdMovePicture(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdErasePicture(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdShowAnimation(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetPartyHidden(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdFlashCharacter(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetMoveRoute(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdWaitForAllMoves(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdStopAllMoves(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdWait(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdPlayMusic(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdFadeOutMusic(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdStoreMusic(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdPlayStoredMusic(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdPlaySound(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdPlayMovie(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdKeyInput(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  // The script goes on when frames have passed (at least one).
  void WaitFor(int64_t frames);
  void CmdChangeExp(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeLevel(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeStats(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeSkills(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeEquipment(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeHp(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeSp(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeCondition(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdFullRecovery(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdDealDamage(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeClass(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeBattleCommands(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetCommandRepeat(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetHeroName(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetHeroTitle(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetHeroSprite(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetHeroFace(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetVehicleSprite(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetSystemMusic(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetSystemSound(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetSystemGraphic(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetScreenTransition(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  // Equipment of one hero: equip (p2 0) the item of p3, p4, or empty (p2 1) slot p3 (5: every slot).
  void ChangeEquipment(TLcfgPlayerItem& hero, const TLcfEventScriptLine& line);
  // The damage of DealDamage on one hero (0 or more).
  int32_t DamageOf(const TLcfgPlayerItem& hero, const TLcfEventScriptLine& line);
  // Handlers of the scene commands and their case lines.
  void CmdStartBattle(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdVictoryCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdEscapeCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdDefeatCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdOpenShop(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdTradedCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdNotTradedCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdShowInn(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdStayCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdLeaveCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdEnterHeroName(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetSaveAllowed(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdOpenMainMenu(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetMainMenuAllowed(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdGameOver(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdReturnToTitle(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  // This is the battle interpreter: the commands that leave for another scene do nothing here.
  bool IsBattleInterpreter() const;

  // Handlers of the battle commands.
  void CmdForceEscape(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeEnemyHp(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeEnemySp(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdChangeEnemyCondition(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdShowHiddenEnemy(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdSetBattleBackground(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdShowBattleAnimation(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdBattleBranch(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdBattleElse(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  void CmdAbortBattle(TLcfgScriptData& frame, const TLcfEventScriptLine& line);
  // The condition of a battle branch.
  bool BattleConditionHolds(const TLcfEventScriptLine& line);

  TLcfgSaveData& save_;
  IMessageWindow& Window() const;
  TSceneHooks& Hooks() const;
  TLcfgSystem& System() const;

private:
  int32_t commandDepth_ = 0;
  bool resetPending_ = false;
  bool updating_ = false;
};

// The foreground interpreter of the map.
class TLcfgScripter : public TLcfgBaseScripter {
public:
  using TLcfgBaseScripter::TLcfgBaseScripter;

  // The party left the map: no frame belongs to an event any more (EndScript refreshes none, 10005
  // names none).
  void ForgetEventIds();

  // Once a game frame, while the battle scene lets enemies act.
  void Update();

private:
  // An empty stack takes the first auto-start common event, then the first started map event.
  void StartPendingEvents();
};

// The parallel interpreter of a map event or a common event: its script starts again when it ends.
class TLcfgRegularScripter : public TLcfgBaseScripter {
public:
  using TLcfgBaseScripter::TLcfgBaseScripter;

  // Initialize, then one frame running a copy of lines.
  void Start(int32_t eventId, const TLcfEventScriptList& lines);
  // With one frame its first line comes next; with more, as the base.
  void EndScript() override;
  // Once a game frame; one pass of a script at most.
  void Update();
};

// The interpreter of the troop's battle event pages.
class TLcfgBattleScripter : public TLcfgBaseScripter {
public:
  static constexpr int32_t kPageCount = 100;

  explicit TLcfgBattleScripter(TLcfgSaveData& save);

  // As the base, then the input's held keys are latched again.
  void EndScript() override;
  // Pages 1..100 have not run in this battle.
  void ClearPageFlags() { PageDone.fill(0); }
  // The first page of the troop (its lookup raises for a missing one) that has not run in this
  // battle and whose conditions hold at this timing, as a new frame; acting is the battler about to
  // act or that acted, or nullptr.
  void StartPage(int32_t troopId, int32_t timing, const TLcfgUnitItem* acting);
  // Once a battle frame while the stack holds a frame: the banner first, commands only while an
  // enemy lives.
  void Update();

  // One per page 1..100: already run in this battle; not stored.
  std::array<uint8_t, kPageCount> PageDone{};

protected:
  void ResetState() override;

private:
  // Every condition the page names holds.
  bool PageConditionsHold(const TLcfBattleEventPageItem& page, const TLcfgUnitItem* acting) const;
  bool AnyEnemyAlive() const;
};

}  // namespace kestrel
