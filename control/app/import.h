#pragma once
// Bringing an exported review back into the current pass.

#include <string>
#include <string_view>

namespace tv {

struct App;

// Replaces the current pass's statuses, notes and marks with those of the
// exported review at `path`, for the rows of the current list. A review of
// the other mode, or one that names no row of the pass, is refused with a
// notice; an unreadable one is reported. When the import would remove
// entries the file does not hold, the user is asked first, unless `ask` is
// false (the command line) or in a screenshot run. Gives whether the pass
// now holds the file's statuses.
bool import_review_file(App& app, const std::string& path, bool ask = true);
// The Import dialog; nothing without a document.
void import_review_dialog(App& app);

// Whether the text is an exported joins review: a JSON object whose
// "liaisons" member is the boolean true. Anything else is a glyph review.
bool exported_review_is_joins(std::string_view text);

// The exported review's font family: its "police" member when it is a
// string; empty otherwise (an older export, or not an object).
std::string exported_review_family(std::string_view text);

}  // namespace tv
