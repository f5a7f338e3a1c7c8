#include "control/ui/stop_signals.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "control/app/comparison.h"
#include "core/fontbuild/build.h"

namespace tv {
namespace {

std::atomic<int> received{0};
std::atomic<bool> english{false};
int wake_fds[2] = {-1, -1};

// Only async-signal-safe calls here.
void on_stop_signal(int sig) {
  if (received.exchange(sig) != 0) ::_exit(128 + sig);
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_fds[1], &byte, 1);
}

// Ends the program's own child processes: a message box (the toolkit forks
// one per box, and it shares the window's display connection, so the window
// would stay on screen while it lives) and the file dialogs. They hold
// nothing to save; they inherited the stop handler, so a plain SIGTERM would
// be ignored once. With the box gone the main thread goes on to its closing.
void end_child_processes() {
  const pid_t self = ::getpid();
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(it->path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (command) state ppid ...: the command may hold spaces and brackets.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
    if (ppid == self) ::kill(static_cast<pid_t>(std::atol(name.c_str())), SIGKILL);
  }
}

void watchdog(double grace_seconds) {
  char byte = 0;
  for (;;) {
    const ssize_t n = ::read(wake_fds[0], &byte, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    return;  // the pipe is gone: nothing more to watch
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // A dialog opened just before the signal may appear a little later.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(grace_seconds);
  while (std::chrono::steady_clock::now() < until) {
    end_child_processes();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  end_child_processes();
  // The main thread is stuck: the review saved last is what stays.
  const int sig = received.load();
  std::fprintf(stderr, english.load() ? "forced stop after the signal %d\n" : "arrêt forcé après le signal %d\n",
               sig);
  std::fflush(nullptr);
  remove_build_folders_in_use();
  remove_copies_aside();
  ::_exit(128 + sig);
}

}  // namespace

void set_stop_signals_english(bool in_english) { english.store(in_english); }

void install_stop_signals(double grace_seconds) {
  if (wake_fds[0] >= 0) return;
  if (::pipe2(wake_fds, O_CLOEXEC) != 0) return;
  try {
    std::thread(watchdog, grace_seconds).detach();
  } catch (...) {
    return;  // SDL's own handlers stay
  }
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

int stop_signal_received() { return received.load(); }

}  // namespace tv
