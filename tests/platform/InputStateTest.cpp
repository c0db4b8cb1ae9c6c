/*
 * Follows input from SDL to the application: SDL keys become virtual key codes, KeyState remembers
 * which codes are down or were pressed, and the event loop feeds it together with the joystick and
 * the window's event receiver. The SDL test pushes made-up events into the queue, and they take
 * effect when ProcessMessages runs, so each check comes after a pump. Its steps share one loop and
 * one key state, so their order matters. The last test uses a fake loop to pin down idle calls,
 * waits and error routing.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/EventLoop.h"
#include "platform/Joystick.h"
#include "platform/KeyState.h"
#include "platform/VirtualKeys.h"

namespace kestrel {
namespace {

TEST(KeyState, SideKeysDriveTheirSharedCode) {
  KeyState keys;
  struct Pair {
    int left, right, shared;
  };
  // The shared code is never set directly here; it has to stay down until both sides are up.
  for (const Pair p : {Pair{VK_LSHIFT, VK_RSHIFT, VK_SHIFT}, Pair{VK_LCONTROL, VK_RCONTROL, VK_CONTROL},
                       Pair{VK_LMENU, VK_RMENU, VK_MENU}}) {
    keys.SetKey(p.left, true);
    keys.SetKey(p.right, true);
    EXPECT_TRUE(keys.IsDown(p.shared));
    keys.SetKey(p.left, false);
    EXPECT_TRUE(keys.IsDown(p.shared));  // the other side is still down
    keys.SetKey(p.right, false);
    EXPECT_FALSE(keys.IsDown(p.shared));
  }
}

TEST(KeyState, PressedSinceLastReadAndReleaseAll) {
  KeyState keys;
  EXPECT_FALSE(keys.PressedSinceLastRead(VK_F12));
  keys.SetKey(VK_F12, true);
  keys.SetKey(VK_F12, true);  // auto-repeat is no new press
  keys.SetKey(VK_F12, false);
  EXPECT_FALSE(keys.IsDown(VK_F12));
  // The press outlives the release, and reading it clears it, so the second read is false.
  EXPECT_TRUE(keys.PressedSinceLastRead(VK_F12));
  EXPECT_FALSE(keys.PressedSinceLastRead(VK_F12));

  keys.SetKey('A', true);
  keys.SetKey(VK_LBUTTON, true);
  keys.ReleaseAll();
  EXPECT_FALSE(keys.IsDown('A'));
  EXPECT_FALSE(keys.IsDown(VK_LBUTTON));

  // Codes outside 1 to 255 must be ignored on writing and read as up, without touching memory
  // beyond the table.
  for (int bad : {0, -1, 256, 100000}) {
    keys.SetKey(bad, true);
    EXPECT_FALSE(keys.IsDown(bad));
    EXPECT_FALSE(keys.PressedSinceLastRead(bad));
  }
}

TEST(VirtualKeys, FromSdlKeys) {
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    int key;
  };
  // Which SDL code decides depends on the key: letters go by keycode first, digits and the keypad
  // by position, so KP_2 stays a numpad 2 even when SDL reports it as Down. A key without a
  // counterpart gives 0, a code KeyState ignores.
  const Case cases[] = {
      {SDL_SCANCODE_Z, SDLK_z, 'Z'},
      {SDL_SCANCODE_Z, SDLK_y, 'Y'},  // letters follow the layout
      {SDL_SCANCODE_Q, 0x0444, 'Q'},  // a non-Latin letter falls back to the position
      {SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},
      {SDL_SCANCODE_0, SDLK_0, '0'},
      {SDL_SCANCODE_KP_2, SDLK_DOWN, VK_NUMPAD0 + 2},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, VK_NUMPAD0},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, VK_DECIMAL},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, VK_ADD},
      {SDL_SCANCODE_F4, SDLK_F4, VK_F4},
      {SDL_SCANCODE_F12, SDLK_F12, VK_F12},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE},
      {SDL_SCANCODE_INSERT, SDLK_INSERT, VK_INSERT},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, VK_RSHIFT},
      {SDL_SCANCODE_LALT, SDLK_LALT, VK_LMENU},
      {SDL_SCANCODE_MUTE, SDLK_MUTE, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.scancode, c.keycode), c.key) << c.scancode;
}

// The SDL event pump feeds keys, the mouse and the first joystick (a virtual one here).
TEST(SdlEventLoop, PumpFeedsKeyStateJoystickAndWindowEvents) {
  VirtualClock clock;
  KeyState keys;
  SdlJoystick joystick;
  SdlEventLoop app(clock, &keys, &joystick);

  // Takes the window's place: it logs key events and answers the close query with allow, which
  // refuses at first.
  struct Recorder : WindowEvents {
    std::vector<KeyEvent> keys;
    int closeQueries = 0;
    bool allow = false;
    void KeyDown(const KeyEvent& key) override { keys.push_back(key); }
    bool CloseQuery() override {
      ++closeQueries;
      return allow;
    }
  } recorder;
  app.SetWindowEvents(&recorder);

  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = SDL_SCANCODE_RETURN;
  event.key.keysym.sym = SDLK_RETURN;
  event.key.keysym.mod = KMOD_LALT;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  // SDL_PushEvent copies the event, so the same variable can be changed and pushed again as an
  // auto-repeat.
  event.key.repeat = 1;
  SDL_PushEvent(&event);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&button);
  app.ProcessMessages();
  EXPECT_TRUE(keys.IsDown(VK_RETURN));
  EXPECT_TRUE(keys.IsDown(VK_RBUTTON));
  ASSERT_EQ(recorder.keys.size(), 2u);
  EXPECT_EQ(recorder.keys[0].VirtualKey, VK_RETURN);
  EXPECT_TRUE(recorder.keys[0].Alt);
  EXPECT_FALSE(recorder.keys[0].Repeat);
  EXPECT_TRUE(recorder.keys[1].Repeat);

  event.type = SDL_KEYUP;
  SDL_PushEvent(&event);
  app.ProcessMessages();
  EXPECT_FALSE(keys.IsDown(VK_RETURN));

  // Down and up in one pump: up afterwards, but the press is kept for the input poll.
  keys.PressedSinceLastRead(VK_SPACE);
  // The read just before this drops any earlier press, so a later true can come only from this
  // tap.
  SDL_Event tap{};
  tap.key.keysym.scancode = SDL_SCANCODE_SPACE;
  tap.key.keysym.sym = SDLK_SPACE;
  tap.type = SDL_KEYDOWN;
  SDL_PushEvent(&tap);
  tap.type = SDL_KEYUP;
  SDL_PushEvent(&tap);
  app.ProcessMessages();
  EXPECT_FALSE(keys.IsDown(VK_SPACE));
  EXPECT_TRUE(keys.PressedSinceLastRead(VK_SPACE));

  // Posted calls from another thread wake a blocked wait.
  int posted = 0;
  // The thread has ended before the wait starts, so the wait must notice a call queued earlier
  // instead of sleeping until another arrives. The join also keeps two threads from touching
  // posted at once.
  std::thread([&] { app.Post([&] { ++posted; }); }).join();
  app.WaitMessage();
  EXPECT_EQ(posted, 1);

  // Closing asks the window first; a refusal keeps the application running.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  app.ProcessMessages();
  EXPECT_EQ(recorder.closeQueries, 1);
  EXPECT_FALSE(app.Terminated());
  recorder.allow = true;
  SDL_PushEvent(&quit);
  app.ProcessMessages();
  EXPECT_TRUE(app.Terminated());

  // A virtual device with two axes, six buttons and no hat. The joystick object learns of it
  // through the next pump, which still works after termination.
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 6, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  app.ProcessMessages();
  JoystickPosition position;
  ASSERT_TRUE(joystick.GetPosition(0, position));
  EXPECT_GE(joystick.DeviceCount(), 1);
  SDL_Joystick* handle = SDL_JoystickOpen(index);
  ASSERT_NE(handle, nullptr);
  // Signed axis values shift to an unsigned range by adding 32768: -32768 gives 0 and 32767 gives
  // 65535. Button index 2 sets bit 2, so the mask is 0b100.
  SDL_JoystickSetVirtualAxis(handle, 0, -32768);
  SDL_JoystickSetVirtualAxis(handle, 1, 32767);
  SDL_JoystickSetVirtualButton(handle, 2, SDL_PRESSED);
  SDL_JoystickUpdate();
  app.ProcessMessages();
  ASSERT_TRUE(joystick.GetPosition(0, position));
  EXPECT_EQ(position.X, 0u);
  EXPECT_EQ(position.Y, 65535u);
  EXPECT_EQ(position.Buttons, 0b100u);
  SDL_JoystickClose(handle);
  SDL_JoystickDetachVirtual(index);
  // This pump delivers the removal; afterwards the position must fail instead of repeating the
  // last values.
  app.ProcessMessages();
  EXPECT_FALSE(joystick.GetPosition(0, position));
}

TEST(EventLoop, RunCallsIdleUntilDoneAndRoutesErrors) {
  VirtualClock clock;
  FakeEventLoop app(clock);
  int idles = 0;
  std::vector<std::string> errors;
  // Call 1 returns false, so idle runs again at once; call 2 throws and call 3 returns true, and
  // each leads to a wait; call 4 terminates the loop. That makes four calls and two waits.
  app.SetIdleHandler([&] {
    ++idles;
    if (idles == 2) throw std::runtime_error("idle failed");
    if (idles == 4) app.Terminate();
    return idles == 3;  // done once: the loop then waits for a message
  });
  app.SetExceptionHandler([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  });
  app.Run();
  EXPECT_EQ(idles, 4);
  EXPECT_EQ(app.WaitCount, 2);  // after the failed call and after the finished one
  EXPECT_EQ(errors, std::vector<std::string>{"idle failed"});

  // A handler that rethrows makes the error leave the dispatching call.
  app.SetExceptionHandler([](std::exception_ptr error) { std::rethrow_exception(error); });
  app.Queue([] { throw std::runtime_error("key failed"); });
  EXPECT_THROW(app.ProcessMessages(), std::runtime_error);
}

}  // namespace
}  // namespace kestrel
