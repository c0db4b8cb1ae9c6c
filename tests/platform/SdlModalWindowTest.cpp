/*
 * Drives the SDL modal window by pushing hand-made events into SDL's queue and comparing what
 * WaitEvent returns. The fixture starts SDL video and keeps a hidden second window in the role of
 * the game behind the box. Drain clears the queue before a test and lists what is left once the
 * box has closed. An event can thus be answered by the box, dropped, or left for the main loop.
 * The signal test does without the fixture and runs in child processes.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ModalWindow.h"
#include "platform/VirtualKeys.h"

namespace kestrel {
namespace {

using Type = ModalEvent::Type;

// SDL copies the event into its queue. A failed assertion returns from Push but does not end the
// calling test.
void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

SDL_Event WindowEvent(Uint32 window, Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window;
  event.window.event = what;
  return event;
}

SDL_Event KeyEvent(Uint32 window, SDL_Keycode key, Uint32 type = SDL_KEYDOWN, Uint8 repeat = 0) {
  SDL_Event event{};
  event.type = type;
  event.key.windowID = window;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  event.key.repeat = repeat;
  return event;
}

SDL_Event ButtonEvent(Uint32 window, Uint32 type, Uint8 button, int x, int y) {
  SDL_Event event{};
  event.type = type;
  event.button.windowID = window;
  event.button.button = button;
  event.button.x = x;
  event.button.y = y;
  return event;
}

// Everything waiting in SDL's queue, described.
std::vector<std::string> Drain() {
  std::vector<std::string> seen;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Window events carry their window and kind, so that expectations can tell the windows apart;
    // the others are named by type alone.
    if (event.type == SDL_WINDOWEVENT) {
      seen.push_back("window " + std::to_string(event.window.windowID) + " " + std::to_string(event.window.event));
    } else {
      seen.push_back("type " + std::to_string(event.type));
    }
  }
  return seen;
}

struct SdlFixture : testing::Test {
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    other = SDL_CreateWindow("game", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
    ASSERT_NE(other, nullptr);
    otherId = SDL_GetWindowID(other);
    // Creating the window can queue events, which would mix with those a test pushes.
    Drain();
  }
  // GoogleTest calls this even after a failed assertion in SetUp, so the window may be null.
  void TearDown() override {
    if (other) SDL_DestroyWindow(other);
    Drain();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  SdlModalWindowSystem system{OnTerminate::QuitTheLoop};
  SDL_Window* other = nullptr;
  Uint32 otherId = 0;
};

using SdlModalWindowTest = SdlFixture;

TEST_F(SdlModalWindowTest, TheDummyDriverIsNoDisplayButOpensTitledWindowsThatShowThePicture) {
  EXPECT_FALSE(system.Screen());
  auto window = system.Open("Mis à jour", 120, 60);
  ASSERT_NE(window, nullptr);
  SDL_Window* sdl = SDL_GetWindowFromID(SdlModalWindowSystem::WindowId(*window));
  ASSERT_NE(sdl, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Mis à jour");
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl, &width, &height);
  EXPECT_EQ(width, 120);
  EXPECT_EQ(height, 60);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);  // a title bar for the caption

  SkinImage picture(120, 60, 0x102030);
  picture.At(7, 5) = 0xA0B0C0;
  window->Show(picture);
  // The window surface may have another pixel format, so it is converted before reading. The
  // converted copy is the test's to free; the window surface stays SDL's.
  SDL_Surface* shown = SDL_ConvertSurfaceFormat(SDL_GetWindowSurface(sdl), SDL_PIXELFORMAT_RGB888, 0);
  ASSERT_NE(shown, nullptr);
  // The pitch counts bytes, hence the division by 4: with rows of 480 bytes, x 7 and y 5 give 5 *
  // 480 / 4 + 7 = 607. The mask drops the unused top byte.
  EXPECT_EQ(static_cast<const uint32_t*>(shown->pixels)[5 * shown->pitch / 4 + 7] & 0xFFFFFF, 0xA0B0C0u);
  EXPECT_EQ(static_cast<const uint32_t*>(shown->pixels)[0] & 0xFFFFFF, 0x102030u);
  SDL_FreeSurface(shown);
}

TEST_F(SdlModalWindowTest, HandsOnItsKeysClicksAndClose) {
  auto window = system.Open("Skyforge", 100, 50);
  ASSERT_NE(window, nullptr);
  const Uint32 id = SdlModalWindowSystem::WindowId(*window);
  // Nine events go in and six come out, in order: WaitEvent reads on past the key release, the
  // right button and the box's own expose event.
  Push(KeyEvent(id, SDLK_RETURN));
  Push(KeyEvent(id, SDLK_RETURN, SDL_KEYUP));            // ups are no events of the box
  Push(KeyEvent(0, SDLK_ESCAPE));                        // no window has the keyboard
  Push(KeyEvent(id, SDLK_RETURN, SDL_KEYDOWN, 1));       // auto-repeat
  Push(ButtonEvent(id, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2));
  Push(ButtonEvent(id, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 40));
  Push(ButtonEvent(id, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 31, 41));
  Push(WindowEvent(id, SDL_WINDOWEVENT_EXPOSED));
  Push(WindowEvent(id, SDL_WINDOWEVENT_CLOSE));

  ModalEvent event = window->WaitEvent();
  EXPECT_EQ(event.What, Type::Key);
  EXPECT_EQ(event.VirtualKey, VK_RETURN);
  EXPECT_FALSE(event.Repeat);
  event = window->WaitEvent();
  EXPECT_EQ(event.What, Type::Key);
  EXPECT_EQ(event.VirtualKey, VK_ESCAPE);
  event = window->WaitEvent();
  EXPECT_EQ(event.VirtualKey, VK_RETURN);
  EXPECT_TRUE(event.Repeat);
  event = window->WaitEvent();
  EXPECT_EQ(event.What, Type::LeftDown);
  EXPECT_EQ(event.At, (TPoint{30, 40}));
  event = window->WaitEvent();
  EXPECT_EQ(event.What, Type::LeftUp);
  EXPECT_EQ(event.At, (TPoint{31, 41}));
  EXPECT_EQ(window->WaitEvent().What, Type::Close);
}

TEST_F(SdlModalWindowTest, OtherWindowsEventsWaitForTheBoxAndTheirInputIsDropped) {
  const Uint32 wake = SDL_RegisterEvents(1);
  auto window = system.Open("Skyforge", 100, 50);
  ASSERT_NE(window, nullptr);
  const Uint32 id = SdlModalWindowSystem::WindowId(*window);
  Drain();  // what opening the window made
  SDL_Event posted{};
  posted.type = wake;
  // What WaitEvent reads on its way to Escape and does not drop has to come back when the box
  // closes, ahead of what is still queued. Of these ten events five remain: Escape is answered,
  // F12, the button and the space are dropped as input, and the box's own move goes with the box.
  Push(WindowEvent(otherId, SDL_WINDOWEVENT_EXPOSED));
  Push(KeyEvent(otherId, SDLK_F12));
  Push(posted);
  Push(ButtonEvent(otherId, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 5));
  Push(WindowEvent(otherId, SDL_WINDOWEVENT_FOCUS_LOST));
  Push(KeyEvent(id, SDLK_ESCAPE));
  // Still in the queue when the box closes.
  Push(WindowEvent(otherId, SDL_WINDOWEVENT_CLOSE));
  Push(KeyEvent(otherId, SDLK_SPACE));
  Push(WindowEvent(id, SDL_WINDOWEVENT_MOVED));
  Push(WindowEvent(otherId, SDL_WINDOWEVENT_FOCUS_GAINED));

  EXPECT_EQ(window->WaitEvent().VirtualKey, VK_ESCAPE);
  window.reset();
  const std::string other = "window " + std::to_string(otherId) + " ";
  const std::vector<std::string> expected{other + std::to_string(SDL_WINDOWEVENT_EXPOSED), "type " + std::to_string(wake),
                                          other + std::to_string(SDL_WINDOWEVENT_FOCUS_LOST),
                                          other + std::to_string(SDL_WINDOWEVENT_CLOSE),
                                          other + std::to_string(SDL_WINDOWEVENT_FOCUS_GAINED)};
  EXPECT_EQ(Drain(), expected);
}

TEST_F(SdlModalWindowTest, AQuitRequestClosesTheBoxAndWaitsForTheLoop) {
  auto window = system.Open("Skyforge", 100, 50);
  ASSERT_NE(window, nullptr);
  Drain();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(WindowEvent(otherId, SDL_WINDOWEVENT_EXPOSED));
  Push(quit);
  // The request is both answered and kept: the box ends with Quit, yet SDL_QUIT is in the queue
  // afterwards for the loop outside.
  EXPECT_EQ(window->WaitEvent().What, Type::Quit);
  window.reset();
  EXPECT_EQ(Drain(), (std::vector<std::string>{"window " + std::to_string(otherId) + " " + std::to_string(SDL_WINDOWEVENT_EXPOSED),
                                               "type " + std::to_string(SDL_QUIT)}));
}

// SIGTERM, as the system sends it, while a box waits: in a process of its own, SDL fresh.
[[noreturn]] void TerminateWhileWaiting(OnTerminate onTerminate) {
  SdlModalWindowSystem system(onTerminate);
  auto window = system.Open("Skyforge", 100, 50);
  // The exit status carries the result to the parent: 2 for no window, 3 for a quit request, 4 for
  // another event.
  if (!window) std::_Exit(2);
  std::raise(SIGTERM);
  std::_Exit(window->WaitEvent().What == Type::Quit ? 3 : 4);
}

TEST(SdlModalWindowSignals, SigtermIsAQuitRequestOrEndsTheProgram) {
  // The threadsafe style starts the test program anew for a child instead of going on from a plain
  // fork, so no SDL state is inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TerminateWhileWaiting(OnTerminate::QuitTheLoop), testing::ExitedWithCode(3), "");
  // Here raise itself must end the process; getting as far as WaitEvent would give an exit status
  // instead of a signal.
  EXPECT_EXIT(TerminateWhileWaiting(OnTerminate::EndProgram), testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace kestrel
