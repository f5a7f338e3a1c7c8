#include <cstdio>
#include <cstdlib>

#include "control/main/entry.h"

int main(int argc, char** argv) {
  int code = tv::program_entry(argc, argv);
  // Background builds are detached and may still be compiling: end the
  // process without running static destructors underneath them. Everything
  // worth keeping was saved before program_entry returned.
  std::fflush(nullptr);
  std::_Exit(code);
}
