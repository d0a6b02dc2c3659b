/*
 * Serves the message, open and save dialog commands. It reads and checks the page's arguments,
 * turns them into service options, and shows each dialog parented to the calling window. Answers
 * arrive asynchronously through the call's respond callback. Any argument error fails the call
 * before a dialog is shown.
 */
#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/window_host.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/services/dialogs.hpp"

#include <QPointer>

namespace orvane::framework::detail {

namespace {

// The first bad argument decides the failure, checked in the order message, title, kind. An absent
// kind reaches parse_message_kind as an empty string.
void message(const PageCall& call) {
    const auto message = string_arg(call.args, "message");
    const auto title = optional_string_arg(call.args, "title");
    const auto kind_text = optional_string_arg(call.args, "kind");
    if (!message || !title || !kind_text) {
        return call.fail(!message ? message.error() : !title ? title.error() : kind_text.error());
    }
    const auto kind = services::parse_message_kind(kind_text->has_value() ? QString::fromStdString(**kind_text) : "");
    if (!kind) {
        return call.fail(kind.error().toStdString());
    }
    // The dialog answers after message returns, so the callback holds its own copy of respond. It
    // answers null once the dialog is dismissed.
    services::show_message(call.caller->host.data(), QString::fromStdString(title->value_or("")),
                           QString::fromStdString(*message), *kind,
                           [respond = call.respond] { respond(true, Json()); });
}

// An absent or null key reads as false. {"multiple":"yes"} fails with a wrong-type error naming
// options.multiple.
std::expected<bool, std::string> optional_flag(const Json& options, const char* key) {
    const auto found = options.find(key);
    if (found == options.end() || found->is_null()) {
        return false;
    }
    if (!found->is_boolean()) {
        return std::unexpected(wrong_type(std::string("options.") + key, "a boolean"));
    }
    return found->get<bool>();
}

// "png" passes, while "a b" or "(png)" fail because they contain a blank or a bracket.
bool usable_extension(const std::string& extension) {
    return !extension.empty() && extension.find_first_of(" \t\r\n()/;") == std::string::npos;
}

// A single malformed item fails the whole list. A filter with an empty extensions array is
// accepted.
std::expected<QList<services::FileFilter>, std::string> read_filters(const Json& options) {
    const auto found = options.find("filters");
    if (found == options.end() || found->is_null()) {
        return QList<services::FileFilter>{};
    }
    const std::string expected = "an array of {name, extensions}";
    if (!found->is_array()) {
        return std::unexpected(wrong_type("options.filters", expected.c_str()));
    }
    QList<services::FileFilter> filters;
    for (const auto& item : *found) {
        const auto name = item.is_object() ? item.find("name") : item.end();
        const auto extensions = item.is_object() ? item.find("extensions") : item.end();
        // Both name and extensions must be present and of the right type, otherwise the call gets
        // the same generic message.
        if (name == item.end() || !name->is_string() || extensions == item.end() || !extensions->is_array()) {
            return std::unexpected(wrong_type("options.filters", expected.c_str()));
        }
        services::FileFilter filter{QString::fromStdString(name->get<std::string>()), {}};
        for (const auto& extension : *extensions) {
            if (!extension.is_string() || !usable_extension(extension.get<std::string>())) {
                return std::unexpected(wrong_type("options.filters", "extensions without dots, blanks or brackets"));
            }
            filter.extensions << QString::fromStdString(extension.get<std::string>());
        }
        filters << filter;
    }
    return filters;
}

// Absent or null options give a dialog with no title, no default path and no filters.
std::expected<services::FileDialogOptions, std::string> read_options(const Json& args, bool save) {
    services::FileDialogOptions options;
    options.save = save;
    const auto found = args.find("options");
    if (found == args.end() || found->is_null()) {
        return options;
    }
    if (!found->is_object()) {
        return std::unexpected(wrong_type("options", "an object"));
    }
    const auto title = optional_string_at(*found, "title", "options.");
    const auto default_path = optional_string_at(*found, "defaultPath", "options.");
    if (!title || !default_path) {
        return std::unexpected(!title ? title.error() : default_path.error());
    }
    options.title = QString::fromStdString(title->value_or(""));
    options.default_path = QString::fromStdString(default_path->value_or(""));
    auto filters = read_filters(*found);
    if (!filters) {
        return std::unexpected(filters.error());
    }
    options.filters = std::move(*filters);
    // directory and multiple are read only for open dialogs; save dialogs keep the defaults.
    if (!save) {
        const auto directory = optional_flag(*found, "directory");
        const auto multiple = optional_flag(*found, "multiple");
        if (!directory || !multiple) {
            return std::unexpected(!directory ? directory.error() : multiple.error());
        }
        options.directory = *directory;
        options.multiple = *multiple;
    }
    return options;
}

void file_dialog(const PageCall& call, bool save) {
    const auto options = read_options(call.args, save);
    if (!options) {
        return call.fail(options.error());
    }
    // A list is answered only for a multiple-file open. {multiple:true, directory:true} still
    // answers a single path string.
    const bool many = options->multiple && !options->directory && !save;
    services::show_file_dialog(call.caller->host.data(), *options, [respond = call.respond, many](QStringList paths) {
        // An empty result, as when the dialog is cancelled, answers null.
        if (paths.isEmpty()) {
            return respond(true, Json());
        }
        if (!many) {
            return respond(true, Json(paths.constFirst().toStdString()));
        }
        Json list = Json::array();
        for (const auto& path : paths) {
            list.push_back(path.toStdString());
        }
        respond(true, list);
    });
}

} // namespace

// open and save share file_dialog, and the flag they pass picks the save behaviour.
CommandTable dialog_commands() {
    return service_rows("dialog", {
                                      {"message", message},
                                      {"open", [](const PageCall& call) { file_dialog(call, false); }},
                                      {"save", [](const PageCall& call) { file_dialog(call, true); }},
                                  });
}

} // namespace orvane::framework::detail
