// Prints how many threads a decrypt decodes a regular file on, here.
#include <cstdio>

#include "commands/OrderedWriter.h"

int main() {
    std::printf("%u\n", commands::DecodeThreadCount());
    return 0;
}
