/*
 * Checks with real pipes and sockets which descriptors get marked and which are listed.
 */
#include "support/descriptors/close_on_exec.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zenvaro::descriptors {
namespace {

// Reads the flag back from the kernel.
bool closes_on_exec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(CloseOnExec, MarksWhatTheCallOpenedAndNothingElse) {
  int older[2];
  ASSERT_EQ(::pipe(older), 0);
  int pair[2] = {-1, -1};
  // The socket type carries no SOCK_CLOEXEC, so the flags seen below can come only from the
  // wrapper, which marks the pair after the lambda has produced its result.
  const int result = closing_on_exec([&] { return ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair); });
  ASSERT_EQ(result, 0);
  EXPECT_TRUE(closes_on_exec(pair[0]));
  EXPECT_TRUE(closes_on_exec(pair[1]));
  // A descriptor open before the call is left as its owner made it.
  EXPECT_FALSE(closes_on_exec(older[0]));
  EXPECT_FALSE(closes_on_exec(older[1]));
  for (const int fd : {older[0], older[1], pair[0], pair[1]}) ::close(fd);
}

TEST(CloseOnExec, ListsTheOpenDescriptors) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::set<int> open = open_descriptors();
  EXPECT_TRUE(open.contains(ends[0]) && open.contains(ends[1]));
  ::close(ends[1]);
  // Each call reads the directory afresh, so the closed end is gone at once.
  EXPECT_FALSE(open_descriptors().contains(ends[1]));
  ::close(ends[0]);
}

}  // namespace
}  // namespace zenvaro::descriptors
