#pragma once
// The session's UTF-8 checks and conversions (file names, font strings,
// sample texts) are the library's own.

#include "core/base/utf8.h"
