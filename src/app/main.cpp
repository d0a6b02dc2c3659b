#include "desktop/run.hpp"

int main() {
    return orvane::lib::run();
}
