// No built-in font table: the build tool that makes the table is linked with
// this, so that it renders every glyph with FreeType.
#include "plot/glyph_cache.h"

namespace plot::glyph_cache {

const Font* built_in() { return nullptr; }

}  // namespace plot::glyph_cache
