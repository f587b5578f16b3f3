// Test entry point of the logic tests: a plain QCoreApplication (event loop, timers, queued
// calls, processes) and no window system, then GoogleTest. These binaries build against the logic
// library alone, so a logic file that reached for a widget would not build.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
