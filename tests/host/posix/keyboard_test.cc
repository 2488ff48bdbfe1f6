/*
 * Tests key reading from a pipe, where each byte is a key, and from a terminal, where an escape
 * sequence counts as one key. Redirect puts the source on standard input, and a second thread
 * types or sends the signal while the test thread waits. The terminal tests compare the settings
 * before and after.
 */
#include "host/posix/posix_host_fixture.h"

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace host::posix_test {
namespace {

std::vector<int> ReadKeys(Host& host, int count) {
  std::vector<int> keys;
  for (int i = 0; i < count; ++i) {
    std::uint8_t key = 99;
    EXPECT_EQ(host.console.ReadKey(key), dos_error::kNone);
    keys.push_back(key);
  }
  return keys;
}

TEST_F(PosixHostTest, ReadKeyFromAPipeTakesOneByte) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string typed = "y\x1b[11~\x03";
  ASSERT_EQ(write(ends[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  // With the write end closed, the two reads after the seven typed bytes meet the end of the input
  // and give key 0.
  close(ends[1]);
  const Redirect input(STDIN_FILENO, ends[0]);
  close(ends[0]);
  EXPECT_EQ(ReadKeys(host(), 9), (std::vector<int>{'y', 27, '[', '1', '1', '~', 3, 0, 0}));
}

TEST_F(PosixHostTest, ReadKeyFromATerminal) {
  const Pty pty;
  termios before;
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  // Without echo at the start, the check for no echo at the end would prove nothing.
  ASSERT_TRUE(before.c_lflag & ECHO);
  const Redirect input(STDIN_FILENO, pty.slave);
  const StrayKeys watchdog(pty.master);
  // Typed once the first key read has set the terminal up, as a person would.
  std::thread typist([&] {
    std::this_thread::sleep_for(100ms);
    // Each escape sequence gives a single 27 and its other bytes are swallowed. That makes six
    // keys, with the final ESC left for the separate read.
    const std::string typed = "\x1b[11~" "x" "\x1bOP" "\x03" "\x1b[[A" "\r" "\x1b";
    EXPECT_EQ(write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  });
  const std::vector<int> keys = ReadKeys(host(), 6);
  typist.join();
  EXPECT_EQ(keys, (std::vector<int>{27, 'x', 27, 3, 27, 13}));
  EXPECT_EQ(ReadKeys(host(), 1), std::vector<int>{27});  // a lone ESC
  termios after;
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameSettings(before, after));
  EXPECT_EQ(pty.Drain(100ms), "");  // nothing echoed
}

TEST_F(PosixHostTest, CtrlCWhileWaitingForAKey) {
  const Pty pty;
  termios before;
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  const Redirect input(STDIN_FILENO, pty.slave);
  const StrayKeys watchdog(pty.master);
  const pthread_t reader = pthread_self();
  std::thread interrupter([reader] {
    std::this_thread::sleep_for(100ms);
    // Aimed at the waiting thread, since a signal to the whole process could be delivered to
    // another one.
    pthread_kill(reader, SIGINT);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadKeys(host(), 1), std::vector<int>{3});
  interrupter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(host().console.TakeBreak());  // handed over as the key
  termios after;
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameSettings(before, after));
}

}  // namespace
}  // namespace host::posix_test
