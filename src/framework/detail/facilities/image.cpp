#include "framework/detail/facilities/image.hpp"

#include "framework/detail/core/command_args.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/typed_args.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/page_origin.hpp"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QWebEnginePage>
#include <cstring>

namespace orvane::framework::detail {

namespace {

// Larger pictures are refused rather than allocated on a page's word.
constexpr std::uint64_t kMaxPixels = 64ULL * 1024 * 1024;

// No answer of `rgba` may be longer than this many characters of JSON.
constexpr std::uint64_t kMaxAnswerLength = 64ULL * 1024 * 1024;

// The size the data declares is checked before anything is decoded: a small file may claim a huge picture.
std::expected<QImage, std::string> decode(const QByteArray& bytes, const char* key) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (declared.isValid() &&
        static_cast<std::uint64_t>(declared.width()) * static_cast<std::uint64_t>(declared.height()) > kMaxPixels) {
        return std::unexpected(wrong_type(key, "an image of at most 64 megapixels"));
    }
    QImage image;
    if (!reader.read(&image)) {
        // A format that cannot tell its size first still meets the reader's own allocation limit (256 MiB).
        return std::unexpected("the image data cannot be decoded");
    }
    return image.convertToFormat(QImage::Format_RGBA8888);
}

// The length of the JSON array of these bytes: brackets, digits and commas.
std::uint64_t json_length_of(const QImage& image) {
    std::uint64_t length = 2;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = image.constScanLine(y);
        for (int x = 0; x < image.width() * 4; ++x) {
            length += (line[x] >= 100 ? 3 : line[x] >= 10 ? 2 : 1) + 1;
        }
    }
    return length;
}

// Only the program's own pages read image files: a remote page would learn what local files hold.
std::expected<void, std::string> may_read_files(const PageCall& call) {
    const auto& host = call.caller->host;
    if (!host || classify_page_origin(host->page()->url().toEncoded().toStdString()).kind != PageOrigin::Kind::Local) {
        return std::unexpected("reading image files is allowed to the program's own pages only");
    }
    return {};
}

std::expected<QImage, std::string> from_path(const PageCall& call, const std::string& path) {
    if (const auto allowed = may_read_files(call); !allowed) {
        return std::unexpected(allowed.error());
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::unexpected("failed to read image file `" + path + "`: " + file.errorString().toStdString());
    }
    return decode(file.readAll(), "path");
}

std::expected<QImage, std::string> from_bytes(const std::vector<std::uint8_t>& bytes, const char* key) {
    return decode(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), key);
}

void answer_new(const PageCall& call, std::expected<QImage, std::string> image) {
    if (!image) {
        return call.fail(image.error());
    }
    const auto rid = call.runtime.resources().add(call.owner(), std::make_shared<ImageResource>(std::move(*image)));
    rid ? call.ok(*rid) : call.fail(rid.error());
}

std::shared_ptr<ImageResource> image_of(const PageCall& call) {
    const auto rid = id_arg(call.args, "rid");
    if (!rid) {
        call.fail(rid.error());
        return nullptr;
    }
    auto image = call.runtime.resources().get<ImageResource>(call.owner(), *rid);
    if (!image) {
        call.fail("image resource " + std::to_string(*rid) + " is not open");
    }
    return image;
}

std::string id_text(const PageCall& call) {
    return call.args["rid"].dump();
}

void image_new(const PageCall& call) {
    const auto rgba = bytes_arg(call.args, "rgba");
    const auto width = size_arg(call.args, "width");
    const auto height = size_arg(call.args, "height");
    if (!rgba || !width || !height) {
        return call.fail(!rgba ? rgba.error() : !width ? width.error() : height.error());
    }
    const std::uint64_t pixels = std::uint64_t{*width} * *height;
    if (*width == 0 || *height == 0 || pixels > kMaxPixels || rgba->size() != pixels * 4) {
        return call.fail("the RGBA data does not match the image size " + std::to_string(*width) + "x" +
                         std::to_string(*height));
    }
    QImage image(static_cast<int>(*width), static_cast<int>(*height), QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(image.scanLine(y), rgba->data() + static_cast<std::size_t>(y) * *width * 4,
                    static_cast<std::size_t>(*width) * 4);
    }
    answer_new(call, std::move(image));
}

void image_rgba(const PageCall& call) {
    const auto resource = image_of(call);
    if (!resource) {
        return;
    }
    const QImage& image = resource->image;
    if (json_length_of(image) > kMaxAnswerLength) {
        return call.fail("the pixels of image resource " + id_text(call) + " are more than 64 MiB of JSON");
    }
    Json bytes = Json::array();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = image.constScanLine(y);
        for (int x = 0; x < image.width() * 4; ++x) {
            bytes.push_back(line[x]);
        }
    }
    call.ok(std::move(bytes));
}

} // namespace

std::expected<std::optional<QImage>, std::string> icon_arg(const PageCall& call, const Json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end() || found->is_null()) {
        return std::nullopt;
    }
    if (found->is_number_unsigned()) {
        const auto rid = found->get<std::uint64_t>();
        const auto image = call.runtime.resources().get<ImageResource>(call.owner(), rid);
        if (!image) {
            return std::unexpected("image resource " + std::to_string(rid) + " is not open");
        }
        return image->image;
    }
    if (found->is_string()) {
        return from_path(call, found->get<std::string>());
    }
    if (found->is_array()) {
        const auto bytes = bytes_arg(args, key);
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        return from_bytes(*bytes, key);
    }
    return std::unexpected("invalid type for key " + std::string(key) +
                           ": expected an image resource id, image bytes or a path");
}

CommandTable image_commands() {
    return rows("image",
                {
                    {"new", image_new},
                    {"from_bytes",
                     [](const PageCall& call) {
                         const auto bytes = bytes_arg(call.args, "bytes");
                         bytes ? answer_new(call, from_bytes(*bytes, "bytes")) : call.fail(bytes.error());
                     }},
                    {"from_path",
                     [](const PageCall& call) {
                         const auto path = string_arg(call.args, "path");
                         path ? answer_new(call, from_path(call, *path)) : call.fail(path.error());
                     }},
                    {"rgba", image_rgba},
                    {"size",
                     [](const PageCall& call) {
                         if (const auto resource = image_of(call)) {
                             call.ok(Json{{"width", resource->image.width()}, {"height", resource->image.height()}});
                         }
                     }},
                });
}

} // namespace orvane::framework::detail
