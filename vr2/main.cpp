// Voidreach 2: the program entry.
#include <cstdio>

#include "core/debug.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  dbSetWarningID();
  std::printf("Voidreach 2 - real-time strategy in three-dimensional space\n");
  return 0;
}
