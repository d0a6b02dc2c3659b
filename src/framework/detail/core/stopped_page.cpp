/*
 * Builds the address and the markup of the page a window shows once its renderer ended too often.
 * stopped_page_address joins the program's scheme and host constants with a fixed path, and
 * stopped_page_html puts the retry address into a fixed document whose security policy allows only
 * inline styles, so the page runs no script.
 */
#include "framework/detail/core/stopped_page.hpp"

#include "framework/page_origin.hpp"

namespace orvane::framework::detail {

// The scheme and host are passed with their sizes, so the conversion reads exactly that many bytes
// and needs no terminator.
QUrl stopped_page_address() {
    return QUrl(QStringLiteral("%1://%2/page-stopped")
                    .arg(QString::fromUtf8(kAppScheme.data(), static_cast<qsizetype>(kAppScheme.size())),
                         QString::fromUtf8(kAppHost.data(), static_cast<qsizetype>(kAppHost.size()))));
}

// For a retry address with the query a=1&b=2, toEncoded keeps the &, toHtmlEscaped writes it as
// &amp;, and the browser reads it back as & in the link.
QString stopped_page_html(const QUrl& retry) {
    // The address is percent-encoded, and escaped once more for the attribute it stands in.
    const QString href = QString::fromLatin1(retry.toEncoded()).toHtmlEscaped();
    // The text's only %-digit marker is %1; the 100% in the style is followed by a semicolon, so
    // arg leaves it as it is.
    return QStringLiteral(
               "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
               "<title>Page stopped</title><style>"
               "html,body{height:100%;margin:0}"
               "body{display:flex;align-items:center;justify-content:center;background:#0b0b0d;color:#f5f5f7;"
               "font:13px -apple-system,BlinkMacSystemFont,\"Segoe UI\",sans-serif;text-align:center}"
               "main{max-width:420px;padding:12px 20px}"
               "h1{margin:0 0 6px;font-size:16px}p{margin:0 0 12px;color:#a6a6b4;line-height:1.45}"
               "a{display:inline-block;padding:6px 14px;border-radius:6px;background:#f2f2f2;color:#0a0a0c;"
               "text-decoration:none}"
               "</style></head><body><main>"
               "<h1>This page stopped</h1>"
               "<p>It stopped working several times in a short while, so it was not loaded again.</p>"
               "<a id=\"retry\" href=\"%1\">Try Again</a>"
               "</main></body></html>")
        .arg(href);
}

} // namespace orvane::framework::detail
