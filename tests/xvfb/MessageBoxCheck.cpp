// A person at a real X server, in the C locale: the uninstaller's question, the installer's question
// when its window is closed and the runtime's error come up as our own boxes, their pixels those of
// the box's picture; keys answer them and each program goes on. SIGTERM while a box is up ends the
// uninstaller at once, its question unanswered, and the runtime through its event loop. Keys are
// typed with xdotool. Run by ctest under xvfb-run; skips (77) without xdotool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageBoxLayout.h"
#include "platform/Registry.h"
#include "tests/xvfb/Screenshot.h"
#include "tools/common/GameRegistry.h"

extern char** environ;

using namespace kestrel;
namespace fs = std::filesystem;

namespace {

constexpr auto kPatience = std::chrono::seconds(90);  // an ASan build starts slowly
constexpr auto kPoll = std::chrono::milliseconds(100);

constexpr auto kMachine = RegistryHive::LocalMachine;

bool failed = false;

void Fail(const std::string& what) {
  std::cerr << "FAILED: " << what << "\n";
  failed = true;
}

// This process's environment in the C locale, with a private home and registry, and a real display.
std::vector<std::string> ChildEnvironment(const fs::path& dir) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text(*entry);
    const size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const char* dropped : {"SDL_VIDEODRIVER", "LANGUAGE", "LC_CTYPE", "LC_MESSAGES", "KESTREL_CODEPAGE"}) {
    variables.erase(dropped);
  }
  variables["LANG"] = "C";
  variables["LC_ALL"] = "C";
  variables["HOME"] = (dir / "home").string();
  variables["XDG_CONFIG_HOME"] = (dir / "home" / ".config").string();
  variables["XDG_DATA_HOME"] = (dir / "home" / ".local" / "share").string();
  variables["XDG_DATA_DIRS"] = (dir / "share").string();
  variables["KESTREL_REGISTRY_DIR"] = (dir / "registry").string();
  variables["SDL_AUDIODRIVER"] = "dummy";
  std::vector<std::string> out;
  for (const auto& [name, value] : variables) out.push_back(name + "=" + value);
  return out;
}

pid_t Start(const fs::path& program, const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// The program's status once it has ended; nothing when it is still running after our patience.
std::optional<int> WaitForEnd(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(kPoll);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

// A shown top-level window with this name and size (any size for -1).
Window FindBox(Display* display, const std::string& caption, int width, int height) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    if (width >= 0 && (attributes.width != width || attributes.height != height)) continue;
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (caption == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

int WrongPixels(const test::Screenshot& shot, const SkinImage& picture, int left, int top) {
  int wrong = 0;
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) {
      const int sx = left + x, sy = top + y;
      if (sx < 0 || sy < 0 || sx >= shot.Width || sy >= shot.Height) {
        ++wrong;
        continue;
      }
      const size_t at = (static_cast<size_t>(sy) * static_cast<size_t>(shot.Width) + static_cast<size_t>(sx)) * 3;
      const uint32_t c = picture.At(x, y);
      if (shot.Rgb[at] != (c >> 16) || shot.Rgb[at + 1] != ((c >> 8) & 255) || shot.Rgb[at + 2] != (c & 255)) ++wrong;
    }
  }
  return wrong;
}

class Person {
public:
  Person(Display* display, fs::path dir) : display_(display), dir_(std::move(dir)) {}

  // Waits for the box to come up and to show its picture whole. False when it does not.
  bool SeesBox(pid_t pid, const std::string& caption, const std::string& text, const std::vector<std::string>& labels) {
    const MessageBoxLayout layout = LayOutMessageBox(renderer_, text, labels, 1024, 768);
    const SkinImage picture = DrawMessageBox(renderer_, layout, 0, -1);
    const auto until = std::chrono::steady_clock::now() + kPatience;
    int wrong = -1;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        Fail("\"" + text + "\": the program ended before its box came up");
        return false;
      }
      if (const Window box = FindBox(display_, caption, layout.Width, layout.Height)) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display_, box, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        test::Screenshot shot;
        if (test::TakeScreenshot(dir_ / "shot.ppm", shot) && (wrong = WrongPixels(shot, picture, x, y)) == 0) return true;
      }
      std::this_thread::sleep_for(kPoll);
    }
    Fail("\"" + text + "\": no box drawn as its picture (" + std::to_string(wrong) + " pixels differ)");
    return false;
  }

  // Waits for the program's window; 0 when it does not come.
  Window SeesWindow(pid_t pid, const std::string& caption) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      if (const Window window = FindBox(display_, caption, -1, -1)) return window;
      std::this_thread::sleep_for(kPoll);
    }
    Fail("no window \"" + caption + "\"");
    return 0;
  }

  // Asks the window to close, as a window manager's close button does.
  void Closes(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

  void Types(const char* key) {
    if (std::system((std::string("xdotool key ") + key).c_str()) != 0) Fail(std::string("xdotool could not type ") + key);
  }

private:
  Display* display_;
  fs::path dir_;
  FreeTypeTextRenderer renderer_;
};

void CheckUninstaller(Person& person, const fs::path& dir) {
  const fs::path program = KESTREL_UNINSTALL;
  Registry registry(dir / "registry");
  const std::string question = "Êtes vous sûr de vouloir désinstaller Skyforge ?";

  // Return answers Yes: the uninstallation goes on and ends with its report.
  registry.CreateKey(kMachine, kUninstallKey);
  pid_t pid = Start(program, {"-Run"}, ChildEnvironment(dir));
  if (pid < 0) return Fail("cannot start the uninstaller");
  if (person.SeesBox(pid, "Skyforge", question, {"Oui", "Non"})) {
    person.Types("Return");
    if (person.SeesBox(pid, "Skyforge", "Désinstallation terminée !", {"OK"})) person.Types("Return");
  }
  std::optional<int> status = WaitForEnd(pid);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) Fail("the uninstaller did not end well after its boxes");
  if (registry.KeyExists(kMachine, kUninstallKey)) Fail("Return did not answer Yes: the game is still installed");

  // SIGTERM during the question ends it at once and answers nothing.
  registry.CreateKey(kMachine, kUninstallKey);
  pid = Start(program, {"-Run"}, ChildEnvironment(dir));
  if (pid < 0) return Fail("cannot start the uninstaller");
  if (person.SeesBox(pid, "Skyforge", question, {"Oui", "Non"})) ::kill(pid, SIGTERM);
  status = WaitForEnd(pid);
  if (!status || !WIFSIGNALED(*status) || WTERMSIG(*status) != SIGTERM) Fail("SIGTERM did not end the uninstaller at once");
  if (!registry.KeyExists(kMachine, kUninstallKey)) Fail("SIGTERM answered the uninstaller's question");
}

void CheckInstaller(Person& person, const fs::path& dir) {
  const std::string question = "Ce programme n'a pas terminé l'installation.\nÊtes-vous sûr de vouloir arrêter ?";
  const pid_t pid = Start(KESTREL_INSTALLER, {}, ChildEnvironment(dir));
  if (pid < 0) return Fail("cannot start the installer");
  if (const Window wizard = person.SeesWindow(pid, "Installation de Skyforge")) {
    // Closing the wizard asks first; Escape answers No and the wizard stays, so it can be asked again.
    person.Closes(wizard);
    if (person.SeesBox(pid, "Skyforge", question, {"Oui", "Non"})) {
      person.Types("Escape");
      person.Closes(wizard);
      if (person.SeesBox(pid, "Skyforge", question, {"Oui", "Non"})) {
        person.Types("Return");
        if (person.SeesBox(pid, "Skyforge", "Ce programme n'a pas terminé l'installation", {"OK"})) person.Types("Return");
      }
    }
  }
  const std::optional<int> status = WaitForEnd(pid);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 1) Fail("the installer did not end as stopped");
}

void CheckRuntime(Person& person, const fs::path& dir) {
  // The demo game without its character sheets: the runtime's start fails with a message.
  const fs::path game = dir / "game";
  fs::copy(KESTREL_DEMO_DIR, game, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::remove(game / "Kestrel");
  fs::create_symlink(fs::path(KESTREL_RUNTIME), game / "Kestrel");
  for (const auto& entry : fs::directory_iterator(game / "CharSet")) fs::remove(entry.path());
  const std::string error = "Cannot open file \"Vehicles\". No such file or directory";

  for (const bool terminate : {false, true}) {
    const pid_t pid = Start(game / "Kestrel", {}, ChildEnvironment(dir));
    if (pid < 0) return Fail("cannot start the runtime");
    if (person.SeesBox(pid, "Kestrel Demo", error, {"OK"})) {
      if (terminate) {
        ::kill(pid, SIGTERM);
      } else {
        person.Types("Return");
      }
    }
    const std::optional<int> status = WaitForEnd(pid);
    // Either way the program ends as after any error: exit status 1, from its own path.
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 1) {
      Fail(std::string("the runtime did not end through its loop after ") + (terminate ? "SIGTERM" : "Return"));
    }
  }
}

}  // namespace

int main() {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
    std::cout << "skipped: xdotool is not installed (scripts/setup installs it)\n";
    return 77;
  }
  std::string pattern = (fs::temp_directory_path() / "kestrel-message-box-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path dir = pattern;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::cerr << "no X display\n";
    return 1;
  }
  // Windows come and go while the tree is read: a window gone before its turn is passed over.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  {
    Person person(display, dir);
    CheckUninstaller(person, dir);
    CheckInstaller(person, dir);
    CheckRuntime(person, dir);
  }
  XCloseDisplay(display);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (!failed) std::cout << "the boxes were read and answered\n";
  return failed ? 1 : 0;
}
