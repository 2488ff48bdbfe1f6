// Expected contents of header files after an edit, built the way the
// editors must change them: only the Uploader's length byte and
// characters, in the one record named.
#pragma once

#include <cstddef>
#include <string_view>

#include "boardgen/boardgen.h"

namespace harness {

/// Stores uploader (cut at 35 characters) into the record of headerFile in
/// place; the field's bytes behind the new text stay.
void StoreUploader(boardgen::Bytes& headerFile, std::size_t record, std::string_view uploader);
/// A copy of headerFile whose record holds uploader (cut at 35 characters);
/// the field's bytes behind the new text stay.
boardgen::Bytes WithUploader(boardgen::Bytes headerFile, std::size_t record, std::string_view uploader);
/// A copy of headerFile whose record's Uploader is blank: its length byte
/// is 0 and nothing else changes.
boardgen::Bytes WithBlankUploader(boardgen::Bytes headerFile, std::size_t record);

}  // namespace harness
