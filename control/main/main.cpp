#include "control/main/entry.h"

int main(int argc, char** argv) { return tv::program_entry(argc, argv); }
