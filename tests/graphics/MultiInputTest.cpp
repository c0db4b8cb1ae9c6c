/*
 * Checks how TMultiInput turns keyboard, mouse and joystick state into button sets. Polls run
 * every 10 ms and collect into Live and Pending; Update, called once per frame, latches them into
 * Held, Trigger, Repeat and Dir4. Most tests use a virtual clock, so advancing it by 10 ms runs
 * one poll at a known point between key changes and the latch. The last test uses the system clock
 * and a real timer thread.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/MultiInput.h"
#include "platform/VirtualKeys.h"

namespace kestrel {
namespace {

// Combines button numbers into one set for comparison with the latched fields. An empty list gives
// 0.
uint32_t Bits(std::initializer_list<int> buttons) {
  uint32_t set = 0;
  for (int b : buttons) set |= ButtonBit(b);
  return set;
}

// Polls run from the virtual clock: every Advance(10) is one poll.
class MultiInputTest : public ::testing::Test {
protected:
  void SetUp() override { input = std::make_unique<TMultiInput>(clock, keys, joystick, app); }

  void Poll(int count = 1) { clock.Advance(10 * count); }
  void Press(int key) { keys.SetKey(key, true); }
  void Release(int key) { keys.SetKey(key, false); }
  // One frame: a poll, then the latch.
  void Frame() {
    // The poll has to come first: Update works on what the polls have collected, so a key set just
    // before it would otherwise be missed.
    Poll();
    input->Update();
  }

  VirtualClock clock;
  FakeEventLoop app{clock};
  KeyState keys;
  FakeJoystick joystick;
  std::unique_ptr<TMultiInput> input;
};

TEST_F(MultiInputTest, DefaultKeyMap) {
  struct Case {
    int key;
    uint32_t held;
  };
  // A key may stand for more than one button: numpad 2 is both ibDown and its digit. Several keys
  // may also share one button.
  const Case cases[] = {
      {VK_DOWN, Bits({ibDown})},
      {VK_NUMPAD0 + 2, Bits({ibDown, ibNum0 + 2})},
      {'J', Bits({ibDown})},
      {VK_LEFT, Bits({ibLeft})},
      {'H', Bits({ibLeft})},
      {VK_NUMPAD0 + 6, Bits({ibRight, ibNum0 + 6})},
      {'L', Bits({ibRight})},
      {VK_UP, Bits({ibUp})},
      {'K', Bits({ibUp})},
      {VK_SPACE, Bits({ibDecision})},
      {VK_RETURN, Bits({ibDecision})},
      {'Z', Bits({ibDecision})},
      {VK_ESCAPE, Bits({ibCancel})},
      {VK_NUMPAD0, Bits({ibCancel, ibNum0})},
      {VK_INSERT, Bits({ibCancel})},
      {'X', Bits({ibCancel})},
      {'N', Bits({ibCancel})},
      {'0', Bits({ibNum0})},
      {'9', Bits({ibNum9})},
      {VK_NUMPAD0 + 5, Bits({ibNum0 + 5})},
      {VK_ADD, Bits({ibPlus})},
      {VK_SUBTRACT, Bits({ibMinus})},
      {VK_MULTIPLY, Bits({ibMultiply})},
      {VK_DIVIDE, Bits({ibDivide})},
      {VK_DECIMAL, Bits({ibPeriod})},
      {VK_LBUTTON, Bits({ibMouseLeft})},
      {VK_RBUTTON, Bits({ibMouseRight})},
      {VK_LSHIFT, Bits({ibShift})},
      {VK_RSHIFT, Bits({ibShift})},
      {VK_RCONTROL, Bits({ibCtrl})},
      {'A', 0},
      {VK_F12, 0},
  };
  for (const Case& c : cases) {
    Press(c.key);
    Frame();
    EXPECT_EQ(input->Held, c.held) << c.key;
    // The key was up in the frame before, so it is new and Trigger equals Held. The release and
    // the extra frame at the end of each pass restore that condition.
    EXPECT_EQ(input->Trigger, c.held) << c.key;
    Release(c.key);
    Frame();
    EXPECT_EQ(input->Held, 0u) << c.key;
  }
  // An empty slot does not end a button's list: 'Z' stands behind this gap and was accepted above.
  EXPECT_EQ(input->KeyMap[ibDecision][2], 0);
  EXPECT_EQ(input->KeyMap[ibDecision][3], 'Z');
  EXPECT_EQ(input->KeyMap[ibCancel][7], 'N');
  // These buttons have no entries in the map although they react in the cases above, so editing
  // KeyMap does not reassign them.
  for (int b : {ibMouseLeft, ibMouseRight, ibShift, ibCtrl}) {
    for (int slot = 0; slot < kKeySlots; ++slot) EXPECT_EQ(input->KeyMap[b][slot], 0);
  }
  input->ClearKeyMap();
  Press(VK_SPACE);
  Frame();
  EXPECT_EQ(input->Held, 0u);
}

TEST_F(MultiInputTest, AltHidesMappedKeysButNotMouseShiftOrCtrl) {
  Press(VK_LMENU);
  for (int key : {VK_SPACE, VK_DOWN, VK_LBUTTON, VK_RBUTTON, VK_LSHIFT, VK_LCONTROL}) Press(key);
  Frame();
  EXPECT_EQ(input->Held, Bits({ibMouseLeft, ibMouseRight, ibShift, ibCtrl}));
  Release(VK_LMENU);
  Frame();
  EXPECT_EQ(input->Held, Bits({ibMouseLeft, ibMouseRight, ibShift, ibCtrl, ibDecision, ibDown}));
  // Letting go of Alt makes the keys below it count as new presses, although they were down all
  // the time. The mouse buttons, Shift and Ctrl were held before and do not trigger again.
  EXPECT_EQ(input->Trigger, Bits({ibDecision, ibDown}));
}

// The event pump may see a key go down and up again between two polls (a slow frame, a map load):
// the next latch still has that press, once.
TEST_F(MultiInputTest, KeyDownAndUpBetweenTwoPollsIsOnePress) {
  const struct {
    const char* name;
    std::vector<int> keys;  // each pressed and released
    bool alt;               // held around it
    uint32_t trigger;
  } cases[] = {
      {"space", {VK_SPACE}, false, Bits({ibDecision})},
      {"a key of two buttons", {VK_NUMPAD0 + 2}, false, Bits({ibDown, ibNum0 + 2})},
      {"two keys of one button", {VK_ESCAPE, 'X'}, false, Bits({ibCancel})},
      {"mouse and shift", {VK_LBUTTON, VK_LSHIFT}, false, Bits({ibMouseLeft, ibShift})},
      {"with Alt held", {VK_SPACE, VK_LBUTTON}, true, Bits({ibMouseLeft})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.alt) Press(VK_LMENU);
    // Lets a poll see Alt, and no other key, before the taps begin.
    Frame();
    for (int key : c.keys) Press(key);
    // All keys are up again before the next poll, so reading their current state alone would find
    // nothing. Two keys of one button still give a single bit.
    for (int key : c.keys) Release(key);
    Poll();
    input->Update();
    EXPECT_EQ(input->Trigger, c.trigger);
    // A tap shows up in Trigger without ever being held at the latch.
    EXPECT_EQ(input->Held, 0u);
    Release(VK_LMENU);
    Frame();
    EXPECT_EQ(input->Trigger, 0u);
  }

  // A tap while the application is inactive is dropped.
  app.SetActive(false);
  Press(VK_SPACE);
  Release(VK_SPACE);
  // This poll runs while the application is inactive and uses up the tap, so it cannot appear as a
  // late press after the return.
  Poll();
  app.SetActive(true);
  Frame();
  EXPECT_EQ(input->Trigger, 0u);

  // Pressed before a poll and released after it: the press counts once, not again for the tap.
  Press(VK_SPACE);
  Poll();
  Release(VK_SPACE);
  Frame();
  EXPECT_EQ(input->Trigger, Bits({ibDecision}));
  Frame();
  EXPECT_EQ(input->Trigger, 0u);
}

TEST_F(MultiInputTest, ShortPressesBetweenPollsAndFrames) {
  // Seen by one poll, released before the frame: in Trigger once, never in Held.
  Press(VK_SPACE);
  Poll();
  Release(VK_SPACE);
  // The second poll finds the key up again, yet the press from the first must survive it until the
  // latch. Overwriting Pending with the current state would lose it.
  Poll();
  input->Update();
  EXPECT_EQ(input->Trigger, Bits({ibDecision}));
  EXPECT_EQ(input->Held, 0u);
  EXPECT_EQ(input->Repeat, 0u);  // not held, so it does not repeat
  // No poll runs in between. The first Update emptied the pending presses, so the same press is
  // not reported twice.
  input->Update();
  EXPECT_EQ(input->Trigger, 0u);

  // Held across frames: a new press only once.
  Press(VK_ESCAPE);
  Frame();
  EXPECT_EQ(input->Trigger, Bits({ibCancel}));
  Frame();
  EXPECT_EQ(input->Trigger, 0u);
  EXPECT_EQ(input->Held, Bits({ibCancel}));
}

TEST_F(MultiInputTest, RepeatTiming) {
  Press(VK_SPACE);
  std::vector<int> repeated;
  for (int frame = 1; frame <= 41; ++frame) {
    Frame();
    if (input->Repeat) {
      EXPECT_EQ(input->Repeat, Bits({ibDecision}));
      repeated.push_back(frame);
    }
  }
  // The press itself counts at frame 1, then nothing follows until frame 24, and from there each
  // fourth frame repeats. The next one would be 44, after the loop has ended.
  EXPECT_EQ(repeated, (std::vector<int>{1, 24, 28, 32, 36, 40}));

  // Released: nothing repeats; pressed again: the count starts over.
  Release(VK_SPACE);
  Frame();
  EXPECT_EQ(input->Repeat, 0u);
  Press(VK_SPACE);
  Frame();
  EXPECT_EQ(input->Repeat, Bits({ibDecision}));
  Frame();
  EXPECT_EQ(input->Repeat, 0u);

  input->RepeatInterval = 0;  // no repeats after the first, and no division by zero
  for (int frame = 0; frame < 10; ++frame) Frame();
  EXPECT_EQ(input->Repeat, 0u);
}

TEST_F(MultiInputTest, HigherButtonOfTwoPressesRepeats) {
  Press(VK_DOWN);
  Press(VK_SPACE);
  Frame();
  // Both presses are new in the same frame, and the button with the higher number wins.
  EXPECT_EQ(input->RepeatButton, ibDecision);
  EXPECT_EQ(input->Repeat, Bits({ibDecision}));
  // A later press of a lower button takes the repeat over.
  Press(VK_LEFT);
  Frame();
  // Just ibLeft is new in this frame. A new press goes before the held buttons whatever their
  // numbers are, so the higher ibDecision does not keep the repeat.
  EXPECT_EQ(input->RepeatButton, ibLeft);
  EXPECT_EQ(input->Repeat, Bits({ibLeft}));
}

TEST_F(MultiInputTest, FourWayDirection) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> frames;  // keys held in each frame
    int32_t dir;
  };
  // The results are laid out as on a numeric pad. Opposite keys cancel each other, which leaves
  // the other axis if it is held. When both axes are held, the one pressed later decides: right
  // then up gives 8, up then right gives 6.
  const Case cases[] = {
      {"down", {{VK_DOWN}}, 2},
      {"left", {{VK_LEFT}}, 4},
      {"right", {{VK_RIGHT}}, 6},
      {"up", {{VK_UP}}, 8},
      {"right then up", {{VK_RIGHT}, {VK_RIGHT, VK_UP}}, 8},
      {"up then right", {{VK_UP}, {VK_UP, VK_RIGHT}}, 6},
      {"left and right", {{VK_LEFT, VK_RIGHT}}, 0},
      {"left and right with down", {{VK_LEFT, VK_RIGHT, VK_DOWN}}, 2},
      {"up and down", {{VK_UP, VK_DOWN}}, 0},
      {"down then left", {{VK_DOWN}, {VK_DOWN, VK_LEFT}}, 4},
      {"left then down", {{VK_LEFT}, {VK_LEFT, VK_DOWN}}, 2},
      {"nothing", {{}}, 0},
  };
  for (const Case& c : cases) {
    // The direction depends on earlier frames, so each case needs an object without history.
    input = std::make_unique<TMultiInput>(clock, keys, joystick, app);
    for (const auto& held : c.frames) {
      for (int key : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}) Release(key);
      for (int key : held) Press(key);
      Frame();
    }
    EXPECT_EQ(input->Dir4, c.dir) << c.name;
    for (int key : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT}) Release(key);
  }
}

TEST_F(MultiInputTest, FlushDropsPendingPresses) {
  Press(VK_SPACE);
  Poll();
  Release(VK_SPACE);
  Poll();
  // The same presses and polls followed by Update would put ibDecision into Trigger. Flush
  // consumes the press without reporting it.
  input->Flush();
  EXPECT_EQ(input->Trigger, 0u);
  EXPECT_EQ(input->Held, 0u);
}

TEST_F(MultiInputTest, InactiveApplicationClearsEverySetAndAStillHeldKeyPressesAgain) {
  Press(VK_RIGHT);
  Frame();
  ASSERT_EQ(input->Held, Bits({ibRight}));
  ASSERT_EQ(input->Dir4, 6);

  app.SetActive(false);
  Poll(3);
  // Live and Pending are read through load because the polls write them from the timer's thread.
  EXPECT_EQ(input->Live.load(), 0u);
  EXPECT_EQ(input->Pending.load(), 0u);
  EXPECT_EQ(input->Held, Bits({ibRight}));  // the poll thread leaves the latched fields alone
  // The latched fields change in Update, so the game sees a stable set for the whole frame, even
  // if the application loses focus in the middle of it.
  input->Update();
  EXPECT_EQ(input->Held, 0u);
  EXPECT_EQ(input->Trigger, 0u);
  EXPECT_EQ(input->Repeat, 0u);
  EXPECT_EQ(input->Dir4, 0);

  app.SetActive(true);
  Frame();
  EXPECT_EQ(input->Held, Bits({ibRight}));
  // The cleared state makes the key look new although it was never released, so the press and its
  // repeat start over.
  EXPECT_EQ(input->Trigger, Bits({ibRight}));
  EXPECT_EQ(input->Repeat, Bits({ibRight}));
}

TEST_F(MultiInputTest, JoystickDeadZoneAndButtons) {
  EXPECT_FALSE(input->NoJoystick);
  // The limits lie one eighth of the range on either side of the middle: 32767 - 8191 = 24576 and
  // 32767 + 8191 = 40958.
  EXPECT_EQ(input->XLow, 24576);
  EXPECT_EQ(input->XHigh, 40958);
  EXPECT_EQ(input->YLow, 24576);
  EXPECT_EQ(input->YHigh, 40958);
  struct Case {
    uint32_t x, y, buttons;
    uint32_t held;
  };
  // A value on a limit still counts as centred; 24575 and 40959 are the first ones outside. Small
  // y values mean up. Buttons 1 and 3 decide, 2 cancels, 4 and 6 are Shift, and the seventh has no
  // meaning.
  const Case cases[] = {
      {32767, 32767, 0, 0},
      {24576, 40958, 0, 0},
      {24575, 32767, 0, Bits({ibLeft})},
      {40959, 32767, 0, Bits({ibRight})},
      {32767, 0, 0, Bits({ibUp})},
      {32767, 65535, 0, Bits({ibDown})},
      {0, 0, 0, Bits({ibLeft, ibUp})},
      {32767, 32767, 0b1, Bits({ibDecision})},
      {32767, 32767, 0b100, Bits({ibDecision})},
      {32767, 32767, 0b10, Bits({ibCancel})},
      {32767, 32767, 0b1000, Bits({ibShift})},
      {32767, 32767, 0b100000, Bits({ibShift})},
      {32767, 32767, 0b1000000, 0},
  };
  for (const Case& c : cases) {
    joystick.Set(c.x, c.y, c.buttons);
    Frame();
    EXPECT_EQ(input->Held, c.held) << c.x << "," << c.y << " " << c.buttons;
  }

  // A joystick that stops answering is skipped; the keyboard still works.
  joystick.Set(0, 32767, 0);
  joystick.Answers = false;
  Press(VK_SPACE);
  Frame();
  EXPECT_EQ(input->Held, Bits({ibDecision}));
}

TEST_F(MultiInputTest, CalibrationUsesTheCapsAndNeedsAnAnsweringJoystick) {
  joystick.Caps = JoystickCaps{100, 300, 0, 1000};
  input->CalibrateJoystick();
  // The limits follow the reported range of each axis: x from 100 to 300 gives 200 - 25 and 200 +
  // 25, y from 0 to 1000 gives 500 - 125 and 500 + 125.
  EXPECT_EQ(input->XLow, 175);
  EXPECT_EQ(input->XHigh, 225);
  EXPECT_EQ(input->YLow, 375);
  EXPECT_EQ(input->YHigh, 625);
  EXPECT_FALSE(input->NoJoystick);

  joystick.Answers = false;
  input->CalibrateJoystick();
  EXPECT_TRUE(input->NoJoystick);
  // The joystick answers again, so the number of devices is now the one reason left for it to be
  // rejected.
  joystick.Answers = true;
  joystick.Devices = 0;
  input->CalibrateJoystick();
  EXPECT_TRUE(input->NoJoystick);
  joystick.Set(0, 0, 0b1);
  Frame();
  // Position and button are both set, but polls skip a joystick that calibration has rejected.
  EXPECT_EQ(input->Held, 0u);
}

// Offers no timer, to reach the constructor's failure path. Without polls no key would be seen, so
// construction throws instead of giving a silent object.
class NoTimerClock : public VirtualClock {
public:
  std::unique_ptr<PeriodicTimer> CreateTimer() override { return nullptr; }
};

TEST(MultiInput, WithoutATimerItCannotStart) {
  NoTimerClock clock;
  FakeEventLoop app(clock);
  KeyState keys;
  FakeJoystick joystick;
  try {
    TMultiInput input(clock, keys, joystick, app);
    FAIL() << "no error";
  } catch (const EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Timer could not be found.");
  }
}

TEST(MultiInput, PollsEveryTenMillisecondsOnItsOwnThread) {
  SystemClock clock;
  FakeEventLoop app(clock);
  KeyState keys;
  FakeJoystick joystick;
  // Without a joystick, the key below is the sole source of buttons.
  joystick.Devices = 0;
  TMultiInput input(clock, keys, joystick, app);
  keys.SetKey(VK_SPACE, true);
  // Wait for the timer thread to see the key; no speed is asserted.
  for (int i = 0; i < 2000 && input.Pending.load() == 0; ++i) clock.SleepMs(1);
  input.Update();
  EXPECT_EQ(input.Trigger, Bits({ibDecision}));
  EXPECT_EQ(input.Held, Bits({ibDecision}));
}

}  // namespace
}  // namespace kestrel
