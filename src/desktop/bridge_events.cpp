#include "desktop/bridge_events.hpp"

#include <memory>
#include <mutex>

namespace orvane::lib {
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
    // One application per process: the first handle serves for every later call.
    static std::once_flag once;
    static std::unique_ptr<AppEventSink> sink;
    std::call_once(once, [&] { sink = std::make_unique<AppEventSink>(app); });
    return *sink;
}

} // namespace orvane::lib
