// Placeholder entry until the service lands.
#include <cstdio>

int main() {
  std::puts("quillet-server: not built yet");
  return 1;
}
