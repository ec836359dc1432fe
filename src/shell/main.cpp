// Program entry.
#include "shell/Entry.h"

int main(int argc, char** argv) {
    return RunEntry(argc, argv);
}
