// The window's title as an X11 desktop reads it, on a virtual X server of the test's own:
// legacy window managers and taskbars read WM_NAME, newer ones _NET_WM_NAME.
#include <gtest/gtest.h>

#include <SDL.h>

#include "render/Window.h"

// After the project's headers: Xlib defines macros such as None and Status.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// SDL's X11 video keeps a D-Bus connection (input methods, screen saver) that D-Bus never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// Xvfb on a display it picks itself, for the life of the object.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeFds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(pipeFds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (child < 0) {
      ::close(pipeFds[0]);
      return;
    }
    pid_ = child;
    std::string number;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeFds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", or empty when Xvfb could not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The texts of one window property of the first top-level window that has it, decoded to UTF-8
// as a desktop in a UTF-8 locale does, with the property's type.
struct TitleProperty {
  std::string type;
  std::string text;
};

TitleProperty ReadTitle(Display* display, const char* property) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  TitleProperty found;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return found;
  const Atom atom = XInternAtom(display, property, False);
  for (unsigned i = 0; i < count && found.type.empty(); ++i) {
    XTextProperty value{};
    if (XGetTextProperty(display, children[i], &value, atom) == 0 || value.value == nullptr) continue;
    char* typeName = XGetAtomName(display, value.encoding);
    found.type = typeName != nullptr ? typeName : "?";
    XFree(typeName);
    char** list = nullptr;
    int texts = 0;
    if (Xutf8TextPropertyToTextList(display, &value, &list, &texts) == Success && texts > 0) found.text = list[0];
    if (list != nullptr) XFreeStringList(list);
    XFree(value.value);
  }
  if (children != nullptr) XFree(children);
  return found;
}

TEST(WindowTitleTest, BothTitlePropertiesCarryTheCyrillicTitle) {
  VirtualDisplay xvfb;
  if (xvfb.name().empty()) GTEST_SKIP() << "no Xvfb to show a window on";
  setenv("DISPLAY", xvfb.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // Held to the end of the process, so that SDL never unloads the X11 libraries it opened and
  // what they keep is told by their names (see the suppressions above).
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  render::WindowOptions options;
  options.width = 200;
  options.height = 100;
  options.software = true;
  std::string error;
  std::shared_ptr<render::Window> window = render::Window::Open(options, error);
  ASSERT_TRUE(window) << error;

  Display* display = XOpenDisplay(xvfb.name().c_str());
  ASSERT_NE(display, nullptr);
  const TitleProperty legacy = ReadTitle(display, "WM_NAME");
  const TitleProperty current = ReadTitle(display, "_NET_WM_NAME");
  XCloseDisplay(display);
  EXPECT_EQ(current.text, "Сека");
  EXPECT_EQ(legacy.text, "Сека") << "WM_NAME of type " << legacy.type;
  EXPECT_NE(legacy.type, "STRING") << "STRING is Latin-1, which has no Cyrillic";
}

}  // namespace
