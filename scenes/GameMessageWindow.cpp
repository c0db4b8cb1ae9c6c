/*
 * Shows the game's message box: it expands codes in the text, types the lines piece by piece, then
 * waits for a key, a choice or a number. A set-up method comes first, then AddLine and AddChoice
 * fill Lines, and Update does the rest, one step per frame. CurrentLine and CharPos mark how far
 * typing has come; once CurrentLine reaches the line count, Update turns from TypeLines to
 * AwaitAnswer. The gold window is updated, drawn and closed along with the box.
 */
#include "scenes/GameMessageWindow.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "gamestate/LGD_Party.h"
#include "gamestate/LGD_PartyInfo.h"
#include "gamestate/LGD_Player.h"
#include "gamestate/SaveData.h"
#include "platform/Exception.h"

namespace kestrel {

namespace {

constexpr int32_t kBoxWidth = 320;
constexpr int32_t kBoxHeight = 80;
constexpr int32_t kPenLimit = 298;
constexpr int32_t kPenLimitWithFace = 226;
constexpr int32_t kShortPause = 15;
constexpr int32_t kLongPause = 60;
// "-2147483648": a longer bracket can never convert.
constexpr size_t kLongestNumber = 11;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A decimal 32-bit integer with an optional sign and nothing else.
bool ToInteger(std::string_view text, int32_t& value) {
  // from_chars takes no plus sign, so one is removed and a second is refused. The ptr == end test
  // below rejects text with a tail, such as "12a".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && ptr == end;
}

}  // namespace

TMessageLinks PartyMessageLinks(TLcfgSaveData& save, bool testPlay) {
  TMessageLinks links;
  // The functions keep a reference to the save data, so it must outlive any window that holds
  // these links.
  links.Gold = [&save] { return save.LcfgPartyInfo->Gold; };
  links.PartyScreenY = [&save] { return save.LcfgParty->GetScreenY(); };
  links.FirstMemberId = [&save] { return save.LcfgPartyInfo->GetMemberId(0); };
  links.HeroName = [&save](int32_t id) { return save.LcfgPlayer->GetHero(id)->GetName(); };
  links.TestPlay = testPlay;
  return links;
}

TLcfMessageWindow::TLcfMessageWindow(TSceneServices& services, TMessageLinks links)
    : TLcfWindow(services), GoldWindow(services, links.Gold), links_(std::move(links)) {
  Position = System().MessagePosition;
}

TLcfMessageWindow::~TLcfMessageWindow() = default;

// ---- set-up

void TLcfMessageWindow::ResetMessage(int32_t speed) {
  Lines.clear();
  Columns = 1;
  ItemCount = 0;
  MarginLeft = 14;
  // Width must already be set, so Setup has to run before this method. A width of 320 leaves 292
  // between the two margins of 14.
  CellWidth = Width - 28;
  CurrentLine = 0;
  CharPos = 0;
  PenX = 0;
  TextColor = 0;
  WaitFrames = 0;
  Speed = speed;
  WaitForKey = false;
  NoWaitAtEnd = false;
  CancelChoice = 0;
  Result = TResultCell();
  NumberValue = 0;
  NumberDigits = 0;
  NumberVariable = 0;
  PriceCheck = false;
}

void TLcfMessageWindow::SetupMessage() {
  if (System().SceneState != ssField) {
    Position = 0;
    Setup(0, 0, kBoxWidth, kBoxHeight, false);
  } else {
    // A position outside 0-2 (a script parameter) is held to the screen.
    Position = std::clamp(System().MessagePosition, 0, 2);
    if (System().MessageAutoMove != 0) {
      const int32_t partyY = links_.PartyScreenY ? links_.PartyScreenY() : 0;
      // The middle box moves to the top when the party is at 120 or lower on the screen, otherwise
      // to the bottom. A top or bottom box switches only when the party is clearly on its side:
      // from 113 to 151 it stays, at 160 it goes to the top, at 100 to the bottom.
      if (Position == 1) {
        Position = partyY >= 120 ? 0 : 2;
      } else if (partyY <= 112) {
        Position = 2;
      } else if (partyY > 151) {
        Position = 0;
      }
    }
    Setup(0, 80 * Position, kBoxWidth, kBoxHeight, !StayOpen);
    StayOpen = true;
    if (NoBackground == 1) {
      FrameSheet.FillRect(FrameSheet.GetBounds(), 0);
      BackSheet.FillRect(BackSheet.GetBounds(), 0);
    }
  }
  ResetMessage(1);
}

void TLcfMessageWindow::SetupBanner() {
  Position = 0;
  Setup(0, 0, kBoxWidth, 32, false);
  ResetMessage(0);
}

// ---- lines

int32_t TLcfMessageWindow::ParseNumberParam(std::string_view text, size_t& pos) {
  if (pos >= text.size() || text[pos] != '[') return -1;
  size_t at = pos + 1;
  const size_t first = at;
  int32_t result = -1;
  while (at < text.size() && text[at] != ']') {
    // Each longer prefix is tried and the last one that converts wins, so "[12a]" gives 12 and
    // "[]" gives -1. A bracket that is never closed uses up the rest of the text, while text
    // without a bracket leaves pos alone.
    ++at;
    int32_t value = 0;
    if (at - first <= kLongestNumber && ToInteger(text.substr(first, at - first), value)) result = value;
  }
  if (at < text.size()) ++at;
  pos = at;
  return result;
}

std::string TLcfMessageWindow::ExpandCodes(std::string_view text, char letter,
                                           const std::function<std::string(int32_t)>& value) const {
  const CodePage& codePage = services_.Game.GameCodePage;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char b = text[i];
    if (b == '\\' && i + 1 < text.size()) {
      const char code = text[i + 1];
      if (UpperAscii(code) == letter) {
        size_t pos = i + 2;
        const int32_t n = ParseNumberParam(text, pos);
        out += value(n);
        i = pos;
        continue;
      }
      // "\\" stays a pair in both passes, so "\\N[1]" is no name.
      if (code == '\\') {
        out += "\\\\";
        i += 2;
        continue;
      }
      // Done in the variable pass only, so the name pass already finds the finished character.
      // TypeLines gives it 3 pixels instead of 6.
      if (letter == 'V' && code == '_') {
        out += HalfSpace;
        i += 2;
        continue;
      }
    }
    // A double-byte character is copied whole, since its second byte could otherwise be read as a
    // backslash.
    const size_t bytes = codePage.IsLeadByte(static_cast<uint8_t>(b)) && i + 1 < text.size() ? 2 : 1;
    out.append(text.substr(i, bytes));
    i += bytes;
  }
  return out;
}

std::string TLcfMessageWindow::HeroName(int32_t id) const {
  if (id == 0 && links_.FirstMemberId) id = links_.FirstMemberId();
  return links_.HeroName ? links_.HeroName(id) : std::string();
}

void TLcfMessageWindow::AddLine(std::string_view text) {
  if (LineCount() >= kMaxLines) return;
  // A gold code at the very start opens the window before typing begins; when typing reaches the
  // code, ShowGoldWindow finds the window open and returns.
  if (Lines.empty() && text.starts_with("\\$")) ShowGoldWindow();
  // Variables are expanded before names, so they can be nested: with variable 3 at 5,
  // "\\N[\\V[3]]" becomes "\\N[5]" and then the name of hero 5.
  const std::string variables =
      ExpandCodes(text, 'V', [this](int32_t id) { return std::to_string(System().GetVariable(id)); });
  Lines.push_back(ExpandCodes(variables, 'N', [this](int32_t id) { return HeroName(id); }));
}

void TLcfMessageWindow::AddChoice(std::string_view text) {
  // The line of a choice that does not fit is dropped, and so is the choice.
  if (LineCount() >= kMaxLines) return;
  // The first choice fixes the top of the selectable rows. After two lines of text that is 2 * 16
  // + 8 = 40, the same height at which TypeLines draws the third line.
  if (ItemCount == 0) MarginTop = LineCount() * 16 + 8;
  AddLine(std::string("  ").append(text));
  ItemCount += 1;
}

void TLcfMessageWindow::ShowGoldWindow() {
  if (System().SceneState != ssField) return;
  if (GoldWindow.IsVisible() && GoldWindow.CloseStep == 0) return;
  bool animate = true;
  // A window caught while closing is hidden and set up again without the opening animation.
  if (GoldWindow.CloseStep == 1) {
    GoldWindow.Hide();
    animate = false;
  }
  // The gold window sits at the bottom when the message box is at the top, and at the top
  // otherwise, so the two do not overlap.
  GoldWindow.SetupAndRefresh(232, Position == 0 ? 208 : 0, 88, 32, animate);
}

// ---- typing

bool TLcfMessageWindow::InstantByKeys() const {
  return links_.TestPlay && (Input().Held & ButtonBit(ibShift)) != 0;
}

size_t TLcfMessageWindow::PieceLength(std::string_view line, size_t at) const {
  const CodePage& codePage = services_.Game.GameCodePage;
  // The caller must pass a position inside the line. At speed 1 "abcd" is typed as two pieces, at
  // speed 2 or more as four.
  const auto b = static_cast<uint8_t>(line[at]);
  const bool hasNext = at + 1 < line.size();
  // A lead byte that ends the line stands alone.
  if (codePage.IsLeadByte(b)) return hasNext ? 2 : 1;
  if (!hasNext) return 1;
  const char next = line[at + 1];
  if (b == '$' && (IsAsciiLetter(next) || next == '$')) return 2;
  // Two single-byte characters, never half of a double-byte one.
  const bool pair = next != '\\' && next != '$' && !codePage.IsLeadByte(static_cast<uint8_t>(next));
  if (!pair) return 1;
  // Slower speeds type single-byte text a byte at a time; a "$" keeps its pair.
  return Speed >= 2 && b != '$' ? 1 : 2;
}

void TLcfMessageWindow::TypeLines(bool instant) {
  // Each round handles one code or one piece of text. Without instant typing the method returns
  // after a piece or a pausing code, and the next Update continues from CharPos; with it, the loop
  // runs on.
  while (CurrentLine < LineCount()) {
    const std::string& line = Lines[static_cast<size_t>(CurrentLine)];
    size_t pieceBytes = 0;
    auto at = static_cast<size_t>(CharPos);
    if (at < line.size()) {
      // A backslash before a double-byte character is text: the character is never split.
      if (line[at] == '\\' && at + 1 < line.size() &&
          !services_.Game.GameCodePage.IsLeadByte(static_cast<uint8_t>(line[at + 1]))) {
        const char code = UpperAscii(line[at + 1]);
        if (code == 'C' || code == 'S') {
          size_t pos = at + 2;
          const int32_t n = ParseNumberParam(line, pos);
          if (code == 'C') {
            // A colour outside the table leaves the current one, whereas a speed without a number
            // arrives as -1 and is raised to 1.
            if (n >= 0 && n < kTextColorCount) TextColor = n;
          } else {
            Speed = std::clamp(n, 1, 20);
          }
          CharPos = static_cast<int32_t>(pos);
          continue;
        }
        if (code == '\\') {
          // The second backslash is typed as text.
          at += 1;
        } else {
          switch (code) {
            case '!': WaitForKey = true; break;
            case '$': ShowGoldWindow(); break;
            case '.': if (!instant) WaitFrames = kShortPause; break;
            case '|': if (!instant) WaitFrames = kLongPause; break;
            case '<': instant = false; break;
            case '>': instant = true; break;
            case '^': NoWaitAtEnd = true; break;
            default: break;
          }
          if (WaitForKey) FrameCounter = 0;
          CharPos = static_cast<int32_t>(at + 2);
          if (!instant) {
            // The larger delay wins, so a short pause keeps its 15 frames at speed 4, where the
            // code alone would cost 3.
            WaitFrames = std::max(WaitFrames, Speed - 1);
            return;
          }
          continue;
        }
      }
      pieceBytes = PieceLength(line, at);
      const std::string_view piece = std::string_view(line).substr(at, pieceBytes);
      // Text past the limit is not drawn, but the pen and CharPos still advance so that the line
      // can end.
      if (PenX <= (FaceShown() ? kPenLimitWithFace : kPenLimit)) {
        DrawText(PenX + (FaceOnLeft() ? 80 : 8), CurrentLine * 16 + 8, true, TextColor, piece);
      }
      // Each byte is 6 pixels wide, so a pair advances 12; "$$" counts as a single 6-pixel
      // character.
      int32_t advance = 6 * static_cast<int32_t>(pieceBytes);
      if (piece == "$$") advance = 6;
      for (const char c : piece) {
        if (c == HalfSpace) advance -= 3;
      }
      PenX += advance;
      CharPos = static_cast<int32_t>(at + pieceBytes);
    }
    // An empty line arrives here with no piece typed and ends at once.
    const bool lineEnded = static_cast<size_t>(CharPos) >= line.size();
    if (lineEnded) {
      CharPos = 0;
      PenX = 0;
      CurrentLine += 1;
    }
    if (CurrentLine < LineCount()) {
      // Taken before instant is reset, so a line typed at once runs straight into the next one.
      const bool goOn = instant;
      // Each line starts from the keys again.
      if (lineEnded) instant = InstantByKeys();
      if (goOn) continue;
      // At speed 4 a double-byte character waits 2 * 4 / 2 = 4 frames and a single byte 2.
      if (Speed >= 2) WaitFrames = std::max(WaitFrames, static_cast<int32_t>(pieceBytes) * Speed / 2);
      return;
    }
    // The last line is typed.
    FrameCounter = 0;
    if (ItemCount > 0) {
      if (FaceShown()) {
        CellWidth = Width - 100;
        MarginLeft = FaceOnLeft() ? 86 : 14;
      }
      SetActive(true);
    }
    // Holds back one update, so the key check does not follow in the very next frame.
    WaitFrames = 1;
    return;
  }
}

void TLcfMessageWindow::UpdateNumberInput() {
  // Index counts from the left and place from the right: with four digits, index 1 is place 2, the
  // hundreds. The range check also keeps power from overflowing.
  const int32_t place = NumberDigits - 1 - Index;
  if (place < 0 || place >= kMaxNumberDigits) return;
  int32_t power = 1;
  for (int32_t i = 0; i < place; ++i) power *= 10;
  const int32_t digit = (NumberValue / power) % 10;
  const uint32_t keys = Input().Repeat;
  auto store = [&](int32_t newDigit) {
    Play(System().GetCursorSound());
    // Only this digit changes, with no carry: raising the hundreds of 472 gives 572, and raising a
    // 9 gives 0. If both keys repeat in one frame, a 4 goes down and up and ends as 4.
    NumberValue += (newDigit - digit) * power;
  };
  // Both read the digit as it was before.
  if ((keys & ButtonBit(ibDown)) != 0) store((digit + 9) % 10);
  if ((keys & ButtonBit(ibUp)) != 0) store((digit + 1) % 10);
}

void TLcfMessageWindow::AwaitAnswer() {
  const uint32_t trigger = Input().Trigger;
  const bool decision = (trigger & ButtonBit(ibDecision)) != 0;
  const bool cancel = (trigger & ButtonBit(ibCancel)) != 0;
  // The first pass after typing turns the box into a row of digits. With three digits the limit is
  // 1000, so the starting value is held to 0-999.
  if (!Active && NumberDigits != 0) {
    NumberDigits = std::clamp(NumberDigits, 0, kMaxNumberDigits);
    if (NumberDigits > 0) {
      int32_t limit = 1;
      for (int32_t i = 0; i < NumberDigits; ++i) limit *= 10;
      NumberValue = std::clamp(NumberValue, 0, limit - 1);
      Columns = NumberDigits;
      ItemCount = NumberDigits;
      MarginLeft = FaceOnLeft() ? 92 : 20;
      MarginTop = LineCount() * 16 + 8;
      CellWidth = 6;
      ColumnWidth = 12;
      SetActive(true);
    }
  }
  if (!Active) {
    if (NoWaitAtEnd || decision || cancel) Close();
    return;
  }
  if (NumberDigits == 0) {
    if (decision) {
      // Only the first choice is tied to the price; with too little gold the box stays open for
      // another answer.
      if (PriceCheck && Index == 0 && (links_.Gold ? links_.Gold() : 0) < Price) {
        Play(System().GetBuzzerSound());
        return;
      }
      Play(System().GetDecisionSound());
      Result.Write(Index);
      Close();
    } else if (cancel && CancelChoice > 0) {
      Play(System().GetCancelSound());
      // CancelChoice counts from 1 and the result from 0, so 3 writes 2; a value of 0 makes the
      // cancel key do nothing.
      Result.Write(CancelChoice - 1);
      Close();
    }
    return;
  }
  // Runs before the decision check, so a digit changed in the same frame is part of the stored
  // value.
  UpdateNumberInput();
  if (decision) {
    Play(System().GetDecisionSound());
    System().SetVariable(NumberVariable, NumberValue);
    Close();
  }
}

void TLcfMessageWindow::Update() {
  if (!IsVisible()) return;
  TLcfWindow::Update();
  GoldWindow.Update();
  // Visibility is tested again because the base update may have finished closing the box.
  if (OpenStep != 8 || !IsVisible()) return;
  if (WaitFrames > 0) {
    --WaitFrames;
    return;
  }
  if (WaitForKey) {
    if ((Input().Trigger & (ButtonBit(ibDecision) | ButtonBit(ibCancel))) == 0) return;
    WaitForKey = false;
  }
  if (CurrentLine < LineCount()) {
    TypeLines(InstantByKeys());
  } else {
    AwaitAnswer();
  }
}

// ---- drawing

void TLcfMessageWindow::Draw() {
  if (NumberInputActive() && IsVisible()) {
    char digits[16];
    // The precision pads with zeros, so 72 in four digits prints as "0072" and each cell has its
    // character.
    std::snprintf(digits, sizeof digits, "%.*d", NumberDigits, NumberValue);
    ContentsSheet.FillRect(GetItemRect(Index), 0);
    DrawCell(Index, true);
    for (int32_t i = 0; i < NumberDigits && digits[i] != 0; ++i) {
      DrawText(i * 12 + MarginLeft, CurrentLine * 16 + 8, true, kNormalColor, std::string_view(&digits[i], 1));
    }
  }
  TLcfWindow::Draw();
  if (IsOpen()) {
    if (FaceShown()) {
      Screen().Draw(X + (System().FaceRight != 0 ? 256 : 16), Y + 16, System().FaceSheet, Rect(0, 0, 48, 48));
    }
    // The pause arrow while the box waits for a key.
    const bool waits = WaitForKey || CurrentLine >= LineCount();
    // The arrow is shown for 20 frames and hidden for 20. TypeLines sets FrameCounter to 0 when a
    // wait begins, so the arrow starts visible.
    if ((FrameCounter / 20) % 2 == 0 && !Active && NumberDigits == 0 && waits && !NoWaitAtEnd) {
      Graphic().DrawDownArrow(X + Width / 2 - 8, Y + Height - 8);
    }
  }
  GoldWindow.Draw();
}

void TLcfMessageWindow::Hide() {
  Lines.clear();
  GoldWindow.Hide();
  // Without this the next field message would be set up as a follow-up to a box that is gone.
  StayOpen = false;
  TLcfWindow::Hide();
}

void TLcfMessageWindow::Close() {
  GoldWindow.Close();
  TLcfWindow::Close();
  // In battle the box disappears at once instead of finishing its closing steps.
  if (System().SceneState == ssBattle) Hide();
}

}  // namespace kestrel
