#include "fakes.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace tv::testing_app {

TempDataDir::TempDataDir() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("tv-app-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  ::setenv("TARVENEL_CONTROL_DATA", path_.c_str(), 1);
  // The rescue scan reads the exports folder of the data folder; tests that
  // want it unset this.
  ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
}

TempDataDir::~TempDataDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  ::unsetenv("TARVENEL_CONTROL_DATA");
  ::unsetenv("TARVENEL_CONTROL_NO_RESCUE");
}

}  // namespace tv::testing_app
