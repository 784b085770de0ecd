#include "support/x_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Last: Xlib defines macros (None, True, False) that clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace morvo::test {

namespace {

constexpr const char* kServer = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";

// _NET_WM_STATE's actions, as a client asks for them.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
constexpr long kStateToggle = 2;

// The 8-bit component of `pixel` under `mask`.
uint8_t component(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long bits = mask >> shift;
  const unsigned long value = (pixel & mask) >> shift;
  return static_cast<uint8_t>(value * 255 / bits);
}

}  // namespace

XServer::XServer(int width, int height) {
  if (access(kServer, X_OK) != 0) {
    why_not_ = std::string(kServer) + " is not installed";
    return;
  }
  int ready[2];
  if (pipe(ready) != 0) {
    why_not_ = "no pipe";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::vector<std::string> args = {
        kServer,     "-displayfd", std::to_string(ready[1]),
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(kServer, argv.data());
    _exit(127);
  }
  close(ready[1]);
  std::string number;
  char c = 0;
  while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (number.empty()) {
    why_not_ = std::string(kServer) + " did not start";
    return;
  }
  display_ = ":" + number;
}

XServer::~XServer() {
  stop();
}

void XServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

struct XClient::Impl {
  Display* display = nullptr;
  Atom state = 0;
  Atom fullscreen = 0;
  Atom protocols = 0;
  Atom delete_window = 0;
  int served = 0;
  bool is_fullscreen = false;
  // Where the window stood before it covered the screen.
  int x = 0;
  int y = 0;
  unsigned int width = 0;
  unsigned int height = 0;

  void setFullscreen(::Window window, bool on) {
    if (on == is_fullscreen) return;
    if (on) {
      ::Window root = 0;
      ::Window child = 0;
      unsigned int border = 0;
      unsigned int depth = 0;
      XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
      XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
      const Screen* screen = DefaultScreenOfDisplay(display);
      XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned int>(screen->width),
                        static_cast<unsigned int>(screen->height));
      XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&fullscreen), 1);
    } else {
      XMoveResizeWindow(display, window, x, y, width, height);
      XDeleteProperty(display, window, state);
    }
    is_fullscreen = on;
  }
};

XClient::XClient(const XServer& server)
    : impl_(std::make_unique<Impl>()), display_name_(server.display()) {
  impl_->display = XOpenDisplay(display_name_.c_str());
  if (!impl_->display) return;
  impl_->state = XInternAtom(impl_->display, "_NET_WM_STATE", 0);
  impl_->fullscreen = XInternAtom(impl_->display, "_NET_WM_STATE_FULLSCREEN", 0);
  impl_->protocols = XInternAtom(impl_->display, "WM_PROTOCOLS", 0);
  impl_->delete_window = XInternAtom(impl_->display, "WM_DELETE_WINDOW", 0);
  // A client asks the window manager for full screen with a message to the
  // root window, which reaches whoever listens to its substructure.
  XSelectInput(impl_->display, DefaultRootWindow(impl_->display), SubstructureNotifyMask);
  XSync(impl_->display, 0);
}

XClient::~XClient() {
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool XClient::connected() const {
  return impl_->display != nullptr;
}

std::string XClient::withoutXdotool() {
  return access(kXdotool, X_OK) == 0 ? "" : std::string(kXdotool) + " is not installed";
}

XClient::WindowId XClient::windowNamed(const std::string& name) {
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  WindowId found = 0;
  if (!XQueryTree(impl_->display, DefaultRootWindow(impl_->display), &root, &parent, &children,
                  &count)) {
    return 0;
  }
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* window_name = nullptr;
    if (XFetchName(impl_->display, children[i], &window_name) && window_name) {
      if (name == window_name) found = children[i];
      XFree(window_name);
    }
  }
  if (children) XFree(children);
  return found;
}

Image XClient::image(WindowId window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(impl_->display, window, &attributes) ||
      attributes.map_state != IsViewable) {
    return {};
  }
  XImage* got = XGetImage(impl_->display, window, 0, 0, static_cast<unsigned int>(attributes.width),
                          static_cast<unsigned int>(attributes.height), AllPlanes, ZPixmap);
  if (!got) return {};
  Image out;
  out.width = attributes.width;
  out.height = attributes.height;
  out.rgb.reserve(static_cast<std::size_t>(out.width * out.height) * 3);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const unsigned long pixel = XGetPixel(got, x, y);
      out.rgb.push_back(component(pixel, got->red_mask));
      out.rgb.push_back(component(pixel, got->green_mask));
      out.rgb.push_back(component(pixel, got->blue_mask));
    }
  }
  XDestroyImage(got);
  return out;
}

bool XClient::xdotool(const std::string& arguments) const {
  const std::string command =
      "DISPLAY=" + display_name_ + " " + kXdotool + " " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

void XClient::askToClose(WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = impl_->protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(impl_->delete_window);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(impl_->display, window, 0, NoEventMask, &event);
  XSync(impl_->display, 0);
}

int XClient::serveFullscreenRequests(WindowId window) {
  while (XPending(impl_->display) > 0) {
    XEvent event{};
    XNextEvent(impl_->display, &event);
    if (event.type != ClientMessage || event.xclient.window != window ||
        event.xclient.message_type != impl_->state) {
      continue;
    }
    const long action = event.xclient.data.l[0];
    const auto named = [&](int at) {
      return static_cast<Atom>(event.xclient.data.l[at]) == impl_->fullscreen;
    };
    if (!named(1) && !named(2)) continue;
    const bool on = action == kStateAdd || (action == kStateToggle && !impl_->is_fullscreen);
    if (action != kStateRemove && action != kStateAdd && action != kStateToggle) continue;
    impl_->setFullscreen(window, on);
    ++impl_->served;
  }
  XSync(impl_->display, 0);
  return impl_->served;
}

}  // namespace morvo::test
