#pragma once

#include "framework/app_context.hpp"
#include "framework/json.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace orvane::framework::detail {

using Respond = std::function<void(bool ok, Json value)>;

// "plugin:updater|check" and "|download_and_install". The network work runs on a worker thread; answers
// and progress come back on the event-loop thread.
class UpdaterCommands {
public:
    explicit UpdaterCommands(const AppContext& context);
    ~UpdaterCommands();

    void check(Respond respond);
    void download_and_install(std::uint64_t rid, std::function<void(Json)> progress, Respond respond);
    // Drops an update handle; false for an unknown id.
    bool close(std::uint64_t rid);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace orvane::framework::detail
