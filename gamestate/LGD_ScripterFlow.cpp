// The message commands (text, choices, number input, the box's options and face) and the commands
// that steer a script: conditional branches, labels, loops, calls, comments and erasing the event.
#include <algorithm>

#include "database/DataBaseObj.h"
#include "gamestate/LGD_Event.h"
#include "gamestate/LGD_Map.h"
#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/LGD_Scripter.h"
#include "gamestate/LGD_System.h"
#include "gamestate/SaveData.h"
#include "gamestate/SceneHooks.h"
#include "sound/Cantor.h"

namespace kestrel {

namespace {

// Lines of the message box.
constexpr int32_t kBoxLines = 4;
// The cancel setting whose cancel case is a case line of its own, not shown as a choice.
constexpr int32_t kCancelCaseOfItsOwn = 5;
// Digits a number input takes.
constexpr int32_t kMinDigits = 1;
constexpr int32_t kMaxDigits = 9;
constexpr int32_t ecMessageLine = 20110;
constexpr int32_t ecCommentLine = 22410;

// The choices the choice command at index shows: the case lines of its indent up to the first other
// line of that indent, the cancel case of setting 5 not counted.
int32_t ChoicesShown(const TLcfEventScriptList& lines, int32_t index) {
  const TLcfEventScriptLine& command = *lines.Lines(index);
  int32_t count = 0;
  // Lines of another indent are passed over, so choices nested inside a case are not counted. With
  // setting 5, three choices and the cancel case make four case lines, of which three are
  // reported.
  for (int32_t i = index + 1; i < lines.Count(); ++i) {
    const TLcfEventScriptLine& line = *lines.Lines(i);
    if (line.Indent != command.Indent) continue;
    if (line.Code != ecChoiceCase) break;
    ++count;
  }
  if (command.GetParam(0) == kCancelCaseOfItsOwn) --count;
  return count;
}

// "Greater or equal" for p = 0, "less or equal" for any other p.
bool AtLeastOrAtMost(int32_t value, int32_t bound, int32_t p) { return p == 0 ? value >= bound : value <= bound; }

}  // namespace

// ---- messages

void TLcfgBaseScripter::CmdShowMessage(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  // The frame's index already points past this command, so the text lines that follow are read
  // from there and consumed; otherwise they would be met again as commands of their own.
  IMessageWindow& window = Window();
  System().MessageFromEvent = 1;
  window.SetupMessage();
  window.AddLine(line.Text);
  for (const TLcfEventScriptLine* next = frame.Lines.Lines(frame.Index); next && next->Code == ecMessageLine;
       next = frame.Lines.Lines(frame.Index)) {
    window.AddLine(next->Text);
    ++frame.Index;
  }
  WaitMessage = 1;
  const TLcfEventScriptLine* next = frame.Lines.Lines(frame.Index);
  if (!next) return;
  if (next->Code == ecShowChoices) {
    // Choices join the text only if both fit: two text lines and two choices fill the four lines,
    // while three and two make five, and the choice command is left in place to run by itself
    // later.
    if (int64_t{ChoicesShown(frame.Lines, frame.Index)} + window.LineCount() <= kBoxLines) {
      // The index must step past the choice command first, because CmdShowChoices collects the
      // case lines starting at the index.
      ++frame.Index;
      CmdShowChoices(frame, *next);
    }
  } else if (next->Code == ecInputNumber && window.LineCount() < kBoxLines) {
    ++frame.Index;
    CmdInputNumber(frame, *next);
  }
}

void TLcfgBaseScripter::CmdSetMessageOptions(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgSystem& system = System();
  system.MessageTransparent = line.GetParam(0);
  system.MessagePosition = line.GetParam(1);
  system.MessageAutoMove = static_cast<uint8_t>(line.GetParam(2));
  system.EventsMoveDuringMessage = static_cast<uint8_t>(line.GetParam(3));
}

void TLcfgBaseScripter::CmdSetMessageFace(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  TLcfgSystem& system = System();
  system.FaceName = line.Text;
  system.FaceIndex = line.GetParam(0);
  system.FaceRight = line.GetParam(1);
  system.FaceMirrored = static_cast<uint8_t>(line.GetParam(2));
  // Called last, when all four fields hold the new face.
  system.RefreshFace();
}

// Runs either as a command or straight from CmdShowMessage. A box that is open and not closing is
// kept, so the choices go below its text; otherwise a new one is set up.
void TLcfgBaseScripter::CmdShowChoices(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  IMessageWindow& window = Window();
  if (!window.IsVisible() || window.IsClosing()) {
    System().MessageFromEvent = 1;
    window.SetupMessage();
  }
  window.SetCancelChoice(line.GetParam(0));
  for (int32_t i = frame.Index; i < frame.Lines.Count(); ++i) {
    const TLcfEventScriptLine& next = *frame.Lines.Lines(i);
    if (next.Indent != line.Indent) continue;
    // Case numbers above 3 end the list, as does any other line of this indent, so a cancel case
    // with such a number is never shown as a choice.
    if (next.Code != ecChoiceCase || next.GetParam(0) > 3) break;
    window.AddChoice(next.Text);
  }
  WaitMessage = 1;
  // The result cell belongs to the indent of the choices, so choices nested in a case do not
  // overwrite the result of the outer ones.
  window.SetResult(frame.ResultCell(line.Indent));
}

void TLcfgBaseScripter::CmdChoiceCase(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  // Each case passes its own number, to be matched with the result stored for this indent.
  CaseRule(frame, line, line.GetParam(0));
}

// Like the choices, the input shares a box that is already open. A digit count of 0 becomes 1 and
// 12 becomes 9; the variable of parameter 1 is set as the target of the number.
void TLcfgBaseScripter::CmdInputNumber(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  IMessageWindow& window = Window();
  if (!window.IsVisible() || window.IsClosing()) {
    System().MessageFromEvent = 1;
    window.SetupMessage();
  }
  // More than 9 digits do not fit the number.
  window.SetNumberDigits(std::clamp(line.GetParam(0), kMinDigits, kMaxDigits));
  window.SetNumberVariable(line.GetParam(1));
  WaitMessage = 1;
}

// ---- branches

bool TLcfgBaseScripter::ConditionHolds(const TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  // Parameter 0 picks the kind of condition and gives the others their meaning. An unknown kind
  // does not hold, so the script goes to the else case.
  const TLcfgSystem& system = System();
  const TLcfgPartyInfo& party = *save_.LcfgPartyInfo;
  const int32_t p1 = line.GetParam(1);
  const int32_t p2 = line.GetParam(2);
  const int32_t p3 = line.GetParam(3);
  switch (line.GetParam(0)) {
    case 0:
      return (system.GetSwitch(p1) != 0) == (p2 == 0);
    case 1: {
      // With p2 at 0, p3 is the number itself; otherwise it is a variable id, so p3 = 5 means
      // either 5 or the content of variable 5.
      const int32_t operand = p2 == 0 ? p3 : system.GetVariable(p3);
      return !TLcfgEventItem::Compare(line.GetParam(4), system.GetVariable(p1), operand);
    }
    case 2:
      // The bound itself satisfies both directions: with 30 seconds left and a bound of 30 the
      // condition holds for any p2.
      return AtLeastOrAtMost(party.GetTimer1Seconds(), p1, p2);
    case 3:
      return AtLeastOrAtMost(party.Gold, p1, p2);
    case 4:
      return party.HasItem(p1) == (p2 == 0);
    case 5: {
      // The hero is dereferenced before p2 is looked at, so even the membership test needs an id
      // that GetHero can resolve.
      const TLcfgPlayerItem& hero = *save_.LcfgPlayer->GetHero(p1);
      switch (p2) {
        case 0:
          return party.IsMember(p1);
        case 1:
          return hero.GetName() == line.Text;
        case 2:
          return hero.GetLevel() >= p3;
        case 3:
          return hero.GetHp() >= p3;
        case 4:
          return hero.HasSkill(p3);
        case 5:
          return hero.IsEquipped(p3);
        case 6:
          return hero.GetCondition(p3) > 0;
        default:
          return false;
      }
    }
    case 6: {
      const TLcfgCharacter* character = ResolveCharacter(p1, frame);
      // A character that cannot be resolved, or a direction outside 0 to 3, fails the condition.
      return character && p2 >= 0 && p2 <= 3 && character->Facing == p2;
    }
    case 7:
      // Vehicles count from 0 in the parameter and from 1 in the party, so p1 = 0 matches kind 1.
      // The sum is taken in 64 bits so that the largest p1 cannot overflow.
      return int64_t{p1} + 1 == save_.LcfgParty->VehicleKind;
    case 8:
      return frame.StartedByAction != 0;
    case 9:
      return CantorGetMusicLooping() != 0;
    case 10:
      return AtLeastOrAtMost(party.GetTimer2Seconds(), p1, p2);
    default:
      return false;
  }
}

void TLcfgBaseScripter::OpenBranch(TLcfgScriptData& frame, const TLcfEventScriptLine& line, bool holds) {
  // The states must reach the line's indent before one is written: indent 2 needs three entries,
  // for 0, 1 and 2.
  frame.GrowBranchStates(line.Indent + 1);
  if (holds) {
    // The else case that follows is skipped.
    frame.SetBranchState(line.Indent, TLcfgScriptData::kCaseEntered);
  } else {
    frame.SetBranchState(line.Indent, 1);
    // Skips the body of the failed branch; the state 1 set just before is what CmdElseBranch and
    // CmdBattleElse then ask for.
    SkipToSameIndent(frame, line);
  }
}

void TLcfgBaseScripter::CmdConditionalBranch(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  OpenBranch(frame, line, ConditionHolds(frame, line));
}

void TLcfgBaseScripter::CmdElseBranch(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  CaseRule(frame, line, 1);
}

// ---- labels and loops

void TLcfgBaseScripter::CmdLabel(TLcfgScriptData&, const TLcfEventScriptLine&) {}

// The search starts at the top of the frame, so jumps go both ways and the first of several equal
// labels wins, whatever its indent. Without a match the index stays and the script goes on with
// the next line.
void TLcfgBaseScripter::CmdJumpToLabel(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  for (int32_t i = 0; i < frame.Lines.Count(); ++i) {
    const TLcfEventScriptLine& label = *frame.Lines.Lines(i);
    if (label.Code == ecLabel && label.GetParam(0) == line.GetParam(0)) {
      frame.Index = i + 1;
      return;
    }
  }
}

// Does nothing when run; the line is only the mark that CmdEndLoop searches for.
void TLcfgBaseScripter::CmdLoop(TLcfgScriptData&, const TLcfEventScriptLine&) {}

void TLcfgBaseScripter::CmdEndLoop(TLcfgScriptData& frame, const TLcfEventScriptLine& line) {
  // Walks backwards to the nearest loop start of the same indent, so inner loops that have already
  // ended are passed over. The index is set behind the start line, to the first line of the body.
  for (int32_t i = std::min(frame.Index, frame.Lines.Count()) - 1; i >= 0; --i) {
    const TLcfEventScriptLine& start = *frame.Lines.Lines(i);
    if (start.Code == ecLoop && start.Indent == line.Indent) {
      frame.Index = i + 1;
      return;
    }
  }
}

void TLcfgBaseScripter::CmdBreakLoop(TLcfgScriptData& frame, const TLcfEventScriptLine&) {
  // The loop end passed is the first one that closes no loop opened after the break: a break before
  // an inner loop leaves the outer loop.
  // Lines that run out end the frame.
  int32_t innerLoops = 0;
  while (frame.Index >= 0 && frame.Index < frame.Lines.Count()) {
    const TLcfEventScriptLine& next = *frame.Lines.Lines(frame.Index);
    // The end line is not stepped over, so it is still the next line to run.
    if (next.Code == ecEndOfScript) return;
    ++frame.Index;
    if (next.Code == ecLoop) {
      ++innerLoops;
    } else if (next.Code == ecEndLoop) {
      // After a break, the lines loop, end, end take the count from 0 to 1, back to 0, and the
      // second end stops the search with the index just behind it.
      if (innerLoops == 0) return;
      --innerLoops;
    }
  }
}

// ---- events

void TLcfgBaseScripter::CmdEraseEvent(TLcfgScriptData& frame, const TLcfEventScriptLine&) {
  // Event id 0 stands for a frame without a map event, so there is nothing to erase.
  if (frame.EventId == 0) return;
  if (TLcfgEventItem* event = save_.LcfgMap->Events.Find(frame.EventId)) event->Active = 0;
}

void TLcfgBaseScripter::CmdCallCommonEvent(TLcfgScriptData&, const TLcfEventScriptLine& line) {
  CallCommonEvent(line.GetParam(0));
}

void TLcfgBaseScripter::CmdComment(TLcfgScriptData& frame, const TLcfEventScriptLine&) {
  // Takes the continuation lines along with the comment, so the next step starts at the first line
  // that is not part of it.
  for (const TLcfEventScriptLine* next = frame.Lines.Lines(frame.Index); next && next->Code == ecCommentLine;
       next = frame.Lines.Lines(frame.Index)) {
    ++frame.Index;
  }
}

}  // namespace kestrel
