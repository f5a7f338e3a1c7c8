#pragma once
// Operations of the application that other parts supply: the comparison
// with the previous version and the rescue of interrupted exports.
// pending.cpp holds their interim forms, which do no work and claim none;
// each owner replaces its definitions there with the real ones.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "control/links/glyph_groups.h"

namespace tv {

struct App;
struct FontSession;

// Comparison with the previous version.
// Copies the source paths into the snapshot folder of pass `pass_number`;
// the copies' paths, or an empty list when anything failed.
std::vector<std::string> snapshot_source(const std::vector<std::filesystem::path>& source_paths,
                                         const std::string& document_key,
                                         std::size_t pass_number);
// Brings compare_source, compare_error and changed_rows in line with the
// current pass's `before`.
void load_comparison(App& app);
// Recomputes changed_rows when changed_rows_stale is set.
void compute_changed_rows(App& app);

// Export rescue.
// The newest export left by an interrupted export, its markers removed.
std::optional<std::string> find_rescued_export();
// The dialog that offers the kept export.
void offer_rescued_export(App& app, const std::string& path);

}  // namespace tv
