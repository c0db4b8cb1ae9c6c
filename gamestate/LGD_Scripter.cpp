/*
 * Runs event scripts as a stack of frames, each a private copy of a script with the index of its
 * next line. An Update loop settles frame waits, messages and scene changes, then calls
 * ExecuteCommand, which checks the waits left by earlier commands, finds the current line's row in
 * the dispatch table, moves the index on and calls the handler. Handlers steer later steps by
 * pushing frames, moving an index or setting wait fields, which belong to the whole interpreter
 * and not to one frame. Saving and loading go through field tables, with conversions around them
 * for data that has another stored form.
 */
#include "gamestate/LGD_Scripter.h"

#include <algorithm>
#include <limits>

#include "database/DataBaseObj.h"
#include "gamestate/LGD_CmnEvent.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Ship.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "gamestate/SceneHooks.h"
#include "platform/Exception.h"

namespace kestrel {

namespace {

constexpr const char* kNoSuchEventText = "Event script referenced an event that does not exist.";
constexpr const char* kStackOverflowText = "Event call stack overflow.";

// One shared default line, so that CurrentLine can return a reference even when Index lies outside
// the script.
const TLcfEventScriptLine& EndLine() {
  static const TLcfEventScriptLine line;
  return line;
}

// The sum is made in 64 bits because 32-bit signed overflow is undefined; a counter at 2147483647
// stays there.
void CountUp(int32_t& counter, int32_t by = 1) {
  counter = static_cast<int32_t>(std::min<int64_t>(int64_t{counter} + by, std::numeric_limits<int32_t>::max()));
}

// Chunk 22 holds only the low byte of the key variable: the one-byte field lies on that byte.
TCatalogField KeyVariableLowByte() {
  // On a little-endian machine the address of an int32_t is that of its low byte. Variable 300 is
  // 12C hex, so the stored byte is 2C, which is 44.
  TCatalogField f;
  f.Id = 22;
  f.Kind = fkByte;
  f.Size = 1;
  f.Address = [](TCatalogBaseItem& item) -> void* { return &static_cast<TLcfgBaseScripter&>(item).KeyVariable; };
  return f;
}

// The block states live in a buffer that result cells watch.
TCatalogField BranchStatesBlock() {
  // The buffer is looked up through the shared pointer at each access, because Initialize replaces
  // it; a stored address would go stale.
  TCatalogField f;
  f.Id = 22;
  f.Kind = fkBlock;
  f.Address = [](TCatalogBaseItem& item) -> void* { return static_cast<TLcfgScriptData&>(item).BranchStates.get(); };
  f.Block = field::BlockAccessOf<uint8_t>();
  f.Count = [](TCatalogBaseItem& item) -> int32_t* { return &static_cast<TLcfgScriptData&>(item).BranchStateCount; };
  return f;
}

}  // namespace

// ---- frames

TLcfgScriptData::TLcfgScriptData(int32_t id) : TCatalogItem(id) { TLcfgScriptData::Initialize(); }

const TCatalogFields& TLcfgScriptData::Fields() const {
  using F = TLcfgScriptData;
  // Lines is not in the table: it travels as EncodedLines, and the block's length as
  // BranchStateCount. LoadFromStream and SaveToStream must therefore convert around the base call.
  static const TCatalogFields fields{
      field::Int<&F::EncodedSize>(1),
      field::Block<&F::EncodedLines, &F::EncodedSize>(2),
      field::Int<&F::Index>(11),
      field::Int<&F::EventId>(12),
      field::Byte<&F::StartedByAction>(13),
      field::Int<&F::BranchStateCount>(21),
      BranchStatesBlock(),
  };
  return fields;
}

void TLcfgScriptData::Initialize() {
  // A new buffer: cells on the old one stop reaching this frame.
  BranchStates = std::make_shared<std::vector<uint8_t>>();
  // The buffer has to exist by now: the table's accessor hands out BranchStates.get(), which is
  // still null when the constructor first calls Initialize.
  TCatalogItem::Initialize();
  Lines.Clear();
}

void TLcfgScriptData::LoadFromStream(TStream& stream) {
  TCatalogItem::LoadFromStream(stream);
  // BranchState and SetBranchState check against the buffer's length, so it is made equal to the
  // loaded count. Bytes added here read 0, not kCaseEntered.
  BranchStates->resize(static_cast<size_t>(BranchStateCount));
  // The smaller of the two sizes keeps the span inside the buffer: 40 bytes with a stored size of
  // 30 decode 30, and a negative size decodes none.
  const size_t size = std::min(EncodedLines.size(), static_cast<size_t>(std::max(EncodedSize, 0)));
  try {
    Lines.Decode(std::span<const uint8_t>(EncodedLines.data(), size));
  } catch (...) {
    // The stored form is dropped on failure too, so the frame does not keep it while the decoder's
    // own exception goes on to the caller.
    EncodedLines.clear();
    EncodedSize = 0;
    throw;
  }
  EncodedLines.clear();
  EncodedSize = 0;
}

// The method is const, so the stored form is built in mutable fields. The count is taken from the
// buffer just before the table is written.
void TLcfgScriptData::SaveToStream(TStream& stream) const {
  EncodedLines.clear();
  Lines.Encode(EncodedLines);
  EncodedSize = static_cast<int32_t>(EncodedLines.size());
  BranchStateCount = static_cast<int32_t>(BranchStates->size());
  TCatalogItem::SaveToStream(stream);
  EncodedLines.clear();
  // clear() keeps the capacity; this asks for the memory back, since the bytes serve only while
  // saving.
  EncodedLines.shrink_to_fit();
  EncodedSize = 0;
}

void TLcfgScriptData::GrowBranchStates(int32_t n) {
  if (n < 1 || n > kMaxIndent + 1) return;
  // Growth keeps the states of the indents already held. Cells are given the vector and an index,
  // not a byte's address, so moving its storage does not disturb them.
  if (BranchStates->size() < static_cast<size_t>(n)) BranchStates->resize(static_cast<size_t>(n), kCaseEntered);
  BranchStateCount = static_cast<int32_t>(BranchStates->size());
}

// The sign is tested before the cast, which would turn a negative indent into a huge index. The
// answer -1 can match no case, since CaseRule compares only values from 0 up.
int32_t TLcfgScriptData::BranchState(int32_t indent) const {
  if (indent < 0 || indent > kMaxIndent || static_cast<size_t>(indent) >= BranchStates->size()) return -1;
  return (*BranchStates)[static_cast<size_t>(indent)];
}

void TLcfgScriptData::SetBranchState(int32_t indent, uint8_t value) {
  if (indent < 0 || indent > kMaxIndent || static_cast<size_t>(indent) >= BranchStates->size()) return;
  (*BranchStates)[static_cast<size_t>(indent)] = value;
}

// For indent 3 the buffer grows to 4 states. A state new to the frame reads 255 until the cell is
// written, so no case of that block is entered before an answer arrives.
TResultCell TLcfgScriptData::ResultCell(int32_t indent) {
  if (indent < 0 || indent > kMaxIndent) return {};
  GrowBranchStates(indent + 1);
  return TResultCell(BranchStates, indent);
}

const TLcfEventScriptLine& TLcfgScriptData::CurrentLine() const {
  const TLcfEventScriptLine* line = Lines.Lines(Index);
  return line ? *line : EndLine();
}

// ---- the call stack

TLcfgScriptDataList::TLcfgScriptDataList() = default;

TLcfgScriptData& TLcfgScriptDataList::GetFrame(int32_t index) const {
  if (TLcfgScriptData* frame = Items(index)) return *frame;
  throw Exception(kNoSuchEventText);
}

// The new ID is one above the top, which works only while the IDs run 1..Count. With two frames
// numbered 2 and 3, Count() + 1 would be 3 and name an existing frame.
TLcfgScriptData& TLcfgScriptDataList::Push() {
  return *GetOrCreate(Count() + 1);
}

void TLcfgScriptDataList::Pop() {
  if (Count() > 0) Delete(Count());
}

void TLcfgScriptDataList::LoadFromStream(TStream& stream) {
  TCatalog::LoadFromStream(stream);
  if (Count() > kMaxFrames) {
    // The stack is emptied before the raise, so that no oversized stack is left for an Update to
    // run.
    Clear();
    throw EReadError();
  }
  // Frames stand in the order of their IDs; pushes and pops count on IDs 1..Count.
  for (int32_t i = 0; i < Count(); ++i) Items(i)->SetID(i + 1);
}

// ---- the base interpreter

TLcfgBaseScripter::TLcfgBaseScripter(TLcfgSaveData& save) : save_(save) { TLcfgBaseScripter::Initialize(); }

TLcfgBaseScripter::~TLcfgBaseScripter() = default;

const TCatalogFields& TLcfgBaseScripter::Fields() const {
  using S = TLcfgBaseScripter;
  // TimeCount has no chunk, so a key input that was measuring its time when saved counts from 0
  // again after the load.
  static const TCatalogFields fields{
      field::Catalog<&S::CallStack>(1),
      field::Byte<&S::WaitMessage>(4),
      field::Byte<&S::EndOnEscape>(11),
      field::Byte<&S::WaitAllMoves>(13),
      field::Byte<&S::WaitKeyInput>(21),
      KeyVariableLowByte(),
      field::Byte<&S::AcceptDirections>(23),
      field::Byte<&S::AcceptDecision>(24),
      field::Byte<&S::AcceptCancel>(25),
      field::Byte<&S::AcceptNumbers>(26),
      field::Byte<&S::AcceptOperators>(27),
      field::Byte<&S::AcceptShift>(28),
      field::Int<&S::WaitFrames>(31),
      field::Int<&S::TimeVariable>(32),
      field::Byte<&S::AcceptDown>(35),
      field::Byte<&S::AcceptLeft>(36),
      field::Byte<&S::AcceptRight>(37),
      field::Byte<&S::AcceptUp>(38),
      field::Byte<&S::MeasureTime>(41),
      field::Byte<&S::WaitDecisionKey>(42),
  };
  return fields;
}

void TLcfgBaseScripter::Initialize() {
  // ExecuteCommand and its handler hold references to the top frame and its line. Clearing the
  // stack at once would leave them dangling, so only the request is noted here.
  if (commandDepth_ > 0) {
    resetPending_ = true;
    return;
  }
  ResetState();
}

// Clearing just the stored byte of variable 300 would leave 256, hence the full assignment to
// KeyVariable. During the base constructor the virtual call reaches this version, not that of a
// derived class.
void TLcfgBaseScripter::ResetState() {
  resetPending_ = false;
  TCatalogBaseItem::Initialize();
  KeyVariable = 0;  // the table sets only the stored byte
  TimeCount = 0;
}

void TLcfgBaseScripter::LoadFromStream(TStream& stream) {
  Initialize();
  // With differing save counts the interpreter stays empty, and no frame or wait is taken from the
  // stream.
  if (save_.LcfgParty->MapSaveCount != save_.Services.CurrentMap.SaveCount) return;
  TCatalogBaseItem::LoadFromStream(stream);
  // The table writes one byte; the mask removes upper bits that a postponed reset would have left
  // in place.
  KeyVariable &= 0xFF;
}

TLcfgBaseScripter::TCommandScope::TCommandScope(TLcfgBaseScripter& scripter) : scripter_(scripter) {
  ++scripter_.commandDepth_;
}

// The destructor also runs when a handler throws, so a postponed reset is still carried out. With
// nested scopes only the outermost one performs it.
TLcfgBaseScripter::TCommandScope::~TCommandScope() {
  if (--scripter_.commandDepth_ == 0 && scripter_.resetPending_) scripter_.ResetState();
}

IMessageWindow& TLcfgBaseScripter::Window() const { return save_.Hooks.Message(); }
TSceneHooks& TLcfgBaseScripter::Hooks() const { return save_.Hooks; }
TLcfgSystem& TLcfgBaseScripter::System() const { return *save_.LcfgSystem; }

TLcfgScriptData& TLcfgBaseScripter::TopFrame() const { return CallStack.GetFrame(CallStack.Count() - 1); }

TLcfgCharacter* TLcfgBaseScripter::ResolveCharacter(int32_t ref, const TLcfgScriptData& frame) {
  switch (ref) {
    case crParty:
      return save_.LcfgParty.get();
    case crBoat:
      return save_.Links().GetVehicle(kBoat);
    case crShip:
      return save_.Links().GetVehicle(kShip);
    case crAirship:
      return save_.Links().GetVehicle(kAirship);
    case crThisEvent:
      return save_.LcfgMap->Events.GetEvent(frame.EventId);
    default:
      return save_.LcfgMap->Events.GetEvent(ref);
  }
}

// Later tests overwrite earlier ones, so their order is the priority: decision with cancel gives
// 6, digit 3 added gives 13, and shift added to that gives 7. The single direction flags come
// last, up before all.
int32_t TLcfgBaseScripter::ReadKeyCode(bool newPresses) const {
  const TMultiInput& input = save_.Services.GameInput;
  const uint32_t keys = newPresses ? input.Trigger : input.Held;
  const auto pressed = [keys](int button) { return (keys & ButtonBit(button)) != 0; };
  int32_t code = 0;
  if (AcceptDirections) {
    if (!newPresses) {
      // The division turns the direction values 2, 4, 6 and 8 into the codes 1 to 4; a value of 0
      // leaves the code at 0.
      if (input.Dir4 / 2 != 0) code = input.Dir4 / 2;
    } else if (pressed(ibUp)) {
      code = 4;
    } else if (pressed(ibRight)) {
      code = 3;
    } else if (pressed(ibLeft)) {
      code = 2;
    } else if (pressed(ibDown)) {
      code = 1;
    }
  }
  if (AcceptDecision && pressed(ibDecision)) code = 5;
  if (AcceptCancel && pressed(ibCancel)) code = 6;
  if (AcceptNumbers) {
    // Counting down makes the highest digit win: 9 and 3 together give 19.
    for (int digit = 9; digit >= 0; --digit) {
      if (pressed(ibNum0 + digit)) {
        code = 10 + digit;
        break;
      }
    }
  }
  if (AcceptOperators) {
    if (pressed(ibPeriod)) {
      code = 24;
    } else if (pressed(ibDivide)) {
      code = 23;
    } else if (pressed(ibMultiply)) {
      code = 22;
    } else if (pressed(ibMinus)) {
      code = 21;
    } else if (pressed(ibPlus)) {
      code = 20;
    }
  }
  if (AcceptShift && pressed(ibShift)) code = 7;
  if (AcceptDown && pressed(ibDown)) code = 1;
  if (AcceptLeft && pressed(ibLeft)) code = 2;
  if (AcceptRight && pressed(ibRight)) code = 3;
  if (AcceptUp && pressed(ibUp)) return 4;
  return code;
}

TLcfgScriptData& TLcfgBaseScripter::PushFrame(const TLcfEventScriptList& lines, int32_t eventId,
                                              uint8_t startedByAction) {
  // Tested before the push, so frame 1001 still fits and the next one raises with the stack
  // unchanged.
  if (CallStack.Count() >= TLcfgScriptDataList::kMaxFrames) throw Exception(kStackOverflowText);
  TLcfgScriptData& frame = CallStack.Push();
  frame.Lines.Assign(lines);
  frame.EventId = eventId;
  frame.StartedByAction = startedByAction;
  return frame;
}

// The new frame has event ID 0, so code 10005 inside the common event does not mean the caller's
// map event.
void TLcfgBaseScripter::CallCommonEvent(int32_t id) {
  PushFrame(save_.Services.DataBase.LcfCommonEvent.GetByID(id)->Lines, 0);
}

void TLcfgBaseScripter::CallEvent(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  int32_t eventId = line.GetParam(1);
  int32_t pageId = line.GetParam(2);
  switch (line.GetParam(0)) {
    case 0:
      CallCommonEvent(eventId);
      return;
    case 1:
      break;
    case 2:
      eventId = System().GetVariable(eventId);
      pageId = System().GetVariable(pageId);
      break;
    default:
      return;
  }
  // This comes after the variables are read, so a variable holding 10005 also names the frame's
  // own event. The new frame gets the resolved ID, and 10005 inside it means the called event.
  if (eventId == crThisEvent) eventId = frame.EventId;
  const TLcfEventItem* event = save_.Services.CurrentMap.Events.GetByID(eventId);
  PushFrame(event->Pages.GetByID(pageId)->Lines, eventId);
}

void TLcfgBaseScripter::SkipToSameIndent(TLcfgScriptData& frame, const TLcfEventScriptLine& line) const {
  const int32_t last = frame.Lines.Count() - 1;
  if (frame.Index < 0) return;
  while (frame.Index < last && frame.Lines.Lines(frame.Index)->Indent != line.Indent) ++frame.Index;
}

// If a window answered 1, the case for 0 is skipped, the case for 1 is entered and the state
// becomes 255. From then on no later case of this block matches.
void TLcfgBaseScripter::CaseRule(TLcfgScriptData& frame, const TLcfEventScriptLine& line, int32_t value) const {
  frame.GrowBranchStates(line.Indent + 1);
  // A value the opening command cannot write (outside 0..254) never enters.
  if (value >= 0 && value < TLcfgScriptData::kCaseEntered && frame.BranchState(line.Indent) == value) {
    frame.SetBranchState(line.Indent, TLcfgScriptData::kCaseEntered);
  } else {
    SkipToSameIndent(frame, line);
  }
}

void TLcfgBaseScripter::ForEachTargetHero(const TLcfEventScriptLine& line,
                                          const std::function<void(TLcfgPlayerItem& hero)>& command) {
  const TLcfgPlayer& heroes = *save_.LcfgPlayer;
  switch (line.GetParam(0)) {
    case 0: {
      // The members as they stand before the first command: a command may change the party.
      std::vector<int32_t> members;
      const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
      for (int32_t i = 0; i < party.MemberCount; ++i) members.push_back(party.GetMemberId(i));
      for (int32_t id : members) command(*heroes.GetHero(id));
      break;
    }
    case 1:
      command(*heroes.GetHero(line.GetParam(1)));
      break;
    case 2:
      command(*heroes.GetHero(System().GetVariable(line.GetParam(1))));
      break;
    default:
      break;
  }
  // Asked once after the last hero, so the check sees the result of the whole command and not a
  // party half treated.
  if (System().SceneState == ssField) Hooks().CheckGameOver();
}

void TLcfgBaseScripter::EndScript() {
  // Only the bottom frame ends the event's run; a called script leaves the event started. This
  // must precede Pop, which removes the frame that holds the ID. Find allows for an event that is
  // gone.
  if (CallStack.Count() == 1) {
    const int32_t eventId = TopFrame().EventId;
    if (eventId != 0) {
      if (TLcfgEventItem* event = save_.LcfgMap->Events.Find(eventId)) {
        event->UpdateFacing();
        event->Started = 0;
      }
      System().FaceName.clear();
      System().RefreshFace();
    }
  }
  CallStack.Pop();
  // The waits are shared by all frames, so they are cleared when a called frame ends as well.
  WaitMessage = 0;
  WaitAllMoves = 0;
  WaitKeyInput = 0;
  WaitDecisionKey = 0;
  MeasureTime = 0;
  TimeCount = 0;
  WaitFrames = 0;
}

// EndScript is virtual, so a parallel script rewinds its bottom frame here instead of losing it.
// Where the frame is popped, the frame and line references are dead afterwards.
void TLcfgBaseScripter::CmdEndOfScript(TLcfgScriptData&, const TLcfEventScriptLine&) { EndScript(); }

void TLcfgBaseScripter::CountTime() {
  if (MeasureTime) CountUp(TimeCount);
}

// The waits are settled in a fixed order, and each one still open returns false, which ends the
// caller's work for this frame. At most one script line runs per call.
bool TLcfgBaseScripter::ExecuteCommand() {
  const TCommandScope scope(*this);
  IMessageWindow& window = Window();
  TLcfgSystem& system = System();

  if (EndOnEscape) {
    // Cleared before the result is read, so the test is made once, on the first step after it was
    // set.
    EndOnEscape = 0;
    if (Hooks().BattleResultCell().Read() == 1) {
      EndScript();
      return false;
    }
  }

  if (window.GetPriceCheck()) {
    if (window.IsVisible()) return false;
    // The flag goes before the payment, so the gold is taken once. Any answer other than 0 passes
    // on without payment or rest.
    window.SetPriceCheck(false);
    if (window.GetResult().Read() == 0) {
      save_.LcfgPartyInfo->LoseGold(window.GetPrice());
      Hooks().RestAtInn();
    }
  }

  if (WaitAllMoves) {
    const TLcfgMap& map = *save_.LcfgMap;
    for (int32_t i = 0; i < map.CharacterCount(); ++i) {
      const TLcfgCharacter* character = map.CharacterAt(i);
      if (character && character->ForcedRouteActive && !character->RouteFinished) return false;
    }
    WaitAllMoves = 0;
  }

  if (WaitKeyInput) {
    if (window.IsVisible()) return false;
    const int32_t code = ReadKeyCode(true);
    // The variable is written on each waiting frame, with 0 while no key is pressed. Refreshing
    // the pages may ask for a reset of this interpreter, hence the look at resetPending_ below.
    if (KeyVariable >= 1) {
      system.SetVariable(KeyVariable, code);
      save_.Links().RefreshEventPages();
    }
    // The key decides, whatever the variable could hold.
    if (code == 0 || resetPending_) return false;
    WaitKeyInput = 0;
    // Six counts make one unit: a TimeCount of 150 stores 25.
    if (MeasureTime) system.SetVariable(TimeVariable, TimeCount / 6);
  }

  if (WaitDecisionKey) {
    if (window.IsVisible()) return false;
    const int32_t code = ReadKeyCode(true);
    // The decision key ends this wait even when AcceptDecision is off; other keys count only if
    // their class is accepted.
    if ((save_.Services.GameInput.Trigger & ButtonBit(ibDecision)) == 0 && code == 0) return false;
    WaitDecisionKey = 0;
  }

  if (!IsRunning()) return false;
  TLcfgScriptData& frame = TopFrame();
  const TLcfEventScriptLine& line = frame.CurrentLine();
  // The row is looked up before the range test, so a script that has run out of lines first
  // observes the wait of the end line's row, if it has one.
  const TScripterCommand* command = FindCommand(line.Code);

  if (command) {
    switch (command->Wait) {
      case TWaitClass::Message:
        if (window.IsVisible() && !(window.IsClosing() && window.GetStayOpen())) return false;
        break;
      case TWaitClass::WindowHidden:
        if (window.IsVisible()) return false;
        break;
      case TWaitClass::None:
        break;
    }
  }

  if (frame.Index < 0 || frame.Index >= frame.Lines.Count()) {
    // The lines have run out (or the index was saved outside them): the frame ends.
    EndScript();
    // True lets the caller carry on in the same update with the frame below.
    return true;
  }
  // Moved on before the handler runs: jumps and skips set Index themselves, and a caller resumes
  // behind its call line. Advancing afterwards would undo a jump and touch a frame that the
  // handler may have popped.
  ++frame.Index;
  if (command && command->Handler) (this->*command->Handler)(frame, line);
  return true;
}

void TLcfgBaseScripter::FeedMessagePool(bool banner) {
  TLcfMessagePool& pool = save_.Services.MessagePool;
  System().MessageFromEvent = 0;
  if (banner ? ShowPoolBanner(pool, Window()) : ShowPoolPage(pool, Window())) WaitMessage = 1;
}

// ---- the foreground interpreter

void TLcfgScripter::Update() {
  if (Updating()) return;
  const TUpdateScope scope(*this);
  if (!Hooks().EnemiesMayAct()) return;
  IMessageWindow& window = Window();
  TLcfgParty& party = *save_.LcfgParty;
  for (int32_t step = 0; step < kStepsPerFrame; ++step) {
    // The step after a command already takes the first count. A WaitFrames of 3 uses up this frame
    // and the next two, and the script goes on in the one after.
    if (WaitFrames > 0) {
      --WaitFrames;
      return;
    }
    if (Hooks().TestPlay && save_.Services.GameInput.IsKeyDown(VK_F10)) {
      if (IsRunning()) {
        window.Close();
        party.EndForcedRoute();
        // Only the top frame is popped per update, so with nested calls the key has to stay down
        // for one update per level.
        EndScript();
      }
      return;
    }
    if (save_.Services.MessagePool.Count() > 0) {
      if (window.IsVisible() && !window.IsClosing()) return;
      FeedMessagePool(false);
      return;
    }
    if (!IsRunning()) {
      StartPendingEvents();
      if (!IsRunning()) return;
    }
    if (window.IsVisible() && !window.IsClosing()) return;
    // No command runs while the party is boarding or leaving a vehicle, nor while the airship
    // rises or lands, so a script cannot interfere with a half-finished change.
    if (party.BoardingPending || party.Disembarking) return;
    if (const TLcfgShip* airship = save_.LcfgAirship.get();
        airship && (airship->RiseCounter > 0 || airship->LandCounter > 0)) {
      return;
    }
    CountTime();
    // A command that changes the scene ends the loop at once; the lines behind it wait until the
    // field scene is back.
    if (!ExecuteCommand() || System().SceneState != ssField) return;
  }
}

// Each break leaves only its own loop, so both kinds can start together. The map event is pushed
// last and lies on top, so it runs before the common event.
void TLcfgScripter::StartPendingEvents() {
  const auto clearFace = [this] {
    System().FaceName.clear();
    System().RefreshFace();
  };
  const TLcfgCommonEvent& commonEvents = *save_.LcfgCommonEvent;
  for (int32_t i = 0; i < commonEvents.Count(); ++i) {
    const TLcfgCommonEventItem& commonEvent = *commonEvents.Items(i);
    if (commonEvent.IsAutoStart()) {
      PushFrame(commonEvent.Definition()->Lines, 0);
      clearFace();
      break;
    }
  }
  const TLcfgEvent& events = save_.LcfgMap->Events;
  for (int32_t i = 0; i < events.Count(); ++i) {
    TLcfgEventItem& event = *events.Items(i);
    if (!event.Starting) continue;
    // Cleared before the test below, so an inactive event or one without a page loses its request.
    // Events behind the one that starts keep theirs until the stack is empty again.
    event.Starting = 0;
    if (!event.Active || !event.Page) continue;
    PushFrame(event.Page->Lines, event.ID, event.StartedByAction);
    clearFace();
    break;
  }
}

// ---- parallel interpreters

void TLcfgRegularScripter::Start(int32_t eventId, const TLcfEventScriptList& lines) {
  Initialize();
  PushFrame(lines, eventId);
}

void TLcfgRegularScripter::EndScript() {
  if (CallStack.Count() >= 2) {
    TLcfgBaseScripter::EndScript();
  } else if (CallStack.Count() == 1) {
    // The rewind is also the mark by which Update sees that a pass has ended.
    TopFrame().Index = 0;
  }
}

void TLcfgRegularScripter::Update() {
  if (Updating()) return;
  const TUpdateScope scope(*this);
  IMessageWindow& window = Window();
  for (int32_t step = 0; step < kStepsPerFrame; ++step) {
    if (!IsRunning()) return;
    if (WaitFrames > 0) {
      --WaitFrames;
      return;
    }
    if (WaitMessage && window.IsVisible()) return;
    WaitMessage = 0;
    CountTime();
    // A reset asked for during the command has taken effect by now and may have emptied the stack,
    // on which TopFrame would raise.
    if (!ExecuteCommand() || !IsRunning()) return;
    const int32_t eventId = TopFrame().EventId;
    if (eventId != 0) {
      const TLcfgEventItem* event = save_.LcfgMap->Events.Find(eventId);
      // An event that has gone or become inactive gets no further commands in this frame, though
      // its script keeps its place.
      if (!event || !event->Active) return;
    }
    if (System().SceneState != ssField) return;
    // One pass of the script at most per frame.
    if (CallStack.Count() == 1 && TopFrame().Index == 0) return;
  }
}

}  // namespace kestrel
