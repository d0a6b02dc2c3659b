#include "desktop/run.hpp"
#include "framework/services/platform_choice.hpp"

int main() {
    orvane::framework::services::choose_platform();
    return orvane::desktop::run();
}
