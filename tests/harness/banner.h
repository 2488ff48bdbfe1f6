// The banner that each editor writes first.
#pragma once

#include <string>

namespace harness {

enum class Editor { kOwnertag, kTagWipe };

/// How the banner's "ß" reaches the console: the code page 437 byte, or
/// UTF-8 under a UTF-8 locale.
enum class BannerBytes { kCodePage437, kUtf8 };

/// The banner's three lines, each ending in "\n", without the empty lines
/// that follow them.
std::string BannerLines(Editor editor, BannerBytes bytes = BannerBytes::kCodePage437);
/// The banner as a run writes it, with the empty lines behind it.
std::string Banner(Editor editor, BannerBytes bytes = BannerBytes::kCodePage437);

}  // namespace harness
