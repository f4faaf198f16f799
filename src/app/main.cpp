#include <cstdio>

int main(int, char**) {
    std::puts("trelvo: the headless simulation is not built yet; run the tests with scripts/test.sh");
    return 0;
}
