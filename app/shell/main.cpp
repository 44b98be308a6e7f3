#include <cstdio>

int main()
{
    std::puts("KX57: the application has no window yet.");
    return 0;
}
