// Stands in for the program behind the launcher: runs the program's own single-instance check first, as its start
// does before anything else, and exits 0 when that check handed the start over. Otherwise it is the primary copy
// and, like the recorder, copies its command line into the folder named by ORVANE_RECORD_TO and exits 7.
#include "framework/services/single_instance.hpp"

#include <QDir>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    const char* folder = std::getenv("ORVANE_RECORD_TO");
    if (folder == nullptr) {
        return 2;
    }
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    using orvane::framework::services::SingleInstance;
    SingleInstance instance(QStringLiteral("app.veldaro.orvane.desktop"));
    if (!instance.hand_over_early(args, QDir::currentPath(), SingleInstance::launcher_activation_token())) {
        return 0;
    }
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::ofstream out(std::filesystem::path(folder) / "cmdline", std::ios::binary);
    out << in.rdbuf();
    return 7;
}
