#include "desktop/bridge_events.hpp"

namespace orvane::desktop {
namespace {

class AppEventSink final : public bridge::EventSink {
public:
    explicit AppEventSink(const framework::AppHandle& app) : app_(app) {}

    void emit(std::string_view event, const nlohmann::ordered_json& payload) override {
        app_.emit(std::string(event), framework::Json(payload));
    }

private:
    framework::AppHandle app_;
};

} // namespace

bridge::EventSink& bridge_event_sink(const framework::AppHandle& app) {
    // One application per process: the first handle serves for every later call. Never destroyed: a daemon
    // thread is not stopped at exit and may still emit while static objects are torn down; the handle itself
    // drops emits once the runtime is gone.
    static auto* const sink = new AppEventSink(app);
    return *sink;
}

} // namespace orvane::desktop
