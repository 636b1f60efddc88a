#include <cstdio>

int main()
{
    std::fprintf(stderr, "tarvel: the command line is not built yet; no conversion was done\n");
    return 1;
}
