/*
 * Drives the message box one update at a time and checks what it types, when, where and in which
 * colour, and how choices, number input, the gold window and closing behave.
 * RecordingMessageWindow notes the pieces passed to DrawText with the number of the update and
 * still draws them. A test usually sets up system and save values, makes a box, adds lines, sets
 * the keys and steps. Typing has to finish before a choice or number accepts keys, which is what
 * TypeAndWait is for. SetupMessage starts a new message and forgets the old settings, so results,
 * prices and cancel cases are set after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamestate/LGD_Player.h"
#include "graphics/LumenPng.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "scenes/GameMessageWindow.h"
#include "tests/scenes/WindowFixture.h"
#include "tests/support/MapFrameDriver.h"
#include "tests/support/RecordingGameWindow.h"

namespace kestrel {
namespace {

using test::kCancel;
using test::kDecision;
using test::kDown;
using test::kRight;
using test::kShift;
using test::kUp;
using test::ShowsText;

// The message of the Exception that f raises, "" when it raises none.
std::string ErrorOf(const std::function<void()>& f) {
  // Only Exception is caught; anything else passes through and fails the test by itself.
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  // An exception with an empty message would look the same as none, so callers compare with the
  // full text.
  return "";
}

// A piece of text the box typed: the update it came in, where and in which colour.
struct Typed {
  // Counted from 1, since Step raises the counter before it updates.
  int frame;
  int x;
  int color;
  std::string text;
  friend bool operator==(const Typed&, const Typed&) = default;
  // Lets gtest print a readable piece when lists differ; PrintToString escapes control and
  // double-byte characters.
  friend std::ostream& operator<<(std::ostream& out, const Typed& t) {
    return out << "{frame " << t.frame << ", x " << t.x << ", colour " << t.color << ", "
               << testing::PrintToString(t.text) << "}";
  }
};

// Records what the box types, by update.
class RecordingMessageWindow : public TLcfMessageWindow {
public:
  using TLcfMessageWindow::TLcfMessageWindow;
  // The text is copied into a string because the view need not outlive the call. Rows are kept
  // apart from Pieces, so the expected lists need not repeat y. The base method is called either
  // way, so the sheet is drawn as usual.
  void DrawText(int32_t x, int32_t y, bool immediate, int32_t color, std::string_view text) override {
    if (!Recording) return TLcfMessageWindow::DrawText(x, y, immediate, color, text);
    Pieces.push_back({Frame, x, color, std::string(text)});
    Rows.push_back(y);
    TLcfMessageWindow::DrawText(x, y, immediate, color, text);
  }
  // One frame.
  void Step() {
    // Raised first, so a piece typed in this update carries this update's number. Calling Update
    // directly, as MapBox does while opening, leaves the counter alone.
    ++Frame;
    Update();
  }
  // False as soon as the last line is done, even if the box is still open and waiting.
  bool Typing() const { return CurrentLine < LineCount(); }
  // Updates until every line is typed; answers how many it took.
  int TypeAll(int limit = 2000) {
    // Measured from the current count, so a second call on the same box gives only its own
    // updates. The limit ends the loop when a box waits for a key that never comes.
    const int first = Frame;
    while (Typing() && Frame - first < limit) Step();
    return Frame - first;
  }
  // Types every line, then waits out the frame after the last one and runs one more.
  void TypeAndWait() {
    // The extra updates let the box become Active; before that a choice or number does not take
    // keys.
    TypeAll();
    Step();
    Step();
  }
  bool Recording = true;
  int Frame = 0;
  std::vector<Typed> Pieces;
  std::vector<int> Rows;
};

class MessageWindowTest : public test::WindowTest {
protected:
  // The party order differs from the hero ids on purpose: "\N[0]", the first member, is hero 2,
  // "Bea", while "\N[1]" is hero 1, "Alex".
  MessageWindowTest() {
    heroes_ = {{1, "Alex"}, {2, "Bea"}};
    party_ = {2, 1};
    gold_ = 500;
  }
  // A box off the map: set up at once at the top.
  std::unique_ptr<RecordingMessageWindow> Box(int codePage = 1252) {
    // A test that has called Begin itself keeps its own system, and codePage is then ignored.
    // Tests with another code page or values to set therefore call Begin first.
    if (!system_) Begin(codePage);
    auto box = std::make_unique<RecordingMessageWindow>(Services(), Links());
    // Only the map state is replaced; a test that has chosen another scene keeps it.
    if (System().SceneState == ssField) System().SceneState = ssTitle;
    box->SetupMessage();
    return box;
  }
  // A box on the map, opened.
  std::unique_ptr<RecordingMessageWindow> MapBox() {
    if (!system_) Begin();
    System().SceneState = ssField;
    // Without auto-move the box stays at MessagePosition, so the tests know its place whatever the
    // party's y is.
    System().MessageAutoMove = 0;
    auto box = std::make_unique<RecordingMessageWindow>(Services(), Links());
    box->SetupMessage();
    // SetupMessage leaves OpenStep at 1; seven updates bring it to 8, fully open. They are not
    // counted in Frame.
    for (int i = 0; i < 7; ++i) box->Update();
    return box;
  }
};

// ---- escape codes

TEST_F(MessageWindowTest, EscapeCodesExpandThenTypeWithTheirColoursPlacesAndWaits) {
  // AddLine replaces only some codes, such as "\V", "\N" and "\_"; the others stay in the line and
  // act while it is typed. That is why a case has both an expanded text and a list of typed
  // pieces.
  struct Case {
    std::string line;
    std::string expanded;
    std::vector<Typed> typed;
    int frames;  // updates until the line is typed
    bool pressEveryFrame = false;
  };
  // At speed 1 a piece is up to two single-byte characters of 6 px, so "-12!" comes as "-1" at x 8
  // and "2!" at x 20. In "a\|b" update 1 types "a", update 2 reads the code, 60 updates pass and
  // "b" comes in update 63. Out of range values are held in: speed 99 acts as 20, so the next
  // character comes 20 div 2 + 1 = 11 updates later, in update 12; colour 25 falls back to 0.
  const Case cases[] = {
      {"\\V[5]!", "-12!", {{1, 8, 0, "-1"}, {2, 20, 0, "2!"}}, 2},
      {"\\v[-3]", "0", {{1, 8, 0, "0"}}, 1},
      {"\\Vx", "0x", {{1, 8, 0, "0x"}}, 1},
      {"\\V[a5]", "0", {{1, 8, 0, "0"}}, 1},
      {"\\V[7", "42", {{1, 8, 0, "42"}}, 1},
      {"\\V[7]]", "42]", {{1, 8, 0, "42"}, {2, 20, 0, "]"}}, 2},
      {"\\V[21474836479]", "0", {{1, 8, 0, "0"}}, 1},
      {"\\N[1] \\n[0]", "Alex Bea", {{1, 8, 0, "Al"}, {2, 20, 0, "ex"}, {3, 32, 0, " B"}, {4, 44, 0, "ea"}}, 4},
      {"\\\\", "\\\\", {{1, 8, 0, "\\"}}, 1},
      {"\\\\N[1]", "\\\\N[1]", {{1, 8, 0, "\\N"}, {2, 20, 0, "[1"}, {3, 32, 0, "]"}}, 3},
      {"a\\_b", "a\001b", {{1, 8, 0, "a\001"}, {2, 17, 0, "b"}}, 2},
      {"$$a", "$$a", {{1, 8, 0, "$$"}, {2, 14, 0, "a"}}, 2},
      {"$Ab", "$Ab", {{1, 8, 0, "$A"}, {2, 20, 0, "b"}}, 2},
      {"\\C[25]a\\c[3]b", "\\C[25]a\\c[3]b", {{1, 8, 0, "a"}, {2, 14, 3, "b"}}, 2},
      {"\\C[x]a\\C[19]b", "\\C[x]a\\C[19]b", {{1, 8, 0, "a"}, {2, 14, 19, "b"}}, 2},
      {"\\S[0]abcd", "\\S[0]abcd", {{1, 8, 0, "ab"}, {2, 20, 0, "cd"}}, 2},
      {"\\S[99]ab", "\\S[99]ab", {{1, 8, 0, "a"}, {12, 14, 0, "b"}}, 12},
      {"\\S[]ab", "\\S[]ab", {{1, 8, 0, "ab"}}, 1},
      {"a\\.b", "a\\.b", {{1, 8, 0, "a"}, {18, 14, 0, "b"}}, 18},
      {"a\\|b", "a\\|b", {{1, 8, 0, "a"}, {63, 14, 0, "b"}}, 63},
      {"a\\!b", "a\\!b", {{1, 8, 0, "a"}, {3, 14, 0, "b"}}, 3, true},
      {"\\>ab\\.cd\\|ef\\<gh", "\\>ab\\.cd\\|ef\\<gh",
       {{1, 8, 0, "ab"}, {1, 20, 0, "cd"}, {1, 32, 0, "ef"}, {2, 44, 0, "gh"}}, 2},
      {"a\\qb", "a\\qb", {{1, 8, 0, "a"}, {3, 14, 0, "b"}}, 3},
      {"ab\\", "ab\\", {{1, 8, 0, "ab"}, {2, 20, 0, "\\"}}, 2},
      {"a\\^", "a\\^", {{1, 8, 0, "a"}}, 3},
      {"", "", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.line));
    Begin();
    // Set before AddLine, because "\V" is replaced with the variable's value there and not while
    // typing.
    System().SetVariable(5, -12);
    System().SetVariable(7, 42);
    auto box = Box();
    box->AddLine(c.line);
    ASSERT_EQ(box->Lines, std::vector<std::string>{c.expanded});
    if (c.pressEveryFrame) {
      // The key is there from the first update, so the pause of "\!" is left in the update after
      // the one that began it: "b" comes in update 3.
      Keys(kDecision);
    } else {
      Keys(0);
    }
    EXPECT_EQ(box->TypeAll(), c.frames);
    EXPECT_EQ(box->Pieces, c.typed);
    // A single line stays on the first row, at y 8.
    for (const int y : box->Rows) EXPECT_EQ(y, 8);
    // "\^" at the end only sets the flag; the line itself shows nothing for it.
    EXPECT_EQ(box->NoWaitAtEnd, c.line.ends_with("\\^"));
  }
}

// Update 1 types "a" and update 2 meets the pause, so of 30 updates 28 are spent waiting, which is
// what FrameCounter shows. The key both ends the pause and lets "b" be typed in the same update.
TEST_F(MessageWindowTest, AKeyPauseWaitsForDecisionOrCancel) {
  auto box = Box();
  box->AddLine("a\\!b");
  Keys(0);
  for (int i = 0; i < 30; ++i) box->Step();
  EXPECT_TRUE(box->WaitForKey);
  EXPECT_EQ(box->Pieces.size(), 1u);
  EXPECT_EQ(box->FrameCounter, 28);
  Keys(kCancel);
  box->Step();
  EXPECT_FALSE(box->WaitForKey);
  EXPECT_EQ(box->Pieces.back().text, "b");
}

// Three ways to name nobody: an id that is not there, the first member of an empty party, and "\N"
// with no number. The line that raises must not be added, so Lines stays empty.
TEST_F(MessageWindowTest, AHeroThatDoesNotExistRaisesItsMessage) {
  auto box = Box();
  const std::string missing = "Event script referenced a hero that does not exist.";
  EXPECT_EQ(ErrorOf([&] { box->AddLine("\\N[9]"); }), missing);
  party_.clear();
  EXPECT_EQ(ErrorOf([&] { box->AddLine("\\N[0]"); }), missing);
  EXPECT_EQ(ErrorOf([&] { box->AddLine("\\N"); }), missing);
  EXPECT_TRUE(box->Lines.empty());
}

// The number is converted again with each further character, and a failed conversion leaves the
// last good value. "[21474836479]" holds 2147483647 after ten digits, the eleventh overflows, and
// the value stays. "[-2147483649]" fails only at its last digit and keeps -214748364. With no
// number at all the value is -1.
TEST_F(MessageWindowTest, BracketedNumbersKeepTheirLastConversion) {
  struct Case {
    std::string text;
    size_t pos;
    int32_t value;
    size_t end;
  };
  const Case cases[] = {
      {"[12]x", 0, 12, 4},          {"\\V[3", 2, 3, 4},          {"[12a]", 0, 12, 5},
      {"[-7]", 0, -7, 4},           {"[+7]", 0, 7, 4},           {"[]", 0, -1, 2},
      {"x[5]", 0, -1, 0},           {"[", 0, -1, 1},             {"[2147483647]", 0, 2147483647, 12},
      {"[21474836479]", 0, 2147483647, 13}, {"[-2147483649]", 0, -214748364, 13},
      {"[99999999999999999999]", 0, 999999999, 22}, {"", 0, -1, 0}, {"[5]", 3, -1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Passed by reference and moved past the closing bracket, or to the end of the text if there
    // is none. Where no "[" stands at pos it does not move.
    size_t pos = c.pos;
    EXPECT_EQ(TLcfMessageWindow::ParseNumberParam(c.text, pos), c.value);
    EXPECT_EQ(pos, c.end);
  }
}

// ---- typing time

TEST_F(MessageWindowTest, TypingTakesFramesBySpeedAndCharacterWidth) {
  // At speed 1 a piece a frame; at speed n >= 2 a single-byte character every n div 2 + 1 frames
  // and a double-byte one every n + 1.
  const std::string single = "abcd";
  // Three characters of two bytes each in code page 932.
  const std::string wide = "\x82\xa0\x82\xa2\x82\xa4";
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape before it.
  const std::string mixed = "a\x82\xa0" "b";
  struct Case {
    int speed;
    // A reference to one of the strings above, which outlive the table.
    const std::string& text;
    std::vector<int> frames;  // the update of each piece
  };
  // The wait depends on the piece just typed. At speed 20 in the mixed text "a" comes in update 1,
  // the wide character 20 div 2 + 1 = 11 later in 12, and "b" 21 later in 33.
  const Case cases[] = {
      {1, single, {1, 2}},       {2, single, {1, 3, 5, 7}},    {3, single, {1, 3, 5, 7}},
      {20, single, {1, 12, 23, 34}}, {1, wide, {1, 2, 3}},     {2, wide, {1, 4, 7}},
      {3, wide, {1, 5, 9}},      {20, wide, {1, 22, 43}},      {1, mixed, {1, 2, 3}},
      {2, mixed, {1, 3, 6}},     {3, mixed, {1, 3, 7}},        {20, mixed, {1, 12, 33}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", " << testing::PrintToString(c.text));
    // Called before Box, whose own Begin would use 1252 and take the bytes one by one.
    Begin(932);
    auto box = Box();
    // The speed code takes no update of its own, so the first piece still comes in update 1.
    box->AddLine("\\S[" + std::to_string(c.speed) + "]" + c.text);
    Keys(0);
    box->TypeAll();
    std::vector<int> frames;
    std::string typed;
    for (const Typed& t : box->Pieces) {
      frames.push_back(t.frame);
      typed += t.text;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(typed, c.text);
  }
}

// Either condition alone changes nothing. With both, the two lines and the pause between them pass
// in a single update, yet the same ten pieces are drawn.
TEST_F(MessageWindowTest, InstantTypingNeedsTestPlayAndShift) {
  for (const bool testPlay : {false, true}) {
    for (const bool shift : {false, true}) {
      SCOPED_TRACE(testing::Message() << "test play " << testPlay << ", shift " << shift);
      // Set before Box, where the links are made and handed to the window.
      testPlay_ = testPlay;
      Begin();
      auto box = Box();
      box->AddLine("abcdefghij");
      box->AddLine("klmnop\\|qrst");
      Keys(0, shift ? kShift : 0);
      // Five pieces, three pieces, the pause and its 60 frames, two pieces.
      EXPECT_EQ(box->TypeAll(), testPlay && shift ? 1 : 5 + 3 + 1 + 60 + 2);
      EXPECT_EQ(box->Pieces.size(), 10u);
    }
  }
}

TEST_F(MessageWindowTest, TextPastThePenLimitIsConsumedUndrawnInItsTime) {
  for (const bool face : {false, true}) {
    SCOPED_TRACE(face ? "with a face on the left" : "without a face");
    Begin();
    if (face) {
      // Set before Box, because SetupMessage runs inside it and the left margin of the message
      // depends on the face.
      System().FaceName = "Nobody";
      System().MessageFromEvent = 1;
    }
    auto box = Box();
    box->AddLine(std::string(60, 'a'));
    Keys(0);
    // Sixty characters at two an update take 30 updates, including those whose text is no longer
    // drawn.
    EXPECT_EQ(box->TypeAll(), 30);
    // Pieces drawn while the pen is at most 298, or 226 beside a face.
    ASSERT_EQ(box->Pieces.size(), face ? 19u : 25u);
    EXPECT_EQ(box->Pieces.front().x, face ? 80 : 8);
    // The pen advances 12 px a piece. Without a face 8 + 24 * 12 = 296 is still within 298, which
    // makes 25 pieces. Beside a face the limit does not count the 72 px shift: 8 + 18 * 12 = 224
    // is within 226, which makes 19 pieces, the last at 224 + 72 = 296 on the sheet.
    EXPECT_EQ(box->Pieces.back().x, face ? 80 + 216 : 8 + 288);
  }
}

// Three lines and "Yes" fill the four rows, so "No" and "more" are dropped and ItemCount stays 1.
// An item counted without its line would let the cursor move to a row that is not there.
TEST_F(MessageWindowTest, AFifthLineAndItsChoiceAreDropped) {
  auto box = Box();
  for (int i = 0; i < 3; ++i) box->AddLine("line");
  box->AddChoice("Yes");
  box->AddChoice("No");
  box->AddLine("more");
  EXPECT_EQ(box->LineCount(), 4);
  EXPECT_EQ(box->ItemCount, 1);
  // The choices begin below the three text lines: 3 * 16 plus the border of 8 is 56.
  EXPECT_EQ(box->MarginTop, 3 * 16 + 8);
  // A choice is stored as a line with two spaces in front.
  EXPECT_EQ(box->Lines.back(), "  Yes");
  // The cursor never reaches an item without a line.
  Keys(0);
  box->TypeAndWait();
  ASSERT_TRUE(box->Active);
  Keys(kDown);
  box->Step();
  EXPECT_EQ(box->Index, 0);
}

// ---- code page 932

TEST_F(MessageWindowTest, DoubleByteTextIsNeverSplit) {
  struct Case {
    std::string line;
    std::string expanded;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a\x82\xa0\x82\xa2" "b", "a\x82\xa0\x82\xa2" "b", {"a", "\x82\xa0", "\x82\xa2", "b"}},
      // A lead byte that ends the line is one single-byte character.
      {"ab\x82", "ab\x82", {"ab", "\x82"}},
      {"\x82", "\x82", {"\x82"}},
      // The name of hero 3 is double-byte.
      {"\\N[3]!", "\x83\x41\x83\x4c!", {"\x83\x41", "\x83\x4c", "!"}},
      // 0x5C as a second byte is no backslash.
      {"\x83\x5cN[1]", "\x83\x5cN[1]", {"\x83\x5c", "N[", "1]"}},
      {"\x83\x5c\\V[5]", "\x83\x5c" "7", {"\x83\x5c", "7"}},
      {"\\\x82\xa0", "\\\x82\xa0", {"\\", "\x82\xa0"}},
      {"$\x82\xa0", "$\x82\xa0", {"$", "\x82\xa0"}},
  };
  // Put in before the loop, since "\N[3]" is looked up as soon as the line is added.
  heroes_[3] = "\x83\x41\x83\x4c";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    Begin(932);
    System().SetVariable(5, 7);
    auto box = Box();
    box->AddLine(c.line);
    EXPECT_EQ(box->Lines, std::vector<std::string>{c.expanded});
    Keys(0);
    box->TypeAll();
    std::vector<std::string> pieces;
    for (const Typed& t : box->Pieces) pieces.push_back(t.text);
    EXPECT_EQ(pieces, c.pieces);
  }
}

// ---- choices and numbers

TEST_F(MessageWindowTest, ChoicesWriteTheChosenCaseIntoTheResultCell) {
  // Starts empty: writing cell 2 makes the list grow to three, and the cells passed over become
  // 255.
  auto states = std::make_shared<std::vector<uint8_t>>();
  auto box = Box();
  box->AddLine("Which?");
  box->AddChoice("Yes");
  box->AddChoice("No");
  box->AddChoice("Maybe");
  box->Result = TResultCell(states, 2);
  // 0 means that there is no cancel case; other values count the cases from 1.
  box->CancelChoice = 0;
  EXPECT_EQ(box->MarginTop, 24);
  Keys(0);
  box->TypeAndWait();
  ASSERT_TRUE(box->Active);
  // Items are 16 px high below MarginTop: item 1 begins at 24 + 16 = 40.
  EXPECT_EQ(box->GetCursorRect(1), Rect(10, 40, 310, 56));
  // Empties the list, so that the next look shows only the sounds made from here on.
  TakeSounds();
  // Cancel without a cancel case does nothing.
  Keys(kCancel);
  box->Step();
  EXPECT_TRUE(box->IsOpen());
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{});
  Keys(kUp);
  // Up from the first item wraps round to the last of three.
  box->Step();
  EXPECT_EQ(box->Index, 2);
  Keys(kDecision);
  box->Step();
  EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"Cursor", "Decision"}));
  EXPECT_EQ(*states, (std::vector<uint8_t>{255, 255, 2}));
  EXPECT_EQ(box->CloseStep, 1);

  // The cancel case.
  box->SetupMessage();
  box->AddChoice("Yes");
  // Case 5 is written as 4, because the result cell counts from 0. It need not be one of the
  // choices shown: there is only one here.
  box->CancelChoice = 5;
  box->Result = TResultCell(states, 0);
  Keys(0);
  box->TypeAndWait();
  Keys(kCancel);
  box->Step();
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Cancel"});
  EXPECT_EQ((*states)[0], 4);
}

TEST_F(MessageWindowTest, ThePriceCheckBuzzesAndKeepsTheBoxWhenGoldIsShort) {
  // Filled with 9, a value none of the choices gives, so an unwritten cell can be told from choice
  // 0.
  auto states = std::make_shared<std::vector<uint8_t>>(1, 9);
  auto box = Box();
  box->AddLine("Stay the night?");
  box->AddChoice("Stay");
  box->AddChoice("Leave");
  box->Result = TResultCell(states, 0);
  box->PriceCheck = true;
  box->Price = 100;
  // One short of the price. The buzzer sounds, the box stays open and the cell keeps its 9, so the
  // player can choose again.
  gold_ = 99;
  Keys(0);
  box->TypeAndWait();
  TakeSounds();
  Keys(kDecision);
  box->Step();
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Buzzer"});
  EXPECT_TRUE(box->IsOpen());
  EXPECT_EQ((*states)[0], 9);
  // Another choice costs nothing.
  Keys(kDown);
  box->Step();
  Keys(kDecision);
  box->Step();
  // Only the first choice is priced, so the second goes through with the same 99 gold.
  EXPECT_EQ((*states)[0], 1);
  // Enough gold.
  box->SetupMessage();
  box->AddChoice("Stay");
  box->Result = TResultCell(states, 0);
  box->PriceCheck = true;
  box->Price = 100;
  // Exactly the price is enough.
  gold_ = 100;
  Keys(0);
  box->TypeAndWait();
  Keys(kDecision);
  box->Step();
  EXPECT_EQ((*states)[0], 0);
}

// Up and Down turn the digit under the cursor by itself, wrapping between 0 and 9 without a carry:
// from 0 Down on the first of three digits gives 900, and Up on a 9 in the second turns 990 back
// into 900.
TEST_F(MessageWindowTest, NumberInputTurnsDigitsAndStoresTheVariable) {
  auto box = Box();
  box->AddLine("How many?");
  box->NumberDigits = 3;
  box->NumberVariable = 10;
  Keys(0);
  box->TypeAndWait();
  ASSERT_TRUE(box->Active);
  EXPECT_EQ(box->Columns, 3);
  EXPECT_EQ(box->MarginTop, 24);
  // A digit cell is 12 px from the next, and the cursor is 14 px wide and begins 4 px before the
  // digit: cell 1 is drawn at x 32, so the cursor runs from 28 to 42.
  EXPECT_EQ(box->GetCursorRect(1), Rect(28, 24, 42, 40));
  TakeSounds();
  const std::vector<std::pair<uint32_t, int32_t>> script = {
      {kUp, 100}, {kDown, 0},   {kDown, 900},  {kRight, 900}, {kDown, 990}, {kUp, 900},
      {kUp, 910}, {kRight, 910}, {kUp, 911}, {kRight, 911}, {0, 911},
  };
  for (const auto& [key, value] : script) {
    Keys(key);
    box->Step();
    EXPECT_EQ(box->NumberValue, value) << "after key " << key;
  }
  // The third Right finds the cursor on the last digit, where it stays. That key makes no sound,
  // so ten keys give nine "Cursor" sounds.
  EXPECT_EQ(box->Index, 2);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>(9, "Cursor"));
  // The digits are drawn in the cells.
  box->Draw();
  TLcfSystemGraphic& graphic = *System().SystemGraphic;
  EXPECT_TRUE(ShowsText(graphic, box->FrameSheet, 20, 24, 0, "9"));
  EXPECT_TRUE(ShowsText(graphic, box->FrameSheet, 32, 24, 0, "1"));
  EXPECT_TRUE(ShowsText(graphic, box->FrameSheet, 44, 24, 0, "1"));
  Keys(kDecision);
  box->Step();
  // The variable is written on Decision, not while the digits turn.
  EXPECT_EQ(System().GetVariable(10), 911);
  EXPECT_EQ(box->CloseStep, 1);
}

// Nine digits are the most that fit in 32 bits whatever they are: 999999999 does, a tenth digit
// could overflow. A negative count gives none, and the box then does not become Active.
TEST_F(MessageWindowTest, NumberInputHoldsItsDigitsToNine) {
  for (const auto& [asked, digits] : {std::pair{9, 9}, std::pair{12, 9}, std::pair{2147483647, 9}, std::pair{-3, 0}}) {
    SCOPED_TRACE(testing::Message() << asked << " digits asked");
    Begin();
    auto box = Box();
    box->AddLine("?");
    box->NumberDigits = asked;
    box->NumberVariable = 4;
    Keys(0);
    box->TypeAndWait();
    EXPECT_EQ(box->Active, digits > 0);
    if (digits == 0) continue;
    EXPECT_EQ(box->ItemCount, digits);
    Keys(kDown);
    box->Step();
    // Down on the first of nine digits turns 0 into 9 in the place of the hundred millions.
    EXPECT_EQ(box->NumberValue, 900000000);
    box->Draw();
    Keys(kDecision);
    box->Step();
    EXPECT_EQ(System().GetVariable(4), 900000000);
  }
}

TEST_F(MessageWindowTest, AResultCellWhoseOwnerIsGoneIsNotWritten) {
  auto states = std::make_shared<std::vector<uint8_t>>(3, 0);
  auto box = Box();
  box->AddChoice("Yes");
  box->Result = TResultCell(states, 1);
  Keys(0);
  box->TypeAndWait();
  // Drops the last owner of the list. The cell does not keep it alive, and the decision must still
  // close the box.
  states.reset();
  Keys(kDecision);
  box->Step();
  EXPECT_EQ(box->CloseStep, 1);
  // And a choice decided with no cell set writes nowhere.
  box->SetupMessage();
  box->AddChoice("Yes");
  Keys(0);
  box->TypeAndWait();
  Keys(kDecision);
  box->Step();
  EXPECT_EQ(box->CloseStep, 1);
}

// Works through IMessageWindow, the interface the interpreters hold, and looks at the window
// behind it to see that the setters arrive. It goes through a refused price, a cancel and a number
// in one box, so it also shows that a box can be used again after closing.
TEST_F(MessageWindowTest, TheInterpretersDriveTheBoxThroughItsHook) {
  auto states = std::make_shared<std::vector<uint8_t>>();
  auto owned = MapBox();
  owned->Hide();
  IMessageWindow& box = *owned;
  EXPECT_FALSE(box.IsVisible());
  EXPECT_FALSE(box.GetStayOpen());
  box.SetupMessage();
  EXPECT_TRUE(box.IsVisible());
  EXPECT_FALSE(box.IsClosing());
  EXPECT_TRUE(box.GetStayOpen());
  box.AddLine("Pay 30?");
  box.AddChoice("Yes");
  box.AddChoice("No");
  EXPECT_EQ(box.LineCount(), 3);
  box.SetCancelChoice(2);
  box.SetResult(TResultCell(states, 1));
  box.SetPriceCheck(true);
  box.SetPrice(30);
  EXPECT_EQ(owned->CancelChoice, 2);
  EXPECT_TRUE(owned->PriceCheck);
  EXPECT_EQ(owned->Price, 30);
  EXPECT_EQ(box.GetCancelChoice(), 2);
  EXPECT_TRUE(box.GetPriceCheck());
  EXPECT_EQ(box.GetPrice(), 30);
  // One less than the price, so Decision on "Yes" must leave the box open.
  gold_ = 29;
  Keys(0);
  owned->TypeAll();
  // More than the seven updates an opening takes, so the choice is ready for the key.
  for (int i = 0; i < 8; ++i) owned->Step();
  Keys(kDecision);
  owned->Step();
  EXPECT_FALSE(box.IsClosing());
  Keys(kCancel);
  owned->Step();
  // Cancel case 2 is stored as 1, in cell 1; cell 0 was passed over and reads 255.
  EXPECT_EQ(box.GetResult().Read(), 1);
  EXPECT_EQ(*states, (std::vector<uint8_t>{255, 1}));
  // Closing, it stays visible for seven updates.
  for (int step = 1; step <= 7; ++step) {
    EXPECT_TRUE(box.IsVisible()) << "step " << step;
    EXPECT_TRUE(box.IsClosing()) << "step " << step;
    Keys(0);
    owned->Step();
  }
  EXPECT_FALSE(box.IsVisible());
  EXPECT_FALSE(box.IsClosing());

  // A number through the hook; a new message forgets the last one's settings.
  box.SetupMessage();
  EXPECT_EQ(box.GetCancelChoice(), 0);
  // A cell that is not set reads as -1.
  EXPECT_EQ(box.GetResult().Read(), -1);
  EXPECT_FALSE(box.GetPriceCheck());
  box.AddLine("How many?");
  box.SetNumberDigits(2);
  box.SetNumberVariable(7);
  box.SetNumberValue(42);
  EXPECT_EQ(box.GetNumberDigits(), 2);
  EXPECT_EQ(box.GetNumberVariable(), 7);
  EXPECT_EQ(box.GetNumberValue(), 42);
  owned->TypeAndWait();
  Keys(kUp);
  owned->Step();
  Keys(kDecision);
  owned->Step();
  // Starting from 42, Up turned the first of two digits, so 52 is stored.
  EXPECT_EQ(System().GetVariable(7), 52);
  EXPECT_TRUE(box.IsClosing());
  box.Hide();
  EXPECT_FALSE(box.IsVisible());
  EXPECT_FALSE(box.GetStayOpen());
}

// ---- placement, gold, closing

TEST_F(MessageWindowTest, AutoMoveKeepsTheBoxAwayFromTheParty) {
  struct Case {
    int position;
    int partyY;
    int boxY;
  };
  const Case cases[] = {
      {0, 112, 160}, {0, 113, 0},  {0, 119, 0},  {0, 120, 0},  {0, 151, 0},   {0, 152, 0},
      {1, 112, 160}, {1, 113, 160}, {1, 119, 160}, {1, 120, 0}, {1, 151, 0},   {1, 152, 0},
      {2, 112, 160}, {2, 113, 160}, {2, 119, 160}, {2, 120, 160}, {2, 151, 160}, {2, 152, 0},
  };
  Begin();
  System().SceneState = ssField;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << ", party at y " << c.partyY);
    System().MessagePosition = c.position;
    partyY_ = c.partyY;
    // A new box for each case, so that none begins with a message still open.
    TLcfMessageWindow box(Services(), Links());
    box.SetupMessage();
    EXPECT_EQ(box.Y, c.boxY);
  }
  // Without auto-move the position holds; off the map the box is at the top.
  System().MessageAutoMove = 0;
  for (const int position : {0, 1, 2}) {
    System().MessagePosition = position;
    TLcfMessageWindow box(Services(), Links());
    box.SetupMessage();
    // Positions 0, 1 and 2 are 80 px apart: 0, 80 and 160.
    EXPECT_EQ(box.Y, 80 * position);
    System().SceneState = ssMenu;
    box.SetupMessage();
    EXPECT_EQ(box.Y, 0);
    EXPECT_EQ(box.Position, 0);
    // Back to the map, or the next position would be tested off it.
    System().SceneState = ssField;
  }
}

TEST_F(MessageWindowTest, ConsecutiveMessagesReuseTheOpenBox) {
  Begin();
  System().SceneState = ssField;
  TLcfMessageWindow box(Services(), Links());
  box.SetupMessage();
  EXPECT_EQ(box.OpenStep, 1);
  box.SetupMessage();
  // The second message finds the box kept open and goes straight to 8, the fully open step. After
  // Hide the opening starts again at 1.
  EXPECT_EQ(box.OpenStep, 8);
  box.Hide();
  EXPECT_FALSE(box.StayOpen);
  box.SetupMessage();
  EXPECT_EQ(box.OpenStep, 1);
  // A box without frame and background: only its text is drawn.
  System().MessageTransparent = 1;
  box.SetupMessage();
  EXPECT_EQ(box.NoBackground, 1);
  // Both sheets must be blank over the whole 320 x 80 px; a remnant of the earlier message would
  // show up here.
  EXPECT_EQ(test::SheetPixels(box.FrameSheet), std::vector<uint8_t>(320 * 80, 0));
  EXPECT_EQ(test::SheetPixels(box.BackSheet), std::vector<uint8_t>(320 * 80, 0));
}

TEST_F(MessageWindowTest, TheGoldWindowSitsOppositeTheBoxOnTheMapOnly) {
  auto box = MapBox();
  // At the start of a line the code acts in AddLine: the window is opening before any update has
  // run.
  box->AddLine("\\$Money!");
  EXPECT_EQ(box->GoldWindow.Y, 0);
  // 232 leaves 88 px up to the right edge. With the box at the bottom the window is at the top;
  // with the box at the top it is at 208, 32 px above the lower edge.
  EXPECT_EQ(box->GoldWindow.X, 232);
  EXPECT_EQ(box->GoldWindow.OpenStep, 1);
  // Shown already: nothing.
  box->ShowGoldWindow();
  EXPECT_EQ(box->GoldWindow.OpenStep, 1);
  // A close that has just begun: hidden and shown again at once.
  for (int i = 0; i < 7; ++i) box->Update();
  box->GoldWindow.Close();
  box->ShowGoldWindow();
  EXPECT_TRUE(box->GoldWindow.IsOpen());
  // Off the map there is none; "\$" inside a line opens it too.
  box->Hide();
  System().MessagePosition = 0;
  // Hide came first and the position was changed before this call, which is when the box takes up
  // its place.
  box->SetupMessage();
  box->AddLine("Pay \\$up");
  Keys(0);
  box->TypeAll();
  EXPECT_TRUE(box->GoldWindow.IsVisible());
  EXPECT_EQ(box->GoldWindow.Y, 208);
  System().SceneState = ssMenu;
  box->Hide();
  box->SetupMessage();
  box->AddLine("\\$x");
  EXPECT_FALSE(box->GoldWindow.IsVisible());
}

TEST_F(MessageWindowTest, APlainMessageClosesOnAKeyAndTheBattleHidesItAtOnce) {
  auto box = MapBox();
  box->AddLine("Hello");
  Keys(0);
  box->TypeAll();
  for (int i = 0; i < 5; ++i) box->Step();
  EXPECT_TRUE(box->IsOpen());
  // The pause arrow blinks while the box waits.
  for (const int counter : {0, 19, 20, 39, 40}) {
    box->FrameCounter = counter;
    // Cleared each time, so that the pixel comes from this Draw and not from the previous counter
    // value.
    for (int y = 0; y < 240; ++y) std::fill_n(Screen().GetScanLine(y), 320, 0);
    box->Draw();
    // Twenty updates with the arrow and twenty without: 0 and 19 show it, 20 and 39 do not, 40
    // does again.
    const bool shown = (counter / 20) % 2 == 0;
    // Where the arrow is not drawn, the same pixel shows the lower border of the frame.
    EXPECT_EQ(Screen().GetScanLine(232)[152], shown ? test::IndexColor(test::FramePieceIndex(1, 2))
                                                    : test::IndexColor(test::FramePieceIndex(2, 3)))
        << "frame counter " << counter;
  }
  Keys(kDecision);
  box->Step();
  EXPECT_EQ(box->CloseStep, 1);
  Keys(0);
  // Closing began at step 1; seven updates later the box is gone, its lines are cleared and
  // StayOpen is off.
  for (int i = 0; i < 7; ++i) box->Step();
  EXPECT_FALSE(box->IsVisible());
  EXPECT_TRUE(box->Lines.empty());
  EXPECT_FALSE(box->StayOpen);

  // "\^" closes without a key; in battle at once.
  System().SceneState = ssBattle;
  box->SetupBanner();
  EXPECT_EQ(box->Height, 32);
  EXPECT_EQ(box->Speed, 0);
  box->AddLine("Go\\^");
  box->TypeAndWait();
  // No key is set since Keys(0), and there are no closing steps to wait for in battle.
  EXPECT_FALSE(box->IsVisible());
}

// ---- one composed box, pinned

TEST_F(MessageWindowTest, AComposedBoxWithFaceTwoLinesTwoChoicesAndGold) {
  TBitmap faces;
  faces.SetFormat(TPixelFormat::pf8bit, 192, 192);
  for (int i = 0; i < 256; ++i) {
    const uint16_t c = test::IndexColor(static_cast<uint8_t>(i));
    faces.Palette[static_cast<size_t>(i)] = {static_cast<uint8_t>((c >> 11) << 3),
                                             static_cast<uint8_t>(((c >> 5) & 63) << 2),
                                             static_cast<uint8_t>((c & 31) << 3), 0};
  }
  for (int y = 0; y < 192; ++y) {
    // Diagonal stripes in eight indices, beginning at a different one in each of the sixteen
    // cells. The values run from 1 to 1 + 15 * 12 + 7 = 188, so they fit a byte and never use
    // index 0.
    for (int x = 0; x < 192; ++x) faces.ScanLine(y)[x] = static_cast<uint8_t>(1 + (x / 48 + 4 * (y / 48)) * 12 + (x + y) % 8);
  }
  TMemoryStream png;
  WritePngImage(faces, png);
  game_.WriteFile("FaceSet/Heroes.png", png.Bytes());
  Begin();
  System().FaceName = "Heroes";
  System().FaceIndex = 5;
  System().MessageFromEvent = 1;
  // Called once the file is written and both name and index are set.
  System().RefreshFace();
  DataBase().LcfVocabulary.Term95 = "G";
  gold_ = 1234;
  System().MessagePosition = 2;
  auto box = MapBox();
  box->AddLine("\\$Hello, \\N[1]!");
  box->AddLine("\\C[2]Ready?");
  box->AddChoice("Yes");
  box->AddChoice("No");
  Keys(0);
  box->TypeAll();
  for (int i = 0; i < 8; ++i) box->Step();
  ASSERT_TRUE(box->Active);
  ASSERT_TRUE(box->GoldWindow.IsOpen());
  // The counters drive blinking, so they are set to 0 and the first cell is drawn again; otherwise
  // the sum would depend on how many updates came before.
  box->FrameCounter = 0;
  box->BlinkCounter = 0;
  box->DrawCell(0, true);
  // A plain ground, so that whatever the box lets through is the same in each run.
  for (int y = 0; y < 240; ++y) std::fill_n(Screen().GetScanLine(y), 320, test::IndexColor(3));
  box->Draw();
  // The face's cell (1, 1) at (16, 176).
  EXPECT_EQ(Screen().GetScanLine(176)[16], test::IndexColor(1 + 5 * 12));
  const uint32_t crc = test::TRecordingGameWindow::Crc(Screen().GetBits(), 320, 240, Screen().Pitch());
  constexpr uint32_t kPinned = 0x5d930d2a;
  EXPECT_EQ(crc, kPinned) << std::hex << crc;
  if (crc != kPinned) DumpScreen("ComposedMessageBox");
}

// Uses the links the game itself builds instead of the fixture's. They are made once, before gold,
// party, place and names change, so the checks show that the values are read when asked for.
TEST(MessageWindowLinks, TheGameBoxReadsGoldPlaceAndLiveHeroNamesFromTheSaveData) {
  test::TMapFrameDriver driver;
  // Heroes 1 to 7 exist, so 8 is the first id that must raise the error below.
  for (int32_t id = 1; id <= 7; ++id) driver.Game.Database.LcfPlayer.GetOrCreate(id);
  driver.Game.Database.LcfPlayer.Find(4)->Name = "Alex";
  driver.Game.Database.LcfPlayer.Find(7)->Name = "Bea";
  driver.StartOn({}, 5, 2);
  TSceneServices services{driver.Fake.Services, driver.System(), nullptr};
  TLcfMessageWindow box(services, PartyMessageLinks(*driver.Save, false));
  driver.System().SceneState = ssField;
  driver.System().MessagePosition = 0;
  driver.PartyInfo().Gold = 777;
  while (driver.PartyInfo().MemberCount > 0) driver.PartyInfo().RemoveMember(driver.PartyInfo().GetMemberId(0));
  // Hero 7 leads and hero 4 follows: "\N[0]" must give the leader, while "\N[4]" is an id and not
  // a place in the party.
  driver.PartyInfo().AddMember(7);
  driver.PartyInfo().AddMember(4);

  // The party near the top sends the box to the bottom, near the bottom to the top.
  ASSERT_LE(driver.Party().GetScreenY(), 112);
  box.SetupMessage();
  EXPECT_EQ(box.Y, 160);
  driver.Party().SetPosition(5, 12);
  ASSERT_GT(driver.Party().GetScreenY(), 151);
  // Hidden first, so the next message opens anew and its place is worked out again.
  box.Hide();
  box.SetupMessage();
  EXPECT_EQ(box.Y, 0);

  // Names are the live heroes' own, renamed or not.
  driver.Save->LcfgPlayer->GetHero(4)->SetName("Alexis");
  box.AddLine("\\N[0] and \\N[4]");
  EXPECT_EQ(box.Lines.back(), "Bea and Alexis");
  EXPECT_EQ(ErrorOf([&] { box.AddLine("\\N[8]"); }), "Event script referenced a hero that does not exist.");
  while (driver.PartyInfo().MemberCount > 0) driver.PartyInfo().RemoveMember(driver.PartyInfo().GetMemberId(0));
  EXPECT_EQ(ErrorOf([&] { box.AddLine("\\N[0]"); }), "Event script referenced a hero that does not exist.");
  // The two lines that raised were not added.
  EXPECT_EQ(box.LineCount(), 1);

  const TMessageLinks links = PartyMessageLinks(*driver.Save, true);
  EXPECT_EQ(links.Gold(), 777);
  EXPECT_EQ(links.PartyScreenY(), driver.Party().GetScreenY());
  EXPECT_TRUE(links.TestPlay);
}

}  // namespace
}  // namespace kestrel
