// Entry function of the interactive program.
#include <cstdio>

int main() {
    std::fputs("pixva: the interactive program is not built yet\n", stderr);
    return 1;
}
