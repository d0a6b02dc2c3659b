#include "lib/run.hpp"

int main() {
    return orvane::lib::run();
}
