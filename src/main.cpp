#include <cstdio>

int main()
{
    std::puts("harrowtally");
    return 0;
}
