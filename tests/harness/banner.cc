/*
 * Composes the banner text that the tests expect of either editor.
 */
#include "harness/banner.h"

namespace harness {

std::string BannerLines(Editor editor, BannerBytes bytes) {
  const std::string sharpS = bytes == BannerBytes::kUtf8 ? "\u00DF" : "\xE1";
  const std::string purpose = "  utility to update RA 2.xx file database to change who uploaded a file\n";
  if (editor == Editor::kTagWipe) return " TAG_WIPE v0.95" + sharpS + "\n" + purpose + "  to a blank.\n";
  return " OWNERTAG v0.95" + sharpS + "\n" + purpose + "  from a blank to a name of choice.\n";
}

std::string Banner(Editor editor, BannerBytes bytes) {
  // BannerLines already ends its third line, so each newline added here makes one empty line:
  // three for kTagWipe, one for kOwnertag.
  return BannerLines(editor, bytes) + (editor == Editor::kTagWipe ? "\n\n\n" : "\n");
}

}  // namespace harness
