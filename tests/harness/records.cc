/*
 * Edits the uploader field of one record in a header file's bytes, in place or in a copy. Each
 * edit goes through one function that locates the field and throws when the record does not fit.
 */
#include "harness/records.h"

#include <stdexcept>

namespace harness {
namespace {

boardgen::TextField UploaderOf(const boardgen::Bytes& headerFile, std::size_t record) {
  const std::size_t size = boardgen::RecordSize(boardgen::FileKind::kHeader);
  // Records count from 0: record 2 needs three whole records in the file.
  if ((record + 1) * size > headerFile.size()) throw std::out_of_range("no such header record");
  return {record * size + boardgen::header::kUploader.offset, boardgen::header::kUploader.maxLength};
}

}  // namespace

void StoreUploader(boardgen::Bytes& headerFile, std::size_t record, std::string_view uploader) {
  boardgen::StoreText(headerFile, UploaderOf(headerFile, record), uploader);
}

boardgen::Bytes WithUploader(boardgen::Bytes headerFile, std::size_t record, std::string_view uploader) {
  StoreUploader(headerFile, record, uploader);
  return headerFile;
}

boardgen::Bytes WithBlankUploader(boardgen::Bytes headerFile, std::size_t record) {
  return WithUploader(std::move(headerFile), record, {});
}

}  // namespace harness
