#include "framework/detail/facilities/image.hpp"

#include "framework/detail/core/answer_worker.hpp"
#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/message_reader.hpp"
#include "framework/detail/core/page_bridge.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/detail/facilities/facilities.hpp"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QWebEnginePage>
#include <algorithm>
#include <cstring>

namespace orvane::framework::detail {

namespace {

// Larger pictures are refused rather than allocated on a page's word.
constexpr std::uint64_t kMaxPixels = 64ULL * 1024 * 1024;

// No answer of `rgba` may be longer than this many characters of JSON.
constexpr std::uint64_t kMaxAnswerLength = 64ULL * 1024 * 1024;

// What the largest picture allowed here takes as RGBA8, in the MiB that Qt's reader counts.
constexpr int kLargestImageMiB = static_cast<int>(kMaxPixels * 4 / (1024 * 1024));

bool too_many_pixels(QSize size) {
    return static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > kMaxPixels;
}

// The size the data declares is checked before anything is decoded: a small file may claim a huge picture.
std::expected<QImage, std::string> decode(const QByteArray& bytes, const char* key) {
    // Qt's reader refuses by default to allocate less than the largest picture allowed here needs.
    static const bool raised = [] {
        QImageReader::setAllocationLimit(std::max(QImageReader::allocationLimit(), kLargestImageMiB));
        return true;
    }();
    (void)raised;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (declared.isValid() && too_many_pixels(declared)) {
        return std::unexpected(wrong_type(key, "an image of at most 64 megapixels"));
    }
    QImage image;
    if (!reader.read(&image)) {
        // A format that cannot tell its size first still meets the reader's allocation limit.
        return std::unexpected("the image data cannot be decoded");
    }
    // A format with fewer bytes per pixel fits more pixels under the allocation limit than RGBA may take.
    if (too_many_pixels(image.size())) {
        return std::unexpected(wrong_type(key, "an image of at most 64 megapixels"));
    }
    // In place where the depth allows it: no second full-size copy.
    image.convertTo(QImage::Format_RGBA8888);
    return image;
}

// The length of the JSON array of these bytes: brackets, digits and commas.
std::uint64_t json_length_of(const QImage& image) {
    std::uint64_t length = 2;
    const std::size_t row = static_cast<std::size_t>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = image.constScanLine(y);
        for (std::size_t x = 0; x < row; ++x) {
            length += (line[x] >= 100 ? 3 : line[x] >= 10 ? 2 : 1) + 1;
        }
    }
    return length - (row > 0 && image.height() > 0 ? 1 : 0);
}

// The bytes as a JSON array of numbers, written into a text of exactly `length` characters.
std::string json_array_of(const QImage& image, std::uint64_t length) {
    std::string text;
    text.resize_and_overwrite(static_cast<std::size_t>(length), [&image](char* out, std::size_t size) {
        *out++ = '[';
        const std::size_t row = static_cast<std::size_t>(image.width()) * 4;
        bool first = true;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = image.constScanLine(y);
            for (std::size_t x = 0; x < row; ++x) {
                if (!first) {
                    *out++ = ',';
                }
                first = false;
                const unsigned value = line[x];
                if (value >= 100) {
                    *out++ = static_cast<char>('0' + value / 100);
                }
                if (value >= 10) {
                    *out++ = static_cast<char>('0' + value / 10 % 10);
                }
                *out++ = static_cast<char>('0' + value % 10);
            }
        }
        *out = ']';
        return size;
    });
    return text;
}

// Only the program's own pages read image files: a remote page would learn what local files hold.
std::expected<void, std::string> may_read_files(const PageCall& call) {
    if (call.origin.kind != PageOrigin::Kind::Local) {
        return std::unexpected("reading image files is allowed to the program's own pages only");
    }
    return {};
}

std::expected<QImage, std::string> read_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::unexpected("failed to read image file `" + path + "`: " + file.errorString().toStdString());
    }
    return decode(file.readAll(), "path");
}

std::expected<QImage, std::string> from_path(const PageCall& call, const std::string& path) {
    if (const auto allowed = may_read_files(call); !allowed) {
        return std::unexpected(allowed.error());
    }
    return read_file(path);
}

std::expected<QImage, std::string> from_bytes(const std::vector<std::uint8_t>& bytes, const char* key) {
    return decode(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), key);
}

// Decodes pictures for `from_bytes` and `from_path` away from the event loop, one at a time, so that the program
// holds one picture being decoded at a time, whatever a page asks.
class PictureReader final : public MessageReader {
public:
    // Encoded bytes waiting for the reader: a page that asks faster than pictures decode is refused beyond this,
    // rather than kept in memory.
    static constexpr std::size_t kMaxWaitingBytes = 32ULL * 1024 * 1024;
    std::size_t waiting_bytes = 0;
    int waiting = 0;
};

// The resource is made back on the event loop, its memory counted then as for any picture, unless its page has gone
// meanwhile.
void decode_for_page(const PageCall& call, std::size_t encoded_bytes,
                     std::function<std::expected<QImage, std::string>()> decode_job) {
    auto& reader = call.runtime.facility_state<PictureReader>([] { return new PictureReader(); });
    if (reader.waiting > 0 && reader.waiting_bytes + encoded_bytes > PictureReader::kMaxWaitingBytes) {
        return call.fail("the program is still decoding earlier pictures; try again once they are done");
    }
    ++reader.waiting;
    reader.waiting_bytes += encoded_bytes;
    reader.run([&reader, job = std::move(decode_job), encoded_bytes, bridge = QPointer<PageBridge>(&call.bridge),
                doc = call.doc, owner = call.owner(), respond = call.respond,
                &runtime = call.runtime]() -> MessageReader::Then {
        auto image = std::make_shared<std::expected<QImage, std::string>>(job());
        return [&reader, encoded_bytes, image, bridge, doc, owner, respond, &runtime] {
            --reader.waiting;
            reader.waiting_bytes -= encoded_bytes;
            if (!bridge || bridge->current_doc() != doc) {
                return;
            }
            if (!*image) {
                return respond(false, Json(image->error()));
            }
            const auto rid = runtime.resources().add(owner, std::make_shared<ImageResource>(std::move(**image)));
            rid ? respond(true, Json(*rid)) : respond(false, Json(rid.error()));
        };
    });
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

// Written on the answer worker: the event loop goes on serving every page meanwhile. The worker reads a shared
// copy of the picture, which nothing changes in place.
void image_rgba(const PageCall& call) {
    const auto resource = image_of(call);
    if (!resource) {
        return;
    }
    const std::string too_long = "the pixels of image resource " + id_text(call) + " are more than 64 MiB of JSON";
    // Each byte takes at least a digit and a comma: known too long without reading a pixel.
    if (static_cast<std::uint64_t>(resource->image.sizeInBytes()) * 2 + 1 > kMaxAnswerLength) {
        return call.fail(too_long);
    }
    auto& worker = call.runtime.answer_worker();
    worker.run([image = resource->image, respond = call.respond, respond_text = call.respond_text,
                too_long]() -> AnswerWorker::Deliver {
        const std::uint64_t length = json_length_of(image);
        if (length > kMaxAnswerLength) {
            return [respond, too_long](AnswerHold) { respond(false, Json(too_long)); };
        }
        return [respond_text, text = json_array_of(image, length)](AnswerHold hold) mutable {
            respond_text(true, std::move(text), std::move(hold));
        };
    });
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
                         auto bytes = bytes_arg(call.args, "bytes");
                         if (!bytes) {
                             return call.fail(bytes.error());
                         }
                         const auto size = bytes->size();
                         decode_for_page(call, size,
                                         [bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(*bytes))] {
                                             return from_bytes(*bytes, "bytes");
                                         });
                     }},
                    {"from_path",
                     [](const PageCall& call) {
                         const auto path = string_arg(call.args, "path");
                         if (!path) {
                             return call.fail(path.error());
                         }
                         if (const auto allowed = may_read_files(call); !allowed) {
                             return call.fail(allowed.error());
                         }
                         decode_for_page(call, 0, [path = *path] { return read_file(path); });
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
