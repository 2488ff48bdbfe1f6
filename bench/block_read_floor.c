/* block_read_floor PATTERN COUNT: the floor of a walk that reads every
 * header record. For n = 1 .. COUNT it stats the file PATTERN names with n
 * (a printf pattern such as "HDR/FDB%d.HDR"), opens it, reads it in 64 KiB
 * blocks and tests the uploader length byte of every 194-byte record in it.
 * Prints the number of records and of empty uploaders, so nothing is
 * optimised away. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kRecordSize = 194, kUploaderLength = 21, kBlock = 64 * 1024 };

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: block_read_floor PATTERN COUNT\n");
    return 2;
  }
  const long count = strtol(argv[2], NULL, 10);
  static unsigned char block[kBlock];
  long long records = 0;
  long long empty = 0;
  for (long n = 1; n <= count; ++n) {
    char path[4096];
    snprintf(path, sizeof path, argv[1], (int)n);
    struct stat st;
    if (stat(path, &st) != 0) continue;
    const int fd = open(path, O_RDWR);
    if (fd < 0) {
      perror(path);
      return 1;
    }
    /* where the next record's length byte stands, relative to the block */
    long long next = kUploaderLength;
    long long blockStart = 0;
    for (;;) {
      const ssize_t got = read(fd, block, sizeof block);
      if (got < 0) {
        perror(path);
        return 1;
      }
      if (got == 0) break;
      for (; next < blockStart + got; next += kRecordSize) {
        ++records;
        if (block[next - blockStart] == 0) ++empty;
      }
      blockStart += got;
    }
    close(fd);
  }
  printf("%lld records, %lld empty\n", records, empty);
  return 0;
}
