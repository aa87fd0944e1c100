// Placeholder entry point until the shell lands.
#include <cstdio>

int main() {
  std::puts("tesmark 1.99");
  return 0;
}
