#pragma once

// Characters that show nothing of their own, by Unicode's character data:
// controls, format characters (bidirectional marks and overrides among
// them), unassigned code points, spaces and separators, combining marks
// and whatever extends the character before it, default-ignorable code
// points (variation selectors, Hangul fillers, tags among them), and the
// blank Braille pattern. Two texts that differ only in such characters
// look alike, and some of them reshape the text around them.

namespace yoriba {

bool IsInvisibleCharacter(char32_t c);

}  // namespace yoriba
