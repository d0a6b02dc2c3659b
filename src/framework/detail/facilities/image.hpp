#pragma once

#include "framework/detail/core/image_icon.hpp"
#include "framework/detail/core/page_call.hpp"
#include "framework/detail/core/resource_table.hpp"

#include <QImage>
#include <expected>
#include <optional>
#include <string>

namespace orvane::framework::detail {

// A picture a page made with "plugin:image|...", kept as RGBA8.
class ImageResource final : public Resource {
public:
    explicit ImageResource(QImage image) : image(std::move(image)) {}
    ResourceKind resource_kind() const override { return {"image", 256}; }
    void held(std::vector<HeldBlock>& blocks) const override { hold_pixels(image, blocks); }
    QImage image;
};

// An icon argument as pages give it: an image's resource id, encoded image bytes (a list of numbers) or the
// path of an image file; null or absent: none.
std::expected<std::optional<QImage>, std::string> icon_arg(const PageCall& call, const Json& args, const char* key);

} // namespace orvane::framework::detail
