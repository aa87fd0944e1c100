/* A library for the LibraryPages tests: a megabyte of constants, a table of pointers the loader
   relocates, and a variable. */
#define PAGED_SIZE (1 << 20)

__attribute__((visibility("default"))) const unsigned char paged_constants[PAGED_SIZE] = {
    [0] = 1, [PAGED_SIZE / 2] = 2, [PAGED_SIZE - 1] = 3};
__attribute__((visibility("default"))) const char* const paged_names[] = {"first", "second"};
__attribute__((visibility("default"))) int paged_counter = 5;
