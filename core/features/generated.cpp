#include "core/features/generated.h"

namespace tv {

// The generated blocks are not rebuilt yet: the feature text is compiled as
// the user wrote it.
void update_generated_features(Font& font) { (void)font; }

}  // namespace tv
