/*
 * Builds the injected script by joining resource files, each wrapped in a function of its own
 * inside one outer function, so their top-level names stay out of the page's global scope.
 */
#include "framework/detail/core/page_script.hpp"

#include <QFile>

namespace orvane::framework::detail {

namespace {

QString read_resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // qFatal ends the process: a page cannot run without these scripts.
        qFatal("missing resource %s", qPrintable(path));
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString page_script(const QStringList& extra_resources) {
    QString script = QStringLiteral("(function () {\n");
    script += read_resource(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    script += QStringLiteral("\n(function () {\n");
    script += read_resource(QStringLiteral(":/orvane/page/runtime.js"));
    script += QStringLiteral("\n})();\n");
    // Extra resources follow the runtime, in the order given.
    for (const auto& resource : extra_resources) {
        script += QStringLiteral("(function () {\n");
        script += read_resource(resource);
        script += QStringLiteral("\n})();\n");
    }
    script += QStringLiteral("})();\n");
    return script;
}

} // namespace orvane::framework::detail
