/*
 * Runs destinationProblem over a table of destinations and drive letters, then checks one refusal
 * text word for word.
 */
#include "install/destination_check.h"

#include <gtest/gtest.h>

namespace install {
namespace {

struct DestinationCase {
  const char* destination;
  char source;
  char current;
  bool refused;
};

TEST(DestinationCheck, RefusesExactlyTheDestinationsOnTheSourceDrive) {
  // "B:\VELA" passes although source and current drive are both A, since a drive in the path
  // outranks the current one. The empty destination goes from refused to accepted as the current
  // drive changes from A to C.
  const DestinationCase cases[] = {
      {"C:\\VELA", 'A', 'C', false},  {"A:\\VELA", 'A', 'C', true},  {"a:\\vela", 'A', 'C', true},
      {"A:\\", 'a', 'C', true},       {"A:VELA", 'A', 'C', true},    {"B:\\VELA", 'A', 'A', false},
      {"VELA", 'A', 'C', false},      {"VELA", 'A', 'A', true},      {"\\VELA", 'A', 'a', true},
      {"..\\VELA", 'B', 'b', true},   {"", 'A', 'A', true},          {"", 'A', 'C', false},
  };
  for (const auto& c : cases) {
    auto problem = destinationProblem(c.destination, c.source, c.current);
    EXPECT_EQ(problem.has_value(), c.refused) << c.destination << " from " << c.source << ", current " << c.current;
  }
}

TEST(DestinationCheck, SaysWhyItRefuses) {
  // The path is quoted as typed, while the drive letter comes out in upper case.
  auto problem = destinationProblem("a:\\vela", 'a', 'C');
  ASSERT_TRUE(problem);
  EXPECT_EQ(*problem,
            "The destination \"a:\\vela\" is on the source drive A:, which holds the disks of the set. "
            "Choose a directory on another drive.");
}

}  // namespace
}  // namespace install
