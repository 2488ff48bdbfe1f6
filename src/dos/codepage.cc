/*
 * Translates between the bytes of a DOS code page and UTF-8, and settles which page and which
 * terminal character set a run uses. A CodePage keeps two views of the same characters: the
 * upper-half table turns bytes into glyphs, and a sorted list of pairs turns characters back into
 * bytes. ChooseCodePage yields the built-in page or one supplied by the system function, and
 * CodePageFromConverter can build such a page from single-byte conversions. Converter and
 * environment are passed in as functions, so nothing here calls the platform itself.
 */
#include "dos/codepage.h"

#include <algorithm>
#include <cstdint>

namespace host {
namespace {

/// The glyph of every code page 437 byte. 0x20..0x7E are ASCII; the lower
/// half is every DOS code page's.
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00
    U'\0', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    // 0x10
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    // 0x20
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    // 0x30
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    // 0x40
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    // 0x50
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    // 0x60
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 0x70
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    // 0x80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

/// Decodes one character at text[at], advancing at; nothing when the bytes
/// there are not well-formed UTF-8 (overlong forms and surrogates included).
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
  // The caller must pass at below text.size(). On failure at stays where it was, so only a decoded
  // character moves it on.
  const auto lead = static_cast<std::uint8_t>(text[at]);
  std::size_t length;
  char32_t c;
  char32_t smallest;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    // smallest is the lowest character that needs this length; the check after the loop uses it to
    // refuse overlong forms, such as C0 80, which decodes to 0.
    length = 2, c = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, smallest = 0x10000;
  } else {
    // A continuation byte without a lead (0x80 to 0xBF) ends up here, as does 0xF8 and above.
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 98 BA starts as 2, grows to 0x98 and ends as
    // 0x263A.
    c = (c << 6) | (next & 0x3F);
  }
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at += length;
  return c;
}

std::array<char32_t, 128> UpperHalfOf437() {
  std::array<char32_t, 128> upper{};
  std::copy(kGlyphs.begin() + 0x80, kGlyphs.end(), upper.begin());
  return upper;
}

}  // namespace

// The reverse of DecodeUtf8, but without its checks: c is encoded as given, even a surrogate.
// U+263A takes the three-byte branch and becomes E2 98 BA.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

CodePage::CodePage() : CodePage(437, UpperHalfOf437()) {}

CodePage::CodePage(unsigned number, const std::array<char32_t, 128>& upper) : number_(number), upper_(upper) {
  // The control characters have glyphs of their own, but as characters
  // they stand for themselves: ASCII first, and the first byte of a
  // character wins.
  for (char32_t c = 0; c < 0x80; ++c) bytes_.emplace_back(c, static_cast<char>(c));
  // Starts at 1 because character 0 is already in from the loop above. The printable ASCII entries
  // repeat that loop and are dropped below; what this adds is the glyphs of 0x01 to 0x1F and 0x7F.
  for (std::size_t b = 1; b < 0x80; ++b) bytes_.emplace_back(kGlyphs[b], static_cast<char>(b));
  for (std::size_t b = 0x80; b <= 0xFF; ++b) {
    // An undefined byte gets no entry, so no character translates to it.
    if (upper_[b - 0x80] != 0) bytes_.emplace_back(upper_[b - 0x80], static_cast<char>(b));
  }
  // The sort must be stable: equal characters keep the order in which they were added, and unique
  // keeps the first. If a page also has U+00B6 in its upper half, byte 0x14 still wins.
  std::ranges::stable_sort(bytes_, {}, &std::pair<char32_t, char>::first);
  const auto repeated = std::ranges::unique(bytes_, {}, &std::pair<char32_t, char>::first);
  bytes_.erase(repeated.begin(), repeated.end());
}

char32_t CodePage::Glyph(char byte) const {
  // char may be signed, and a byte such as 0xE1 would then be a negative index.
  const auto b = static_cast<std::uint8_t>(byte);
  if (b == 0) return U' ';
  if (b < 0x80) return kGlyphs[b];
  return upper_[b - 0x80] != 0 ? upper_[b - 0x80] : U'?';
}

std::optional<char> CodePage::Byte(char32_t c) const {
  // The binary search relies on the constructor leaving bytes_ sorted, with each character there
  // once.
  const auto found = std::ranges::lower_bound(bytes_, c, {}, &std::pair<char32_t, char>::first);
  if (found == bytes_.end() || found->first != c) return std::nullopt;
  return found->second;
}

std::string CodePage::ToUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  // Control bytes come out as glyphs too: 0x0A becomes U+25D9, not a line break.
  for (const char b : bytes) AppendUtf8(Glyph(b), out);
  return out;
}

std::optional<std::string> CodePage::FromUtf8(std::string_view text) const {
  std::string out;
  bool fits = true;
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> c = DecodeUtf8(text, at);
    if (!c) return std::string(text);
    const std::optional<char> byte = Byte(*c);
    // A character without a byte is only noted, and decoding goes on to the end: malformed UTF-8
    // further on still means that the whole text is returned unchanged.
    fits = fits && byte.has_value();
    out += byte.value_or('?');
  }
  if (!fits) return std::nullopt;
  return out;
}

std::optional<CodePage> CodePageFromConverter(unsigned number, const ByteConverter& convert) {
  using Outcome = ByteConversion::Outcome;
  // Control bytes and 0x7F are not asked about, since the class has its own glyphs for them.
  for (unsigned b = 0x20; b < 0x7F; ++b) {
    const ByteConversion ascii = convert(static_cast<unsigned char>(b));
    if (ascii.outcome != Outcome::kCharacters || ascii.characters != std::u32string(1, b)) return std::nullopt;
  }
  std::array<char32_t, 128> upper{};
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    const ByteConversion conversion = convert(static_cast<unsigned char>(b));
    switch (conversion.outcome) {
      case Outcome::kCharacters:
        // Character 0 is refused because a 0 in upper marks an undefined byte.
        if (conversion.characters.size() != 1 || conversion.characters[0] == 0) return std::nullopt;
        upper[b - 0x80] = conversion.characters[0];
        break;
      case Outcome::kUndefined:
        break;
      case Outcome::kIncomplete:
        return std::nullopt;
    }
  }
  return CodePage(number, upper);
}

CodePageChoice ChooseCodePage(const std::optional<std::string>& value, const SystemCodePage& system) {
  CodePageChoice choice{value.value_or(""), std::nullopt};
  if (choice.value.empty()) {
    choice.page.emplace();
    return choice;
  }
  // Five digits at most keep stoul within range, 99999 being the largest. Leading zeros pass, so
  // "0437" is 437 as well. A refused value returns with page empty.
  if (choice.value.size() > 5 || !std::ranges::all_of(choice.value, [](char c) { return c >= '0' && c <= '9'; })) {
    return choice;
  }
  const auto number = static_cast<unsigned>(std::stoul(choice.value));
  if (number == 437) {
    choice.page.emplace();
  } else {
    choice.page = system(number);
  }
  return choice;
}

const CodePage& BuiltInCodePage() {
  static const CodePage kBuiltIn;
  return kBuiltIn;
}

// The reference may point into choice, which then has to outlive it; the built-in page lasts until
// the program ends.
const CodePage& PageOf(const CodePageChoice& choice) { return choice.page ? *choice.page : BuiltInCodePage(); }

CodePageParameters ParametersFromUtf8(const std::vector<std::string>& typed, const CodePage& page) {
  CodePageParameters parameters;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (std::optional<std::string> bytes = page.FromUtf8(typed[i])) {
      parameters.bytes.push_back(std::move(*bytes));
      continue;
    }
    // Only the first unfit parameter is recorded, but the loop goes on, so bytes keeps one entry
    // for each typed parameter.
    if (!parameters.unfit) parameters.unfit = UnfitParameter{i + 1, typed[i]};
    std::string marked;
    for (std::size_t at = 0; at < typed[i].size();) {
      // Dereferencing without a test holds because FromUtf8 returns nothing only after it has
      // decoded the whole text, so each character here is well-formed.
      const char32_t c = *DecodeUtf8(typed[i], at);
      marked += page.Byte(c).value_or('?');
    }
    parameters.bytes.push_back(std::move(marked));
  }
  return parameters;
}

Charset CharsetFromLocale(const EnvironmentLookup& environment) {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    // A variable that is set but empty counts as unset, and the next name is tried.
    if (auto value = environment(name); value && !value->empty()) {
      locale = *value;
      break;
    }
  }
  const std::size_t dot = locale.find('.');
  if (dot == std::string::npos) return Charset::kBytes;
  // "de_DE.UTF-8@euro" has its dot at 5 and "@" at 11, which leaves 5 characters, "UTF-8". Without
  // "@" the length is huge and substr stops at the end of the string.
  std::string codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
  for (char& c : codeset) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return codeset == "utf-8" || codeset == "utf8" ? Charset::kUtf8 : Charset::kBytes;
}

}  // namespace host
