#pragma once

// The form in which two texts are compared for looking alike: every
// character reference decoded (whatever a reader's rule for showing them),
// compatibility forms folded (NFKC: full-width letters, ligatures, circled
// digits), and every invisible character and blank removed. Texts with the
// same comparable form can be told apart only by bytes nobody sees.

#include <string>
#include <string_view>

namespace yoriba {

// utf8 in, UTF-8 out; bytes that are not UTF-8 become U+FFFD.
std::string ComparableForm(std::string_view utf8);

}  // namespace yoriba
