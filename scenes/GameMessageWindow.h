#pragma once
// The one message box of the game: up to four lines typed out piece by piece with inline escape
// codes (variables, hero names, colours, speed, pauses), an optional face, choices, a number input
// and a small gold window. The battle uses it as a one-line banner.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gamestate/ResultCell.h"
#include "gamestate/SceneHooks.h"
#include "scenes/GameWindows.h"
#include "scenes/GameWindowsSimple.h"

namespace kestrel {

// What the message box asks of the party and of the program.
struct TMessageLinks {
  std::function<int32_t()> Gold;
  std::function<int32_t()> PartyScreenY;
  // The hero id of the party's first member; 0 when the party is empty.
  std::function<int32_t()> FirstMemberId;
  // The name of a hero; raises for a hero that does not exist.
  std::function<std::string(int32_t)> HeroName;
  bool TestPlay = false;
};

class TLcfgSaveData;

// The links of the game's message box: the party's gold, its walker's screen y, its first member
// and the live heroes' names of the save data; testPlay is the program's test-play flag.
TMessageLinks PartyMessageLinks(TLcfgSaveData& save, bool testPlay);

// The event interpreters fill it and wait on it through IMessageWindow.
class TLcfMessageWindow : public TLcfWindow, public IMessageWindow {
public:
  static constexpr int32_t kMaxLines = 4;
  static constexpr int32_t kMaxNumberDigits = 9;

  // Position comes from the system state's message position.
  TLcfMessageWindow(TSceneServices& services, TMessageLinks links);
  ~TLcfMessageWindow() override;

  // The 320 x 80 box for a new message.
  void SetupMessage() override;
  // A 320 x 32 one-line box at the top (battle).
  void SetupBanner() override;
  // A bracketed number at pos: the last prefix of the bracket's bytes that converted to a 32-bit
  // integer, with pos after the "]" (or at the end without one); -1 without one, pos unchanged
  // without a "[".
  static int32_t ParseNumberParam(std::string_view text, size_t& pos);
  // Expands "\V[n]", "\_" and then "\N[n]"; a fifth line is dropped.
  void AddLine(std::string_view text) override;
  // A choice line, counted only when its line was added.
  void AddChoice(std::string_view text) override;
  int32_t LineCount() const override { return static_cast<int32_t>(Lines.size()); }
  void ShowGoldWindow();
  // Up and down turn the digit under the cursor.
  void UpdateNumberInput();

  void Hide() override;
  // In the battle scene the box is hidden at once.
  void Close() override;
  void Update() override;
  void Draw() override;

  // The box as the interpreters see it.
  bool IsVisible() const override { return TLcfWindow::IsVisible(); }
  bool IsClosing() const override { return IsVisible() && CloseStep > 0; }
  bool GetStayOpen() const override { return StayOpen; }
  int32_t GetCancelChoice() const override { return CancelChoice; }
  void SetCancelChoice(int32_t value) override { CancelChoice = value; }
  TResultCell GetResult() const override { return Result; }
  void SetResult(const TResultCell& cell) override { Result = cell; }
  int32_t GetNumberDigits() const override { return NumberDigits; }
  void SetNumberDigits(int32_t value) override { NumberDigits = value; }
  int32_t GetNumberVariable() const override { return NumberVariable; }
  void SetNumberVariable(int32_t value) override { NumberVariable = value; }
  int32_t GetNumberValue() const override { return NumberValue; }
  void SetNumberValue(int32_t value) override { NumberValue = value; }
  bool GetPriceCheck() const override { return PriceCheck; }
  void SetPriceCheck(bool value) override { PriceCheck = value; }
  int32_t GetPrice() const override { return Price; }
  void SetPrice(int32_t value) override { Price = value; }

  TLcfGoldWindow GoldWindow;
  std::vector<std::string> Lines;
  int32_t CurrentLine = 0;
  int32_t CharPos = 0;
  int32_t PenX = 0;
  int32_t Position = 0;  // 0 top, 1 middle, 2 bottom
  int32_t TextColor = 0;
  int32_t Speed = 1;
  int32_t WaitFrames = 0;
  bool WaitForKey = false;
  bool NoWaitAtEnd = false;
  int32_t CancelChoice = 0;  // cancel result + 1; 0: cancel does nothing
  TResultCell Result;
  int32_t NumberValue = 0;
  int32_t NumberDigits = 0;  // 0: no number input
  int32_t NumberVariable = 0;
  bool PriceCheck = false;
  int32_t Price = 0;
  bool StayOpen = false;

private:
  // The fields a new message starts from.
  void ResetMessage(int32_t speed);
  // One pass over the text: a backslash, the letter (either case) and a bracketed number become
  // value(number); a doubled backslash stays a pair and double-byte characters are copied whole. The
  // variable pass also turns a backslash and "_" into HalfSpace.
  std::string ExpandCodes(std::string_view text, char letter, const std::function<std::string(int32_t)>& value) const;
  // Hero 0 is the party's first member (hero 0 itself when the party is empty).
  std::string HeroName(int32_t id) const;
  // Types on until the frame ends.
  void TypeLines(bool instant);
  // The bytes of the piece typed next at CharPos of line.
  size_t PieceLength(std::string_view line, size_t at) const;
  // After every line is typed: the key, the choice or the number.
  void AwaitAnswer();
  bool InstantByKeys() const;
  bool FaceShown() const { return System().IsFaceShown(); }
  bool FaceOnLeft() const { return FaceShown() && System().FaceRight == 0; }
  bool NumberInputActive() const { return Active && NumberDigits > 0 && CurrentLine >= LineCount(); }
  void Play(const TLcfSound& sound) { System().PlaySound(sound); }

  TMessageLinks links_;
};

}  // namespace kestrel
