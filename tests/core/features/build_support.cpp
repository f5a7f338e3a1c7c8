// The build tests' helpers (temporary folders, rectangles, the Python
// runner), compiled into this program too rather than copied.
#include "core/fontbuild/support.cpp"
