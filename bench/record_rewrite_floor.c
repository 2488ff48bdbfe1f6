/* record_rewrite_floor PATTERN COUNT: the floor of a walk that rewrites
 * every header record. For n = 1 .. COUNT it opens the file PATTERN names
 * with n (a printf pattern such as "HDR/FDB%d.HDR") and makes one pread and
 * one pwrite of 194 bytes per record, blanking its uploader, and nothing
 * else: the end is where a read comes back short. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { kRecordSize = 194, kUploaderLength = 21 };

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: record_rewrite_floor PATTERN COUNT\n");
    return 2;
  }
  const long count = strtol(argv[2], NULL, 10);
  long long records = 0;
  for (long n = 1; n <= count; ++n) {
    char path[4096];
    snprintf(path, sizeof path, argv[1], (int)n);
    const int fd = open(path, O_RDWR);
    if (fd < 0) continue;
    unsigned char record[kRecordSize];
    for (off_t at = 0;; at += kRecordSize) {
      if (pread(fd, record, sizeof record, at) != (ssize_t)sizeof record) break;
      record[kUploaderLength] = 0;
      if (pwrite(fd, record, sizeof record, at) != (ssize_t)sizeof record) {
        perror(path);
        return 1;
      }
      ++records;
    }
    close(fd);
  }
  printf("%lld records\n", records);
  return 0;
}
