// The build tests' helpers (temporary folders, rectangles, the Python
// runner), compiled into this program too rather than copied.
#include "core/build/support.cpp"
