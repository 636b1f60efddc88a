#include <cstdio>

int main()
{
    std::fprintf(stderr, "halvex: the import server is not built yet\n");
    return 1;
}
