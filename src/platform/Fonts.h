#pragma once

namespace Fonts {

// Maps the Windows Chinese font names stored in settings and book records
// ("宋体", "新宋体", "黑体", "微软雅黑") onto the installed CJK families, so
// that Chinese text always shows Simplified Chinese glyphs.
void installSubstitutions();

} // namespace Fonts
