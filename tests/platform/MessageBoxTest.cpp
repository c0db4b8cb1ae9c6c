/*
 * Checks that message boxes answer keys, clicks, close and quit requests as they should, draw the
 * right pictures, and fall back to stderr when no window can be had. Most tests queue a script of
 * modal events on a scripted window system, run one box to its end, then inspect the events left
 * over and the windows it opened. Click points come from laying out the same text with the same
 * kind of renderer, so they follow the layout and not fixed pixels. The last test runs the SDL box
 * from other threads, where the order of capturing, joining and pumping the loop matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/MessageBoxLayout.h"
#include "platform/VirtualKeys.h"

namespace kestrel {
namespace {

using Type = ModalEvent::Type;

const MessageBoxLabels kFrench{"OK", "Oui", "Non"};
constexpr ScreenSize kScreen{1024, 768};

ModalEvent Key(int key) { return ModalEvent::KeyDown(key); }

// A click: the press and the release at the same point.
std::vector<ModalEvent> Click(TPoint at) {
  return {ModalEvent::Button(Type::LeftDown, at), ModalEvent::Button(Type::LeftUp, at)};
}

// Halves round towards zero, so edges 10 and 21 give 15, still inside the rectangle.
TPoint CentreOf(const TRect& rect) { return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2}; }

// box is initialised from the two members above it and must stay declared after them. It works on
// those same objects: tests fill windows.Events after construction and read the results there.
struct Fixture {
  ScriptedModalWindowSystem windows;
  RecordingTextRenderer renderer;
  WindowMessageBox box{windows, renderer, kFrench};

  // The click points hold only if the box computes this same layout, so text and labels must match
  // what the box will show, with the labels in button order.
  MessageBoxLayout Layout(const std::string& text, std::vector<std::string> labels) {
    return LayOutMessageBox(renderer, text, labels, kScreen.Width, kScreen.Height);
  }
};

TEST(MessageBox, KeysAndClicksAnswerTheQuestion) {
  const std::string question = "Êtes vous sûr de vouloir désinstaller Skyforge ?";
  // The probe supplies nothing but the layout. The cases run on fixtures of their own, so no
  // events or windows carry over.
  Fixture probe;
  const MessageBoxLayout layout = probe.Layout(question, {"Oui", "Non"});
  const TPoint yes = CentreOf(layout.Buttons[0].Rect), no = CentreOf(layout.Buttons[1].Rect);
  // The last event of a script must be the one that ends the box, because the loop below expects
  // an empty queue.
  struct Case {
    const char* name;
    std::vector<ModalEvent> events;
    bool yes;
  };
  const auto then = [](std::vector<ModalEvent> a, const std::vector<ModalEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Focus starts on Oui, index 0, and with two buttons a step either way reaches Non. Tab, Tab,
  // Return goes 0, 1, 0 and answers true; Shift+Tab from 0 wraps to 1 and answers false. After a
  // stray click, Return must still give Oui, which shows that the focus did not move.
  const Case cases[] = {
      {"Return answers the default button", {Key(VK_RETURN)}, true},
      {"Escape answers No", {Key(VK_ESCAPE)}, false},
      {"the close box answers as Escape", {ModalEvent::Of(Type::Close)}, false},
      {"a quit request answers as Escape", {ModalEvent::Of(Type::Quit)}, false},
      {"a click on Oui", Click(yes), true},
      {"a click on Non", Click(no), false},
      {"Tab moves to Non", {Key(VK_TAB), Key(VK_RETURN)}, false},
      {"Tab goes round", {Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)}, true},
      {"Shift+Tab goes back", {ModalEvent::KeyDown(VK_TAB, true), Key(VK_RETURN)}, false},
      {"the right arrow", {Key(VK_RIGHT), Key(VK_RETURN)}, false},
      {"the down arrow", {Key(VK_DOWN), Key(VK_RETURN)}, false},
      {"the left arrow goes round", {Key(VK_LEFT), Key(VK_RETURN)}, false},
      {"back with the up arrow", {Key(VK_RIGHT), Key(VK_UP), Key(VK_RETURN)}, true},
      {"a press moves the focus", then({ModalEvent::Button(Type::LeftDown, no), ModalEvent::Button(Type::LeftUp, {1, 1})},
                                       {Key(VK_RETURN)}), false},
      {"a press on Oui let go on Non answers nothing",
       {ModalEvent::Button(Type::LeftDown, yes), ModalEvent::Button(Type::LeftUp, no), Key(VK_ESCAPE)}, false},
      {"a click beside the buttons answers nothing", then(Click({3, 3}), {Key(VK_RETURN)}), true},
      {"a held Return answers no second box", {ModalEvent::KeyDown(VK_RETURN, false, true), Key(VK_ESCAPE)}, false},
      {"other keys do nothing", {Key(VK_SPACE), Key('Y'), ModalEvent::Of(Type::LeftUp), Key(VK_ESCAPE)}, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.windows.Events.assign(c.events.begin(), c.events.end());
    EXPECT_EQ(f.box.AskYesNo(question, "Skyforge", MessageIcon::None), c.yes) << c.name;
    // The answer alone is not enough. Were a release on Non accepted after a press on Oui, it
    // would also give false, but the Escape would still be queued.
    EXPECT_TRUE(f.windows.Events.empty()) << c.name << ": answered too early";
    // This has to be an assertion, since Windows[0] is read next.
    ASSERT_EQ(f.windows.Windows.size(), 1u) << c.name;
    EXPECT_FALSE(f.windows.Windows[0]->Open) << c.name;
  }
}

TEST(MessageBox, KeysAndClicksCloseTheOkBox) {
  const std::string text = "Echec de la mise à jour !";
  Fixture probe;
  const TPoint ok = CentreOf(probe.Layout(text, {"OK"}).Buttons[0].Rect);
  // The list needs one element type: std::vector{Key(...)} deduces std::vector<ModalEvent>, the
  // type Click returns. In the last script Tab and the right arrow have no second button to reach,
  // so Return still closes the box.
  for (const auto& events : {std::vector{Key(VK_RETURN)}, std::vector{Key(VK_ESCAPE)},
                             std::vector{ModalEvent::Of(Type::Close)}, std::vector{ModalEvent::Of(Type::Quit)}, Click(ok),
                             std::vector{Key(VK_TAB), Key(VK_RIGHT), Key(VK_RETURN)}}) {
    Fixture f;
    f.windows.Events.assign(events.begin(), events.end());
    f.box.Show(text, "Skyforge", MessageIcon::Error);
    // Show returns nothing, so the drained script and the closed window are the evidence that the
    // last event ended the box.
    EXPECT_TRUE(f.windows.Events.empty());
    ASSERT_EQ(f.windows.Windows.size(), 1u);
    EXPECT_FALSE(f.windows.Windows[0]->Open);
  }
}

TEST(MessageBox, WindowShowsTheCaptionAndTheBoxPictureWithItsFocus) {
  Fixture f;
  const std::string text = "Le répertoire d'installation n'existe pas,\r\nsouhaitez le créer ?";
  // The box gets \r\n while this layout is made with \n. Equal sizes and pictures show that the
  // box takes \r\n as one line break.
  const MessageBoxLayout layout = f.Layout("Le répertoire d'installation n'existe pas,\nsouhaitez le créer ?", {"Oui", "Non"});
  // Tab moves the focus and brings a second picture; Escape ends the box without a third.
  f.windows.Events = {Key(VK_TAB), Key(VK_ESCAPE)};
  EXPECT_FALSE(f.box.AskYesNo(text, "Skyforge", MessageIcon::Warning));
  ASSERT_EQ(f.windows.Windows.size(), 1u);
  const auto& window = *f.windows.Windows[0];
  EXPECT_EQ(window.Caption, "Skyforge");
  EXPECT_EQ(window.Width, layout.Width);
  EXPECT_EQ(window.Height, layout.Height);
  ASSERT_EQ(window.Pictures.size(), 2u);
  EXPECT_EQ(window.Pictures[0], DrawMessageBox(f.renderer, layout, 0, -1));
  EXPECT_EQ(window.Pictures[1], DrawMessageBox(f.renderer, layout, 1, -1));
  // Both lines, and the labels in the program's language.
  std::vector<std::string> drawn;
  for (const auto& entry : f.renderer.Drawn) drawn.push_back(entry.Text);
  for (const char* expected : {"Le répertoire d'installation n'existe pas,", "souhaitez le créer ?", "Oui", "Non"}) {
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), expected), drawn.end()) << expected;
  }
}

TEST(MessageBox, BytesThatAreNoUtf8AreReadAsWindows1252) {
  Fixture f;
  f.windows.Events = {Key(VK_RETURN)};
  // \xE9 followed by t or a quote is no valid UTF-8 sequence, whereas in Windows-1252 it is é. A
  // hex escape swallows any hex digits after it, so take care when changing the letter that
  // follows.
  f.box.Show("Fichier \"\xE9t\xE9.lsd\" illisible", "Caf\xE9", MessageIcon::Error);
  ASSERT_EQ(f.windows.Windows.size(), 1u);
  EXPECT_EQ(f.windows.Windows[0]->Caption, "Café");
  ASSERT_FALSE(f.renderer.Drawn.empty());
  EXPECT_EQ(f.renderer.Drawn[0].Text, "Fichier \"été.lsd\" illisible");
}

TEST(MessageBox, WithoutADisplayTheTextGoesToStderrAndQuestionsAnswerNo) {
  // Both ways of having no window must end alike: no screen size at all, or a screen on which
  // opening a window fails.
  for (const bool noScreen : {true, false}) {
    Fixture f;
    if (noScreen) {
      f.windows.ScreenOf.reset();
    } else {
      f.windows.Fails = true;  // a screen, but no window to be had
    }
    testing::internal::CaptureStderr();
    f.box.Show("Désinstallation terminée !", "Skyforge", MessageIcon::None);
    const bool yes = f.box.AskYesNo("Souhaitez-vous conserver\r\nvos sauvegardes ?", "Skyforge", MessageIcon::None);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(yes);
    // The question is printed like the message and answered No without waiting for input; its \r\n
    // comes out as \n.
    EXPECT_EQ(printed, "Skyforge: Désinstallation terminée !\nSkyforge: Souhaitez-vous conserver\nvos sauvegardes ?\n");
    EXPECT_TRUE(f.windows.Windows.empty());
  }
}

TEST(MessageBox, OtherThreadsBoxesGoToTheWindowThreadOrToStderr) {
  // No display here (the dummy driver): a box shown on the window thread goes to stderr.
  SdlMessageBox box(kFrench, OnTerminate::QuitTheLoop);
  testing::internal::CaptureStderr();
  // No loop is set yet, so both boxes must have printed by the time the thread ends. The join
  // makes sure of that before the capture is read.
  std::thread([&] {
    box.Show("Impossible de copier", "Copie", MessageIcon::Error);
    EXPECT_FALSE(box.AskYesNo("Continuer ?", "Copie", MessageIcon::None));
  }).join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Copie: Impossible de copier\nCopie: Continuer ?\n");

  SystemClock clock;
  FakeEventLoop loop(clock);
  box.ShowOtherThreadsThrough(&loop);
  testing::internal::CaptureStderr();
  // Show must return without waiting for its box to be shown: this thread joins first and pumps
  // the loop afterwards, so a waiting Show would hang here.
  std::thread([&] { box.Show("Impossible de copier", "Copie", MessageIcon::Error); }).join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // not shown yet: it waits for the loop
  testing::internal::CaptureStderr();
  loop.ProcessMessages();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Copie: Impossible de copier\n");
}

}  // namespace
}  // namespace kestrel
