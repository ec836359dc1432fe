// Program entry.
#include "shell/entry/Entry.h"

int main(int argc, char** argv) {
    return RunEntry(argc, argv);
}
