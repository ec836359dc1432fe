// Program entry. Until the editor is assembled this says so plainly.
#include <cstdio>

int main(int, char**) {
    std::fprintf(stderr, "k %s: the editor is not assembled yet.\n", K_VERSION);
    return 1;
}
