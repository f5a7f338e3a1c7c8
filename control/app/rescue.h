#pragma once
// The rescue of an export interrupted while its save dialog was open: at
// start, the markers left by programs that are gone are removed and the
// newest export they name is offered once the window is up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

struct App;

// The process id of a marker's file name: the marker prefix, then decimal
// digits with at most one leading "+", fitting 32 bits unsigned. None for
// any other name.
std::optional<std::uint32_t> marker_pid(std::string_view file_name);

// Removes the orphaned markers of the exports folder (their program is
// gone, is this one, or they are an hour old) and gives the newest export
// they name. Only a regular file inside the exports folder counts.
std::optional<std::string> find_rescued_export();

// The dialog that offers the kept export: save it elsewhere, show its
// folder, or leave it for later.
void offer_rescued_export(App& app, const std::string& path);

}  // namespace tv
