#pragma once

namespace Fonts {

// Sets up the fonts of a new application, before anything is drawn:
// - maps the Windows Chinese font names stored in settings and book records
//   ("宋体", "新宋体", "黑体", "微软雅黑") onto the installed CJK families,
//   so that Chinese text always shows Simplified Chinese glyphs;
// - blends glyphs without gamma correction (see Fonts.cpp).
void install();

} // namespace Fonts
