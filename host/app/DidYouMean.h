// Suggestions for a mistyped name: the closest of the names there are, for
// messages such as "no plug-in named 'Zepyra' was found; did you mean 'Zephyra'?".
#pragma once

#include <string>
#include <vector>

namespace plughost {

// The name closest to `wanted` (letter case ignored) when it is close enough
// to be a likely typing mistake; "" otherwise.
std::string ClosestName(const std::string& wanted, const std::vector<std::string>& names);

// "; did you mean 'NAME'?" for the closest name, or "".
std::string DidYouMean(const std::string& wanted, const std::vector<std::string>& names);

}  // namespace plughost
