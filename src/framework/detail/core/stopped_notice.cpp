/*
 * Builds the widget shown when a window's page stopped and could not be started again: a title, an
 * explanation, and Try Again and Quit buttons that call the two functions given. The stylesheet
 * selects its parts by object name, and stretches centre the content both ways.
 */
#include "framework/detail/core/stopped_notice.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::framework::detail {

StoppedNotice::StoppedNotice(QWidget* parent, std::function<void()> try_again, std::function<void()> quit)
    : QWidget(parent) {
    setObjectName(QStringLiteral("page-stopped-notice"));
    // Opaque even in a transparent window, in the colours of the stopped page.
    setAttribute(Qt::WA_StyledBackground);
    // Selectors rely on the object names set here: "page-stopped-notice", "title" and "retry".
    setStyleSheet(
        QStringLiteral("#page-stopped-notice{background:#0b0b0d}"
                       "QLabel{color:#a6a6b4;font-size:12px}"
                       "QLabel#title{color:#f5f5f7;font-size:15px;font-weight:bold}"
                       "QPushButton{padding:4px 14px;border-radius:5px;border:none;background:#2a2a31;color:#f5f5f7}"
                       "QPushButton#retry{background:#f2f2f2;color:#0a0a0c}"));

    auto* title = new QLabel(QStringLiteral("This page stopped"), this);
    title->setObjectName(QStringLiteral("title"));
    auto* text = new QLabel(QStringLiteral("It could not be started again. Try again in a moment, or quit and start "
                                           "the program again."),
                            this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    auto* retry = new QPushButton(QStringLiteral("Try Again"), this);
    retry->setObjectName(QStringLiteral("retry"));
    auto* leave = new QPushButton(QStringLiteral("Quit"), this);
    // Focus on the notice lands on Try Again, so the keyboard works at once.
    setFocusProxy(retry);
    // Each function is moved into its button's lambda; with this notice as context, the
    // connections end when it is deleted.
    connect(retry, &QPushButton::clicked, this, [try_again = std::move(try_again)] { try_again(); });
    connect(leave, &QPushButton::clicked, this, [quit = std::move(quit)] { quit(); });

    // Stretches on both sides centre the buttons; the outer stretches centre the whole block
    // vertically.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(retry);
    buttons->addWidget(leave);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addLayout(buttons);
    layout->addStretch();
}

} // namespace orvane::framework::detail
