/* A sound-expansion plug-in for the tests: "expands" a file by copying it. */
#include <stdio.h>

int expand(const char* source, const char* destination) {
  FILE* in = fopen(source, "rb");
  if (!in) return 1;
  FILE* out = fopen(destination, "wb");
  if (!out) {
    fclose(in);
    return 1;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, out);
  fclose(in);
  fclose(out);
  return 0;
}
